// Level 0 primitive table: the scalar implementations that define every result.
#include "primitives.h"
#include "scalar.h"

namespace prim {

const PrimitiveTable kLevel0 = {
    scalar::UyvyToRgb,    scalar::UyvyToBgra,   scalar::Yuy2ToBgr,    scalar::Yuy2ToBgra,
    scalar::I420ToBgr,    scalar::BgrToI420,    scalar::BgraToI420,   scalar::BgrToYv12,
    scalar::BgraToYv12,   scalar::BgrToYuy2,    scalar::BgraToYuy2,   scalar::BgrToGray,
    scalar::BgraToGray,   scalar::CopyPlane,    scalar::FillPlane,    scalar::InterleaveGray3,
    scalar::InterleaveGray4, scalar::SwapRedBlue, scalar::SwapPairs,  scalar::UyvyToPlanar,
    scalar::Yuy2ToPlanar, scalar::PlanarToUyvy, scalar::PlanarToYuy2,
};

}  // namespace prim

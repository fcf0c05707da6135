// Level 0 primitive table: the scalar implementations that define every result.
#include "bayer.h"
#include "primitives.h"
#include "repack.h"
#include "scalar.h"

namespace prim {

// Binds each primitive to one function by hand, where levels 1 to 3 generate the same type of
// table from simd::VectorTable and a vector class. Designated initialisers must follow the order
// in which PrimitiveTable declares its fields, so a new primitive goes at its declared place and
// not simply at the end. The leading :: on BayerToBgr24 picks the function of the global
// namespace, as it belongs to neither scalar nor repack. These functions set the reference bytes,
// so a change to the output of one of them also changes what the vector levels have to match.
const PrimitiveTable kLevel0 = {
    .UyvyToRgb = scalar::UyvyToRgb,
    .UyvyToBgra = scalar::UyvyToBgra,
    .Yuy2ToBgr = scalar::Yuy2ToBgr,
    .Yuy2ToBgra = scalar::Yuy2ToBgra,
    .I420ToBgr = scalar::I420ToBgr,
    .I420ToBgra = scalar::I420ToBgra,
    .BgrToI420 = scalar::BgrToI420,
    .BgraToI420 = scalar::BgraToI420,
    .BgrToYv12 = scalar::BgrToYv12,
    .BgraToYv12 = scalar::BgraToYv12,
    .BgrToYuy2 = scalar::BgrToYuy2,
    .BgraToYuy2 = scalar::BgraToYuy2,
    .BgrToUyvy = scalar::BgrToUyvy,
    .BgraToUyvy = scalar::BgraToUyvy,
    .BgrToYvyu = scalar::BgrToYvyu,
    .BgraToYvyu = scalar::BgraToYvyu,
    .BgrToGray = scalar::BgrToGray,
    .BgraToGray = scalar::BgraToGray,
    .CopyPlane = scalar::CopyPlane,
    .FillPlane = scalar::FillPlane,
    .InterleaveGray3 = scalar::InterleaveGray3,
    .InterleaveGray4 = scalar::InterleaveGray4,
    .SwapRedBlue = scalar::SwapRedBlue,
    .SwapPairs = scalar::SwapPairs,
    .UyvyToPlanar = scalar::UyvyToPlanar,
    .Yuy2ToPlanar = scalar::Yuy2ToPlanar,
    .YvyuToPlanar = scalar::YvyuToPlanar,
    .PlanarToUyvy = scalar::PlanarToUyvy,
    .PlanarToYuy2 = scalar::PlanarToYuy2,
    .PlanarToYvyu = scalar::PlanarToYvyu,
    .UyvyToYvyu = repack::UyvyToYvyu,
    .YvyuToUyvy = repack::YvyuToUyvy,
    .SwapChroma = repack::SwapChroma,
    .UyvyToY41p = repack::UyvyToY41p,
    .Yuy2ToY41p = repack::Yuy2ToY41p,
    .YvyuToY41p = repack::YvyuToY41p,
    .GrayToY41p = repack::GrayToY41p,
    .Y41pToUyvy = repack::Y41pToUyvy,
    .Y41pToYuy2 = repack::Y41pToYuy2,
    .Y41pToYvyu = repack::Y41pToYvyu,
    .Y41pToGray = repack::Y41pToGray,
    .OddBytes = repack::OddBytes,
    .EvenBytes = repack::EvenBytes,
    .GrayToUyvy = repack::GrayToUyvy,
    .GrayToYuy2 = repack::GrayToYuy2,
    .GrayToBgra32 = repack::GrayToBgra32,
    .Bgr24ToBgra32 = repack::Bgr24ToBgra32,
    .Bgra32ToBgr24 = repack::Bgra32ToBgr24,
    .BayerToBgr24 = ::BayerToBgr24,
};

}  // namespace prim

#include "chains.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <span>
#include <utility>

#include "bayer.h"
#include "bayersimd.h"
#include "formatdescriptors.h"
#include "planes.h"
#include "primitives.h"
#include "repack.h"
#include "rowaccess.h"

namespace chains {

namespace {

using planes::ChromaOrder;
using T = prim::PrimitiveTable;

constexpr uint8_t kOpaque = 255;
constexpr uint8_t kNeutralChroma = 128;

// Partial results (an odd last column or row) are a success; only errors fail the chain.
HRESULT FromStatus(int32_t status) {
    return status < 0 ? E_FAIL : S_OK;
}

template <prim::PackedFn T::*kPrimitive>
HRESULT Primitive(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                  int32_t height, ScratchSet&) {
    return FromStatus((prim::Active().*kPrimitive)(src, srcStride, dst, dstStride, width, height));
}

template <prim::PackedAlphaFn T::*kPrimitive>
HRESULT OpaquePrimitive(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                        int32_t height, ScratchSet&) {
    return FromStatus((prim::Active().*kPrimitive)(src, srcStride, dst, dstStride, width, height, kOpaque));
}

template <repack::Routine kRoutine>
HRESULT Routine(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width, int32_t height,
                ScratchSet&) {
    kRoutine(src, srcStride, dst, dstStride, width, height);
    return S_OK;
}

// A packed source into the planes of a YV12 or I420 destination; `kWrites` is the chroma order
// the primitive produces, `kTarget` the order the destination stores.
template <prim::PackedToPlanarFn T::*kPrimitive, ChromaOrder kWrites, ChromaOrder kTarget>
HRESULT ToPlanes(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                 int32_t height, ScratchSet&) {
    const auto target = planes::InOrder(planes::Address(dst, dstStride, height), kTarget, kWrites);
    return FromStatus((prim::Active().*kPrimitive)(src, srcStride, target.plane, target.step, width, height));
}

template <prim::PlanarToPackedFn T::*kPrimitive, ChromaOrder kReads, ChromaOrder kSource>
HRESULT FromPlanes(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                   int32_t height, ScratchSet&) {
    const auto source = planes::InOrder(planes::Address(src, srcStride, height), kSource, kReads);
    return FromStatus((prim::Active().*kPrimitive)(source.plane, source.step, dst, dstStride, width, height));
}

// Two steps: `kFirst` into a scratch buffer of kBytesPerPixel bytes per pixel, then `kThen` from
// there into the destination.
template <ConversionFunction kFirst, ScratchBuffer ScratchSet::*kSlot, int kBytesPerPixel, ConversionFunction kThen>
HRESULT Via(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width, int32_t height,
            ScratchSet& scratch) {
    const int64_t stride = int64_t{width} * kBytesPerPixel;
    uint8_t* intermediate = (scratch.*kSlot).Acquire(stride, height);
    if (!intermediate) {
        return E_OUTOFMEMORY;
    }
    const HRESULT first = kFirst(src, srcStride, intermediate, static_cast<int32_t>(stride), width, height, scratch);
    if (first < 0) {
        return first;
    }
    return kThen(intermediate, static_cast<int32_t>(stride), dst, dstStride, width, height, scratch);
}

template <ConversionFunction kFirst, ConversionFunction kThen>
constexpr ConversionFunction kVia422 = &Via<kFirst, &ScratchSet::packed422, 2, kThen>;

template <ConversionFunction kFirst, ConversionFunction kThen>
constexpr ConversionFunction kViaBgr = &Via<kFirst, &ScratchSet::bgr, 4, kThen>;

// UYVY decodes to R, G, B; the red/blue exchange in place makes it B, G, R.
HRESULT UyvyToBgr24(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                    int32_t height, ScratchSet&) {
    const HRESULT decoded = FromStatus(prim::Active().UyvyToRgb(src, srcStride, dst, dstStride, width, height));
    if (decoded < 0) {
        return decoded;
    }
    // Row order does not matter to the exchange: hand it the lowest row and a positive stride.
    uint8_t* lowest = dstStride < 0 ? rows::At(dst, dstStride, height - 1) : dst;
    static constexpr int32_t kRedBlue[3] = {2, 1, 0};
    return FromStatus(prim::Active().SwapRedBlue(lowest, std::abs(dstStride), width, height, kRedBlue));
}

template <typename Fn, Fn T::*kPrimitive, int kCopies>
HRESULT InterleaveGray(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                       int32_t height, ScratchSet&) {
    std::array<const uint8_t*, kCopies> planes;
    planes.fill(src);
    return FromStatus((prim::Active().*kPrimitive)(planes.data(), srcStride, dst, dstStride, width, height));
}

HRESULT GrayToPlanes(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                     int32_t height, ScratchSet&) {
    const T& primitives = prim::Active();
    const auto target = planes::Address(dst, dstStride, height);
    if (primitives.CopyPlane(src, srcStride, target.plane[0], target.step[0], width, height) < 0) {
        return E_FAIL;
    }
    const int32_t chromaWidth = width / 2;
    const int32_t chromaRows = height / 2;
    for (int i = 1; i < 3 && chromaWidth > 0; ++i) {
        const int32_t step = target.step[i];
        uint8_t* lowest = step < 0 ? rows::At(target.plane[i], step, chromaRows - 1) : target.plane[i];
        if (primitives.FillPlane(kNeutralChroma, lowest, std::abs(step), chromaWidth, chromaRows) < 0) {
            return E_FAIL;
        }
    }
    return S_OK;
}

template <bool kSwapChroma>
HRESULT CopyThreePlanes(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                        int32_t height, ScratchSet&) {
    const T& primitives = prim::Active();
    const auto from = planes::Address(src, srcStride, height);
    const auto to = planes::Address(dst, dstStride, height);
    if (primitives.CopyPlane(from.plane[0], from.step[0], to.plane[0], to.step[0], width, height) < 0) {
        return E_FAIL;
    }
    for (int i = 1; i < 3 && width / 2 > 0; ++i) {
        const int j = kSwapChroma ? 3 - i : i;
        if (primitives.CopyPlane(from.plane[i], from.step[i], to.plane[j], to.step[j], width / 2, height / 2) < 0) {
            return E_FAIL;
        }
    }
    return S_OK;
}

template <int32_t kPhase>
HRESULT Demosaic(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                 int32_t height, ScratchSet&) {
    BayerToBgr24AtLevel(src, srcStride, dst, dstStride, width, height, kPhase);
    return S_OK;
}

// Chains named where other chains continue with them.
constexpr ConversionFunction kUyvyToYvyu = &Routine<repack::UyvyToYvyu>;
constexpr ConversionFunction kUyvyToYv12 = &ToPlanes<&T::UyvyToPlanar, ChromaOrder::kCrCb, ChromaOrder::kCrCb>;
constexpr ConversionFunction kUyvyToI420 = &ToPlanes<&T::UyvyToPlanar, ChromaOrder::kCrCb, ChromaOrder::kCbCr>;
constexpr ConversionFunction kUyvyToY41p = &Routine<repack::UyvyToY41p>;
constexpr ConversionFunction kUyvyToBgra32 = &OpaquePrimitive<&T::UyvyToBgra>;
constexpr ConversionFunction kSwapPairs = &Primitive<&T::SwapPairs>;  // UYVY <-> YUY2
constexpr ConversionFunction kYuy2ToYvyu = &Routine<repack::SwapChroma>;
constexpr ConversionFunction kYuy2ToY41p = &Routine<repack::Yuy2ToY41p>;
constexpr ConversionFunction kYuy2ToBgra32 = &OpaquePrimitive<&T::Yuy2ToBgra>;
constexpr ConversionFunction kYuy2ToBgr24 = &Primitive<&T::Yuy2ToBgr>;
constexpr ConversionFunction kCopyPixels = &Primitive<&T::CopyPlane>;

struct Target {
    uint32_t group;
    ConversionFunction convert;
};

constexpr Target kFromUyvy[] = {
    {kYuy2, kSwapPairs},
    {kYvyu, kUyvyToYvyu},
    {kYv12, kUyvyToYv12},
    {kI420, kUyvyToI420},
    {kY41p, kUyvyToY41p},
    {kRgb32, kUyvyToBgra32},
    {kRgb24, &UyvyToBgr24},
    {kY800, &Routine<repack::OddBytes>},
    {kRgb8, &Routine<repack::OddBytes>},
};

constexpr Target kFromYuy2[] = {
    {kUyvy, kSwapPairs},
    {kYvyu, kYuy2ToYvyu},
    {kYv12, &ToPlanes<&T::Yuy2ToPlanar, ChromaOrder::kCrCb, ChromaOrder::kCrCb>},
    {kI420, &ToPlanes<&T::Yuy2ToPlanar, ChromaOrder::kCrCb, ChromaOrder::kCbCr>},
    {kY41p, kYuy2ToY41p},
    {kRgb32, kYuy2ToBgra32},
    {kRgb24, kYuy2ToBgr24},
    {kY800, &Routine<repack::EvenBytes>},
    {kRgb8, &Routine<repack::EvenBytes>},
};

// YVYU goes through UYVY for everything but its neighbours and its luma.
constexpr ConversionFunction kYvyuToUyvy = &Routine<repack::YvyuToUyvy>;
constexpr Target kFromYvyu[] = {
    {kUyvy, kYvyuToUyvy},
    {kYuy2, &Routine<repack::SwapChroma>},
    {kYv12, kVia422<kYvyuToUyvy, kUyvyToYv12>},
    {kI420, kVia422<kYvyuToUyvy, kUyvyToI420>},
    {kY41p, kVia422<kYvyuToUyvy, kUyvyToY41p>},
    {kRgb32, kVia422<kYvyuToUyvy, kUyvyToBgra32>},
    {kRgb24, kVia422<kYvyuToUyvy, &UyvyToBgr24>},
    {kY800, &Routine<repack::EvenBytes>},
    {kRgb8, &Routine<repack::EvenBytes>},
};

template <ChromaOrder kStored, uint32_t kOtherPlanar>
struct FromPlanar {
    static constexpr ConversionFunction kToUyvy = &FromPlanes<&T::PlanarToUyvy, ChromaOrder::kCrCb, kStored>;
    static constexpr ConversionFunction kToBgr24 = &FromPlanes<&T::I420ToBgr, ChromaOrder::kCbCr, kStored>;
    static constexpr Target kTargets[] = {
        {kUyvy, kToUyvy},
        {kYuy2, &FromPlanes<&T::PlanarToYuy2, ChromaOrder::kCrCb, kStored>},
        {kYvyu, kVia422<kToUyvy, kUyvyToYvyu>},
        {kOtherPlanar, &CopyThreePlanes<true>},
        {kY41p, kVia422<kToUyvy, kUyvyToY41p>},
        {kRgb32, kViaBgr<kToBgr24, &Routine<repack::Bgr24ToBgra32>>},
        {kRgb24, kToBgr24},
        {kY800, kCopyPixels},  // the luma plane
        {kRgb8, kCopyPixels},
    };
};

constexpr ConversionFunction kY41pToUyvy = &Routine<repack::Y41pToUyvy>;
constexpr ConversionFunction kY41pToYuy2 = &Routine<repack::Y41pToYuy2>;
constexpr Target kFromY41p[] = {
    {kUyvy, kY41pToUyvy},
    {kYuy2, kY41pToYuy2},
    {kYvyu, &Routine<repack::Y41pToYvyu>},
    {kYv12, kVia422<kY41pToUyvy, kUyvyToYv12>},
    {kI420, kVia422<kY41pToUyvy, kUyvyToI420>},
    {kRgb32, kVia422<kY41pToYuy2, kYuy2ToBgra32>},
    {kRgb24, kVia422<kY41pToYuy2, kYuy2ToBgr24>},
    {kY800, &Routine<repack::Y41pToGray>},
    {kRgb8, &Routine<repack::Y41pToGray>},
};

// The two RGB layouts encode through YUY2 for the other 4:2:2 layouts and for Y41P.
template <prim::PackedFn T::*kToYuy2, prim::PackedToPlanarFn T::*kToYv12, prim::PackedToPlanarFn T::*kToI420,
          prim::PackedFn T::*kToGray, uint32_t kOtherRgb, repack::Routine kToOtherRgb>
struct FromRgb {
    static constexpr ConversionFunction kEncode = &Primitive<kToYuy2>;
    static constexpr Target kTargets[] = {
        {kUyvy, kVia422<kEncode, kSwapPairs>},
        {kYuy2, kEncode},
        {kYvyu, kVia422<kEncode, kYuy2ToYvyu>},
        {kYv12, &ToPlanes<kToYv12, ChromaOrder::kCrCb, ChromaOrder::kCrCb>},
        {kI420, &ToPlanes<kToI420, ChromaOrder::kCbCr, ChromaOrder::kCbCr>},
        {kY41p, kVia422<kEncode, kYuy2ToY41p>},
        {kOtherRgb, &Routine<kToOtherRgb>},
        {kY800, &Primitive<kToGray>},
        {kRgb8, &Primitive<kToGray>},
    };
};
using FromBgra32 = FromRgb<&T::BgraToYuy2, &T::BgraToYv12, &T::BgraToI420, &T::BgraToGray, kRgb24,
                           repack::Bgra32ToBgr24>;
using FromBgr24 = FromRgb<&T::BgrToYuy2, &T::BgrToYv12, &T::BgrToI420, &T::BgrToGray, kRgb32,
                          repack::Bgr24ToBgra32>;

// Y800 and RGB8 hold the same bytes; they differ only in what 32-bit RGB receives.
template <uint32_t kOtherGray, ConversionFunction kToBgra32>
struct FromGray {
    static constexpr ConversionFunction kToYuy2 = &Routine<repack::GrayToYuy2>;
    static constexpr Target kTargets[] = {
        {kUyvy, &Routine<repack::GrayToUyvy>},
        {kYuy2, kToYuy2},
        {kYvyu, kToYuy2},
        {kYv12, &GrayToPlanes},
        {kI420, &GrayToPlanes},
        {kY41p, kVia422<kToYuy2, kYuy2ToY41p>},
        {kRgb32, kToBgra32},
        {kRgb24, &InterleaveGray<prim::Interleave3Fn, &T::InterleaveGray3, 3>},
        {kOtherGray, kCopyPixels},
    };
};
using FromY800 = FromGray<kRgb8, &InterleaveGray<prim::Interleave4Fn, &T::InterleaveGray4, 4>>;
using FromRgb8 = FromGray<kY800, &Routine<repack::GrayToBgra32>>;

// A Bayer frame is demosaiced; every target but RGB24 then follows the RGB24 chain from a
// scratch copy.
template <int32_t kPhase>
struct FromBayer {
    template <size_t... kIndex>
    static constexpr std::array<Target, 1 + sizeof...(kIndex)> Build(std::index_sequence<kIndex...>) {
        return {{{kRgb24, &Demosaic<kPhase>},
                 {FromBgr24::kTargets[kIndex].group,
                  kViaBgr<&Demosaic<kPhase>, FromBgr24::kTargets[kIndex].convert>}...}};
    }
    static constexpr auto kTargets = Build(std::make_index_sequence<std::size(FromBgr24::kTargets)>());
};

struct Source {
    uint32_t group;
    std::span<const Target> targets;
};

constexpr Source kSources[] = {
    {kUyvy, kFromUyvy},
    {kYuy2, kFromYuy2},
    {kYvyu, kFromYvyu},
    {kYv12, FromPlanar<ChromaOrder::kCrCb, kI420>::kTargets},
    {kI420, FromPlanar<ChromaOrder::kCbCr, kYv12>::kTargets},
    {kY41p, kFromY41p},
    {kRgb32, FromBgra32::kTargets},
    {kRgb24, FromBgr24::kTargets},
    {kY800, FromY800::kTargets},
    {kRgb8, FromRgb8::kTargets},
    {kBybg, FromBayer<kBayerBGGR>::kTargets},
    {kBygb, FromBayer<kBayerGBRG>::kTargets},
    {kByrg, FromBayer<kBayerRGGB>::kTargets},
    {kBygr, FromBayer<kBayerGRBG>::kTargets},
};

}  // namespace

HRESULT CopyRows(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t, int32_t height,
                 ScratchSet&) {
    const int32_t rowBytes = std::min(srcStride, std::abs(dstStride));
    return FromStatus(prim::Active().CopyPlane(src, srcStride, dst, dstStride, rowBytes, height));
}

HRESULT CopyPlanes3(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                    int32_t height, ScratchSet& scratch) {
    return CopyThreePlanes<false>(src, srcStride, dst, dstStride, width, height, scratch);
}

ConversionFunction Between(uint32_t sourceGroup, uint32_t targetGroup) {
    for (const Source& source : kSources) {
        if (source.group != sourceGroup) {
            continue;
        }
        for (const Target& target : source.targets) {
            if (target.group == targetGroup) {
                return target.convert;
            }
        }
    }
    return nullptr;
}

}  // namespace chains

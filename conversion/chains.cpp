#include "conversion/chains.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <span>
#include <utility>

#include "conversion/bayer.h"
#include "conversion/formatdescriptors.h"
#include "conversion/planes.h"
#include "conversion/primitives.h"
#include "conversion/rowaccess.h"

namespace chains {

namespace {

using planes::ChromaOrder;
using T = prim::PrimitiveTable;
using enum FormatIndex;

constexpr uint8_t kOpaque = 255;
constexpr uint8_t kNeutralChroma = 128;

// Partial results (an odd last column or row) are a success; only errors fail the chain.
HRESULT FromStatus(int32_t status) {
    return status < 0 ? E_FAIL : S_OK;
}

template <prim::PackedFn T::*kPrimitive>
HRESULT Primitive(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width, Band band,
                  ScratchSet&) {
    return FromStatus((prim::Active().*kPrimitive)(src, srcStride, dst, dstStride, width, band.rows));
}

template <prim::PackedAlphaFn T::*kPrimitive>
HRESULT OpaquePrimitive(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                        Band band, ScratchSet&) {
    return FromStatus((prim::Active().*kPrimitive)(src, srcStride, dst, dstStride, width, band.rows, kOpaque));
}

// A packed source into the planes of a YV12 or I420 destination; `kWrites` is the chroma order
// the primitive produces, `kTarget` the order the destination stores.
template <prim::PackedToPlanarFn T::*kPrimitive, ChromaOrder kWrites, ChromaOrder kTarget>
HRESULT ToPlanes(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width, Band band,
                 ScratchSet&) {
    const auto target =
        planes::InOrder(planes::BandAddress(dst, dstStride, band.first, band.frameRows), kTarget, kWrites);
    return FromStatus((prim::Active().*kPrimitive)(src, srcStride, target.plane, target.step, width, band.rows));
}

template <prim::PlanarToPackedFn T::*kPrimitive, ChromaOrder kReads, ChromaOrder kSource>
HRESULT FromPlanes(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width, Band band,
                   ScratchSet&) {
    const auto source =
        planes::InOrder(planes::BandAddress(src, srcStride, band.first, band.frameRows), kSource, kReads);
    return FromStatus((prim::Active().*kPrimitive)(source.plane, source.step, dst, dstStride, width, band.rows));
}

// Rows per band of a banded chain: its intermediate, `stride` bytes a row, stays in the
// first-level cache between the two steps.
int32_t BandRows(int64_t stride, int32_t height) {
    constexpr int64_t kBandBytes = 16384;
    return static_cast<int32_t>(std::clamp<int64_t>(kBandBytes / stride, 1, std::max(height, 1)));
}

// Calls step(row, rows) for consecutive bands of at most bandRows rows; stops at the first error.
template <typename Step>
HRESULT InBands(int32_t height, int32_t bandRows, Step step) {
    for (int32_t row = 0; row < height; row += bandRows) {
        if (const HRESULT hr = step(row, std::min(bandRows, height - row)); hr < 0) {
            return hr;
        }
    }
    return S_OK;
}

// Two-step chains through a scratch buffer of kBytesPerPixel bytes per pixel. Steps that work row
// by row run in bands, so that the frame is read and written once and the bytes are those of the
// two steps over the whole frame; the demosaic, which reads the rows around each one, takes all
// its rows at once. step(intermediate, stride, row, rows) runs both steps on one band; the
// intermediate has room for `halo` more rows above and below it.
template <int kBytesPerPixel, bool kBanded, typename Step>
HRESULT ThroughScratch(ScratchBuffer& slot, int32_t width, int32_t height, int32_t halo, Step step) {
    const int64_t stride = int64_t{width} * kBytesPerPixel;
    const int32_t bandRows = kBanded ? BandRows(stride, height) : height;
    uint8_t* intermediate = slot.Acquire(stride, int64_t{bandRows} + 2 * halo);
    if (!intermediate) {
        return E_OUTOFMEMORY;
    }
    return InBands(height, bandRows, [&](int32_t row, int32_t rows) {
        return step(intermediate, static_cast<int32_t>(stride), row, rows);
    });
}

// `kFirst` into the intermediate, then `kThen` from it into the destination. `kHalo` is the rows
// kThen reads above and below each row (1 for a demosaic): kFirst converts those the frame has
// too, so that a band of the frame comes out as in the whole frame.
template <ConversionFunction kFirst, ScratchBuffer ScratchSet::*kSlot, int kBytesPerPixel, ConversionFunction kThen,
          bool kBanded, int32_t kHalo = 0>
HRESULT Via(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width, Band band,
            ScratchSet& scratch) {
    return ThroughScratch<kBytesPerPixel, kBanded>(
        scratch.*kSlot, width, band.rows, kHalo, [&](uint8_t* intermediate, int32_t step, int32_t row, int32_t rows) {
            const Band part = {band.first + row, rows, band.frameRows};
            const int32_t above = std::min(kHalo, part.first);
            const int32_t below = std::min(kHalo, part.frameRows - part.first - rows);
            const Band read = {part.first - above, rows + above + below, part.frameRows};
            const HRESULT first =
                kFirst(rows::At(src, srcStride, row - above), srcStride, intermediate, step, width, read, scratch);
            return first < 0 ? first
                             : kThen(rows::At(intermediate, step, above), step, rows::At(dst, dstStride, row),
                                     dstStride, width, part, scratch);
        });
}

template <ConversionFunction kFirst, ConversionFunction kThen>
constexpr ConversionFunction kBanded422 = &Via<kFirst, &ScratchSet::packed422, 2, kThen, true>;

template <ConversionFunction kFirst, ConversionFunction kThen>
constexpr ConversionFunction kWholeBgr = &Via<kFirst, &ScratchSet::bgr, 4, kThen, false>;

// UYVY decodes to R, G, B; the red/blue exchange in place makes it B, G, R, band by band while
// the rows are still in cache.
HRESULT UyvyToBgr24(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width, Band band,
                    ScratchSet&) {
    const T& primitives = prim::Active();
    const int32_t rowBytes = std::abs(dstStride);
    return InBands(band.rows, BandRows(rowBytes, band.rows), [&](int32_t row, int32_t rows) {
        uint8_t* out = rows::At(dst, dstStride, row);
        const HRESULT decoded =
            FromStatus(primitives.UyvyToRgb(rows::At(src, srcStride, row), srcStride, out, dstStride, width, rows));
        if (decoded < 0) {
            return decoded;
        }
        // Row order does not matter to the exchange: hand it the lowest row and a positive stride.
        uint8_t* lowest = dstStride < 0 ? rows::At(out, dstStride, rows - 1) : out;
        static constexpr int32_t kRedBlue[3] = {2, 1, 0};
        return FromStatus(primitives.SwapRedBlue(lowest, rowBytes, width, rows, kRedBlue));
    });
}

template <typename Fn, Fn T::*kPrimitive, int kCopies>
HRESULT InterleaveGray(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width, Band band,
                       ScratchSet&) {
    std::array<const uint8_t*, kCopies> planes;
    planes.fill(src);
    return FromStatus((prim::Active().*kPrimitive)(planes.data(), srcStride, dst, dstStride, width, band.rows));
}

// Grey into the luma plane by `kLuma` (a copy, or a narrowing of deeper grey), chroma neutral.
template <ConversionFunction kLuma>
HRESULT GrayToPlanes(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width, Band band,
                     ScratchSet& scratch) {
    const T& primitives = prim::Active();
    const auto target = planes::BandAddress(dst, dstStride, band.first, band.frameRows);
    if (const HRESULT hr = kLuma(src, srcStride, target.plane[0], target.step[0], width, band, scratch); hr < 0) {
        return hr;
    }
    const int32_t chromaWidth = width / 2;
    const int32_t chromaRows = band.rows / 2;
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
                        Band band, ScratchSet&) {
    const T& primitives = prim::Active();
    const auto from = planes::BandAddress(src, srcStride, band.first, band.frameRows);
    const auto to = planes::BandAddress(dst, dstStride, band.first, band.frameRows);
    if (primitives.CopyPlane(from.plane[0], from.step[0], to.plane[0], to.step[0], width, band.rows) < 0) {
        return E_FAIL;
    }
    for (int i = 1; i < 3 && width / 2 > 0; ++i) {
        const int j = kSwapChroma ? 3 - i : i;
        if (primitives.CopyPlane(from.plane[i], from.step[i], to.plane[j], to.step[j], width / 2, band.rows / 2) < 0) {
            return E_FAIL;
        }
    }
    return S_OK;
}

template <int32_t kPhase>
HRESULT Demosaic(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width, Band band,
                 ScratchSet&) {
    return FromStatus(prim::Active().BayerBandToBgr24(src, srcStride, dst, dstStride, width, band.first, band.rows,
                                                      band.frameRows, kPhase));
}

template <prim::PlanarToPackedAlphaFn T::*kPrimitive, ChromaOrder kReads, ChromaOrder kSource>
HRESULT OpaqueFromPlanes(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                         Band band, ScratchSet&) {
    const auto source =
        planes::InOrder(planes::BandAddress(src, srcStride, band.first, band.frameRows), kSource, kReads);
    return FromStatus(
        (prim::Active().*kPrimitive)(source.plane, source.step, dst, dstStride, width, band.rows, kOpaque));
}

// Chains named where other chains continue with them.
constexpr ConversionFunction kUyvyToYvyu = &Primitive<&T::UyvyToYvyu>;
constexpr ConversionFunction kUyvyToYv12 = &ToPlanes<&T::UyvyToPlanar, ChromaOrder::kCrCb, ChromaOrder::kCrCb>;
constexpr ConversionFunction kUyvyToI420 = &ToPlanes<&T::UyvyToPlanar, ChromaOrder::kCrCb, ChromaOrder::kCbCr>;
constexpr ConversionFunction kUyvyToY41p = &Primitive<&T::UyvyToY41p>;
constexpr ConversionFunction kUyvyToBgra32 = &OpaquePrimitive<&T::UyvyToBgra>;
constexpr ConversionFunction kSwapPairs = &Primitive<&T::SwapPairs>;  // UYVY <-> YUY2
constexpr ConversionFunction kYuy2ToYvyu = &Primitive<&T::SwapChroma>;
constexpr ConversionFunction kYuy2ToY41p = &Primitive<&T::Yuy2ToY41p>;
constexpr ConversionFunction kYuy2ToBgra32 = &OpaquePrimitive<&T::Yuy2ToBgra>;
constexpr ConversionFunction kYuy2ToBgr24 = &Primitive<&T::Yuy2ToBgr>;
constexpr ConversionFunction kCopyPixels = &Primitive<&T::CopyPlane>;

struct Target {
    FormatIndex group;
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
    {kY800, &Primitive<&T::OddBytes>},
    {kRgb8, &Primitive<&T::OddBytes>},
};

constexpr Target kFromYuy2[] = {
    {kUyvy, kSwapPairs},
    {kYvyu, kYuy2ToYvyu},
    {kYv12, &ToPlanes<&T::Yuy2ToPlanar, ChromaOrder::kCrCb, ChromaOrder::kCrCb>},
    {kI420, &ToPlanes<&T::Yuy2ToPlanar, ChromaOrder::kCrCb, ChromaOrder::kCbCr>},
    {kY41p, kYuy2ToY41p},
    {kRgb32, kYuy2ToBgra32},
    {kRgb24, kYuy2ToBgr24},
    {kY800, &Primitive<&T::EvenBytes>},
    {kRgb8, &Primitive<&T::EvenBytes>},
};

// YVYU goes through UYVY for the targets that have no primitive of their own.
constexpr ConversionFunction kYvyuToUyvy = &Primitive<&T::YvyuToUyvy>;
constexpr Target kFromYvyu[] = {
    {kUyvy, kYvyuToUyvy},
    {kYuy2, &Primitive<&T::SwapChroma>},
    {kYv12, &ToPlanes<&T::YvyuToPlanar, ChromaOrder::kCrCb, ChromaOrder::kCrCb>},
    {kI420, &ToPlanes<&T::YvyuToPlanar, ChromaOrder::kCrCb, ChromaOrder::kCbCr>},
    {kY41p, &Primitive<&T::YvyuToY41p>},
    {kRgb32, kBanded422<kYvyuToUyvy, kUyvyToBgra32>},
    {kRgb24, kBanded422<kYvyuToUyvy, &UyvyToBgr24>},
    {kY800, &Primitive<&T::EvenBytes>},
    {kRgb8, &Primitive<&T::EvenBytes>},
};

template <ChromaOrder kStored, FormatIndex kOtherPlanar>
struct FromPlanar {
    static constexpr ConversionFunction kToUyvy = &FromPlanes<&T::PlanarToUyvy, ChromaOrder::kCrCb, kStored>;
    static constexpr ConversionFunction kToBgr24 = &FromPlanes<&T::I420ToBgr, ChromaOrder::kCbCr, kStored>;
    static constexpr Target kTargets[] = {
        {kUyvy, kToUyvy},
        {kYuy2, &FromPlanes<&T::PlanarToYuy2, ChromaOrder::kCrCb, kStored>},
        {kYvyu, &FromPlanes<&T::PlanarToYvyu, ChromaOrder::kCrCb, kStored>},
        {kOtherPlanar, &CopyThreePlanes<true>},
        {kY41p, &FromPlanes<&T::PlanarToY41p, ChromaOrder::kCrCb, kStored>},
        {kRgb32, &OpaqueFromPlanes<&T::I420ToBgra, ChromaOrder::kCbCr, kStored>},
        {kRgb24, kToBgr24},
        {kY800, kCopyPixels},  // the luma plane
        {kRgb8, kCopyPixels},
    };
};

constexpr ConversionFunction kY41pToUyvy = &Primitive<&T::Y41pToUyvy>;
constexpr ConversionFunction kY41pToYuy2 = &Primitive<&T::Y41pToYuy2>;
constexpr Target kFromY41p[] = {
    {kUyvy, kY41pToUyvy},
    {kYuy2, kY41pToYuy2},
    {kYvyu, &Primitive<&T::Y41pToYvyu>},
    {kYv12, &ToPlanes<&T::Y41pToPlanar, ChromaOrder::kCrCb, ChromaOrder::kCrCb>},
    {kI420, &ToPlanes<&T::Y41pToPlanar, ChromaOrder::kCrCb, ChromaOrder::kCbCr>},
    {kRgb32, kBanded422<kY41pToYuy2, kYuy2ToBgra32>},
    {kRgb24, kBanded422<kY41pToYuy2, kYuy2ToBgr24>},
    {kY800, &Primitive<&T::Y41pToGray>},
    {kRgb8, &Primitive<&T::Y41pToGray>},
};

// The two RGB layouts encode through YUY2 for the other 4:2:2 layouts and for Y41P.
template <prim::PackedFn T::*kToYuy2, prim::PackedFn T::*kToUyvy, prim::PackedFn T::*kToYvyu,
          prim::PackedToPlanarFn T::*kToYv12, prim::PackedToPlanarFn T::*kToI420, prim::PackedFn T::*kToGray,
          FormatIndex kOtherRgb, prim::PackedFn T::*kToOtherRgb>
struct FromRgb {
    static constexpr ConversionFunction kEncode = &Primitive<kToYuy2>;
    static constexpr Target kTargets[] = {
        {kUyvy, &Primitive<kToUyvy>},
        {kYuy2, kEncode},
        {kYvyu, &Primitive<kToYvyu>},
        {kYv12, &ToPlanes<kToYv12, ChromaOrder::kCrCb, ChromaOrder::kCrCb>},
        {kI420, &ToPlanes<kToI420, ChromaOrder::kCbCr, ChromaOrder::kCbCr>},
        {kY41p, kBanded422<kEncode, kYuy2ToY41p>},
        {kOtherRgb, &Primitive<kToOtherRgb>},
        {kY800, &Primitive<kToGray>},
        {kRgb8, &Primitive<kToGray>},
    };
};
using FromBgra32 = FromRgb<&T::BgraToYuy2, &T::BgraToUyvy, &T::BgraToYvyu, &T::BgraToYv12, &T::BgraToI420,
                           &T::BgraToGray, kRgb24, &T::Bgra32ToBgr24>;
using FromBgr24 = FromRgb<&T::BgrToYuy2, &T::BgrToUyvy, &T::BgrToYvyu, &T::BgrToYv12, &T::BgrToI420, &T::BgrToGray,
                          kRgb32, &T::Bgr24ToBgra32>;

// Y800 and RGB8 hold the same bytes; they differ only in what 32-bit RGB receives.
template <FormatIndex kOtherGray, ConversionFunction kToBgra32>
struct FromGray {
    static constexpr ConversionFunction kToYuy2 = &Primitive<&T::GrayToYuy2>;
    static constexpr Target kTargets[] = {
        {kUyvy, &Primitive<&T::GrayToUyvy>},
        {kYuy2, kToYuy2},
        {kYvyu, kToYuy2},
        {kYv12, &GrayToPlanes<&Primitive<&T::CopyPlane>>},
        {kI420, &GrayToPlanes<&Primitive<&T::CopyPlane>>},
        {kY41p, &Primitive<&T::GrayToY41p>},
        {kRgb32, kToBgra32},
        {kRgb24, &InterleaveGray<prim::Interleave3Fn, &T::InterleaveGray3, 3>},
        {kOtherGray, kCopyPixels},
    };
};
using FromY800 = FromGray<kRgb8, &InterleaveGray<prim::Interleave4Fn, &T::InterleaveGray4, 4>>;
using FromRgb8 = FromGray<kY800, &Primitive<&T::GrayToBgra32>>;

// A Bayer frame is demosaiced; every target but RGB24 then follows the RGB24 chain from a
// scratch copy.
template <int32_t kPhase>
struct FromBayer {
    template <size_t... kIndex>
    static constexpr std::array<Target, 1 + sizeof...(kIndex)> Build(std::index_sequence<kIndex...>) {
        return {{{kRgb24, &Demosaic<kPhase>},
                 {FromBgr24::kTargets[kIndex].group,
                  kWholeBgr<&Demosaic<kPhase>, FromBgr24::kTargets[kIndex].convert>}...}};
    }
    static constexpr auto kTargets = Build(std::make_index_sequence<std::size(FromBgr24::kTargets)>());
};

template <prim::DepthFn T::*kPrimitive, int32_t kBits>
HRESULT AtDepth(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width, Band band,
                ScratchSet&) {
    return FromStatus((prim::Active().*kPrimitive)(src, srcStride, dst, dstStride, width, band.rows, kBits));
}

constexpr bool IsPlanarGroup(FormatIndex group) {
    return group == kYv12 || group == kI420;
}

// A mono layout above 8 bits narrows to grey, band by band where the grey chain works row by
// row, and goes on as grey; into YV12 and I420 it narrows straight into the luma plane, and into
// RGB24 it goes by `kToBgr24` (one pass where the layout has one). 16-bit grey keeps the depth
// (`kWiden`, none for 16-bit grey itself).
template <ConversionFunction kNarrow, ConversionFunction kWiden, ConversionFunction kToBgr24>
struct FromDeepGray {
    template <size_t kIndex>
    static constexpr ConversionFunction Chain() {
        constexpr Target kGrey = FromY800::kTargets[kIndex];
        if constexpr (IsPlanarGroup(kGrey.group)) {
            return &GrayToPlanes<kNarrow>;
        } else if constexpr (kGrey.group == kRgb24) {
            return kToBgr24;
        } else {
            return &Via<kNarrow, &ScratchSet::narrowed, 1, kGrey.convert, true>;
        }
    }
    template <size_t... kIndex>
    static constexpr std::array<Target, 3 + sizeof...(kIndex)> Build(std::index_sequence<kIndex...>) {
        return {{{kY800, kNarrow},
                 {kRgb8, kNarrow},
                 {kY16, kWiden},
                 {FromY800::kTargets[kIndex].group, Chain<kIndex>()}...}};
    }
    // Between takes the first entry of a group, so the direct RGB8 entry wins over the chain.
    static constexpr auto kTargets = Build(std::make_index_sequence<std::size(FromY800::kTargets)>());
};

// A Bayer layout above 8 bits narrows to the 8-bit one of its pattern, whole, as the demosaic
// reads the rows around each row, and goes on as that.
template <ConversionFunction kNarrow, int32_t kPhase, FormatIndex kBayerGroup>
struct FromDeepBayer {
    template <size_t... kIndex>
    static constexpr std::array<Target, 1 + sizeof...(kIndex)> Build(std::index_sequence<kIndex...>) {
        return {{{kBayerGroup, kNarrow},
                 {FromBayer<kPhase>::kTargets[kIndex].group,
                  &Via<kNarrow, &ScratchSet::narrowed, 1, FromBayer<kPhase>::kTargets[kIndex].convert, false, 1>}...}};
    }
    static constexpr auto kTargets = Build(std::make_index_sequence<std::size(FromBayer<kPhase>::kTargets)>());
};

// Grey into RGB24 in two steps, band by band, for the layouts without a one-pass primitive.
template <ConversionFunction kNarrow>
constexpr ConversionFunction kNarrowedToBgr24 =
    &Via<kNarrow, &ScratchSet::narrowed, 1, &InterleaveGray<prim::Interleave3Fn, &T::InterleaveGray3, 3>, true>;
template <int32_t kBits>
constexpr ConversionFunction kNarrowWords = &AtDepth<&T::NarrowWords, kBits>;
template <int32_t kBits>
constexpr ConversionFunction kNarrowBitStream = &AtDepth<&T::NarrowBitStream, kBits>;
template <int32_t kBits>
constexpr ConversionFunction kNarrowPairs = &AtDepth<&T::NarrowPairs, kBits>;

template <int32_t kBits>
using FromMonoWords =
    FromDeepGray<kNarrowWords<kBits>, &AtDepth<&T::WidenWords, kBits>, &AtDepth<&T::NarrowWordsToBgr24, kBits>>;
template <int32_t kBits>
using FromMonoBitStream = FromDeepGray<kNarrowBitStream<kBits>, &AtDepth<&T::WidenBitStream, kBits>,
                                       kNarrowedToBgr24<kNarrowBitStream<kBits>>>;
template <int32_t kBits>
using FromMonoPairs =
    FromDeepGray<kNarrowPairs<kBits>, &AtDepth<&T::WidenPairs, kBits>, kNarrowedToBgr24<kNarrowPairs<kBits>>>;

// The four patterns of one Bayer depth and packing, in the row order BG, GB, RG, GR.
template <ConversionFunction kNarrow>
struct DeepBayerRows {
    using Bg = FromDeepBayer<kNarrow, kBayerBGGR, kBybg>;
    using Gb = FromDeepBayer<kNarrow, kBayerGBRG, kBygb>;
    using Rg = FromDeepBayer<kNarrow, kBayerRGGB, kByrg>;
    using Gr = FromDeepBayer<kNarrow, kBayerGRBG, kBygr>;
};
using Bayer10 = DeepBayerRows<kNarrowWords<10>>;
using Bayer12 = DeepBayerRows<kNarrowWords<12>>;
using Bayer16 = DeepBayerRows<kNarrowWords<16>>;
using Bayer10p = DeepBayerRows<kNarrowBitStream<10>>;
using Bayer12p = DeepBayerRows<kNarrowBitStream<12>>;

// R-first RGB swaps into the B-first layout of the same depth, band by band, and goes on as that;
// its two direct kernels come first, so they win over the chains (Between takes the first entry).
template <ConversionFunction kToBgr24, ConversionFunction kToBgra32, class BFirst, FormatIndex kBFirstGroup,
          int kBytesPerPixel>
struct FromRFirst {
    static constexpr ConversionFunction kSwap = kBFirstGroup == kRgb24 ? kToBgr24 : kToBgra32;
    template <size_t... kIndex>
    static constexpr std::array<Target, 2 + sizeof...(kIndex)> Build(std::index_sequence<kIndex...>) {
        return {{{kRgb32, kToBgra32},
                 {kRgb24, kToBgr24},
                 {BFirst::kTargets[kIndex].group,
                  &Via<kSwap, &ScratchSet::bgr, kBytesPerPixel, BFirst::kTargets[kIndex].convert,
                       !IsPlanarGroup(BFirst::kTargets[kIndex].group)>}...}};
    }
    static constexpr auto kTargets = Build(std::make_index_sequence<std::size(BFirst::kTargets)>());
};
using FromRgb8Packed = FromRFirst<&Primitive<&T::RgbToBgr24>, &Primitive<&T::RgbToBgra32>, FromBgr24, kRgb24, 3>;
using FromRgba8Packed = FromRFirst<&Primitive<&T::RgbaToBgr24>, &Primitive<&T::RgbaToBgra32>, FromBgra32, kRgb32, 4>;

struct Source {
    FormatIndex group;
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
    {kY16, FromDeepGray<kNarrowWords<16>, nullptr, &AtDepth<&T::NarrowWordsToBgr24, 16>>::kTargets},
    {kY10, FromMonoWords<10>::kTargets},
    {kY12, FromMonoWords<12>::kTargets},
    {kY10p, FromMonoBitStream<10>::kTargets},
    {kY12p, FromMonoBitStream<12>::kTargets},
    {kY10g, FromMonoPairs<10>::kTargets},
    {kY12g, FromMonoPairs<12>::kTargets},
    {kBg10, Bayer10::Bg::kTargets},
    {kGb10, Bayer10::Gb::kTargets},
    {kRg10, Bayer10::Rg::kTargets},
    {kGr10, Bayer10::Gr::kTargets},
    {kBg12, Bayer12::Bg::kTargets},
    {kGb12, Bayer12::Gb::kTargets},
    {kRg12, Bayer12::Rg::kTargets},
    {kGr12, Bayer12::Gr::kTargets},
    {kBg16, Bayer16::Bg::kTargets},
    {kGb16, Bayer16::Gb::kTargets},
    {kRg16, Bayer16::Rg::kTargets},
    {kGr16, Bayer16::Gr::kTargets},
    {kBg10p, Bayer10p::Bg::kTargets},
    {kGb10p, Bayer10p::Gb::kTargets},
    {kRg10p, Bayer10p::Rg::kTargets},
    {kGr10p, Bayer10p::Gr::kTargets},
    {kBg12p, Bayer12p::Bg::kTargets},
    {kGb12p, Bayer12p::Gb::kTargets},
    {kRg12p, Bayer12p::Rg::kTargets},
    {kGr12p, Bayer12p::Gr::kTargets},
    {kRgb8Packed, FromRgb8Packed::kTargets},
    {kRgba8Packed, FromRgba8Packed::kTargets},
};

}  // namespace

HRESULT CopyRows(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t, Band band,
                 ScratchSet&) {
    const int32_t rowBytes = std::min(srcStride, std::abs(dstStride));
    return FromStatus(prim::Active().CopyPlane(src, srcStride, dst, dstStride, rowBytes, band.rows));
}

HRESULT CopyPlanes3(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width, Band band,
                    ScratchSet& scratch) {
    return CopyThreePlanes<false>(src, srcStride, dst, dstStride, width, band, scratch);
}

ConversionFunction Between(FormatIndex sourceGroup, FormatIndex targetGroup) {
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

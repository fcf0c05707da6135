// Drives CFormatConverter::Convert with arbitrary format indices, sizes, strides, heights and
// dispatch levels over heap blocks of exactly the sizes it is told, so that the sanitizers catch
// any byte read or written outside them. Convert must either reject a request or stay inside.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "conversion/formatconverter.h"
#include "conversion/primitives.h"

namespace {

// Frames above this are not allocated; a request that claims a larger buffer is skipped, as
// passing a smaller block than claimed would break Convert's contract, not test it. It leaves
// room for rows far wider than the 32-pixel blocks of level 4, which the levels run up to the
// processor's own.
constexpr int64_t kMaxFrameBytes = int64_t{4} << 20;

// Mostly values near the interesting edges, now and then those of large frames or anything.
int32_t Dimension(FuzzedDataProvider& in, int32_t nearRange) {
    switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0:
            return in.ConsumeIntegral<int32_t>();
        case 1:
            return in.ConsumeIntegralInRange<int32_t>(-2048, 2048);
        default:
            return in.ConsumeIntegralInRange<int32_t>(-nearRange, nearRange);
    }
}

// The input's remaining bytes repeated over the source frame.
void FillFrom(const std::vector<uint8_t>& pixels, uint8_t* frame, size_t bytes) {
    if (bytes == 0) {
        return;
    }
    if (pixels.empty()) {
        std::memset(frame, 0x5A, bytes);
        return;
    }
    size_t filled = std::min(pixels.size(), bytes);
    std::memcpy(frame, pixels.data(), filled);
    while (filled < bytes) {
        const size_t more = std::min(filled, bytes - filled);
        std::memcpy(frame + filled, frame, more);
        filled += more;
    }
}

// A size at or around what the geometry needs, or anything.
int64_t Size(FuzzedDataProvider& in, int32_t height, int32_t stride) {
    if (in.ConsumeBool()) {
        return in.ConsumeIntegral<int32_t>();
    }
    const int64_t needed = std::abs(int64_t{height}) * std::abs(int64_t{stride});
    return needed + in.ConsumeIntegralInRange<int32_t>(-64, 4096);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One converter for the whole run: its scratch buffers carry over between frames as in a pin.
    static CFormatConverter converter;
    FuzzedDataProvider in(data, size);
    const prim::ScopedDispatchLevel level(in.ConsumeIntegralInRange<int32_t>(0, prim::ProcessorLevel()));
    // Indices outside the table too, kNone among them.
    const auto srcIndex = static_cast<FormatIndex>(in.ConsumeIntegralInRange<int32_t>(-2, kFormatCount + 1));
    const auto dstIndex = static_cast<FormatIndex>(in.ConsumeIntegralInRange<int32_t>(-2, kFormatCount + 1));
    const int32_t width = Dimension(in, 80);
    const int32_t srcHeight = Dimension(in, 40);
    const int32_t srcStride = Dimension(in, 400);
    const int32_t dstWidth = in.ConsumeBool() ? width : Dimension(in, 80);
    const int32_t dstHeight = in.ConsumeBool() ? srcHeight : Dimension(in, 40);
    const int32_t dstStride = Dimension(in, 400);
    const int64_t srcSize = Size(in, srcHeight, srcStride);
    const int64_t dstSize = Size(in, dstHeight, dstStride);
    if (srcSize > kMaxFrameBytes || dstSize > kMaxFrameBytes || srcSize < INT32_MIN || dstSize < INT32_MIN) {
        return 0;
    }

    const auto srcBytes = static_cast<size_t>(std::max<int64_t>(srcSize, 0));
    const auto dstBytes = static_cast<size_t>(std::max<int64_t>(dstSize, 0));
    const std::unique_ptr<uint8_t[]> src(new uint8_t[srcBytes]);
    const std::unique_ptr<uint8_t[]> dst(new uint8_t[dstBytes]);
    FillFrom(in.ConsumeRemainingBytes<uint8_t>(), src.get(), srcBytes);
    std::memset(dst.get(), 0xCD, dstBytes);
    // With a negative stride the pointer names the highest row and the buffer lies below it.
    const int64_t dstRow = std::abs(int64_t{dstStride});
    uint8_t* dstPointer = dstStride < 0 && dstSize >= dstRow ? dst.get() + (dstSize - dstRow) : dst.get();

    converter.Convert(src.get(), static_cast<int32_t>(srcSize), width, srcHeight, srcStride, srcIndex, dstPointer,
                      static_cast<int32_t>(dstSize), dstWidth, dstHeight, dstStride, dstIndex);
    return 0;
}

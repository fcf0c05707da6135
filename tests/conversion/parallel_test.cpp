// Frames converted in bands by several threads: the bytes and the result of one thread, for the
// chain kinds that split differently (row by row, through banded or whole scratch, with the rows
// around each row for the demosaic, into and out of 4:2:0 planes), at every processor level.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "conversion/bandworkers.h"
#include "conversion/formatconverter.h"
#include "conversion/planes.h"
#include "conversion/primitives.h"

namespace {

using enum FormatIndex;

struct Case {
    FormatIndex source, target;
    int32_t width, height;
};

// Heights odd, below the thread count and not a multiple of it; widths on both sides of the
// vector kernels' minimums.
constexpr Case kCases[] = {
    {kByrg, kRgb24, 64, 37},    // the demosaic reads the rows next to each band
    {kBygb, kRgb24, 33, 2},     // fewer rows than threads: only the border rows
    {kBybg, kRgb32, 40, 3},     // demosaic, then a second step through whole-band scratch
    {kBygr, kYv12, 48, 10},     // demosaic, then 4:2:0 planes
    {kY800, kYuy2, 35, 9},      // row by row
    {kRgb24, kYv12, 34, 14},    // into 4:2:0 planes
    {kI420, kRgb32, 36, 6},     // out of 4:2:0 planes
    {kYvyu, kRgb24, 2050, 23},  // two steps in bands of a few rows of scratch
    {kRg12, kRgb24, 48, 11},    // narrowed, with the rows around each band, then demosaiced
    {kBg10p, kRgb32, 40, 13},   // narrowed, demosaiced, then a second step
    {kY12, kI420, 30, 8},       // narrowed whole, then planes
    {kY10, kRgb24, 27, 5},      // narrowed in bands, then interleaved
};

struct Frame {
    int32_t stride;
    std::vector<uint8_t> bytes;
};

Frame FrameOf(const CFormatConverter& converter, FormatIndex index, int32_t width, int32_t height) {
    const auto stride = static_cast<int32_t>(converter.GetStride(index, static_cast<uint32_t>(width)));
    const int64_t bytes = Descriptor(index).isPlanar ? planes::FrameBytes(stride, height) : int64_t{stride} * height;
    return {stride, std::vector<uint8_t>(static_cast<size_t>(bytes), 0xA5)};
}

HRESULT ConvertWith(CFormatConverter& converter, const Case& c, const Frame& source, Frame& target) {
    return converter.Convert(source.bytes.data(), static_cast<int32_t>(source.bytes.size()), c.width, c.height,
                             source.stride, c.source, target.bytes.data(), static_cast<int32_t>(target.bytes.size()),
                             c.width, c.height, target.stride, c.target);
}

TEST(ParallelConversion, GivesTheBytesOfOneThreadAtEveryLevel) {
    CFormatConverter single;
    CFormatConverter parallel({.count = ConversionThreads::kMax, .minFrameBytes = 0});
    for (int32_t level = 0; level <= prim::ProcessorLevel(); ++level) {
        const prim::ScopedDispatchLevel scoped(level);
        for (const Case& c : kCases) {
            const std::string what = std::string(Descriptor(c.source).name) + " -> " + Descriptor(c.target).name + " " +
                                     std::to_string(c.width) + "x" + std::to_string(c.height) + " level " +
                                     std::to_string(level);
            Frame source = FrameOf(single, c.source, c.width, c.height);
            std::mt19937 rng(static_cast<uint32_t>(c.width * 131 + c.height));
            for (uint8_t& b : source.bytes) {
                b = static_cast<uint8_t>(rng());
            }
            Frame expected = FrameOf(single, c.target, c.width, c.height);
            Frame actual = expected;
            ASSERT_EQ(ConvertWith(single, c, source, expected), S_OK) << what;
            ASSERT_EQ(ConvertWith(parallel, c, source, actual), S_OK) << what;
            EXPECT_EQ(actual.bytes, expected.bytes) << what;
        }
    }
}

TEST(ParallelConversion, AStepBelowItsMinimumFailsAsWithOneThread) {
    CFormatConverter single;
    CFormatConverter parallel({.count = ConversionThreads::kMax, .minFrameBytes = 0});
    const Case tooNarrow = {kYuy2, kRgb24, 1, 9};  // the decoder takes pixel pairs
    const Frame source = FrameOf(single, tooNarrow.source, 2, tooNarrow.height);
    Frame expected = FrameOf(single, tooNarrow.target, tooNarrow.width, tooNarrow.height);
    Frame actual = expected;
    EXPECT_EQ(ConvertWith(single, tooNarrow, source, expected), E_FAIL);
    EXPECT_EQ(ConvertWith(parallel, tooNarrow, source, actual), E_FAIL);
    EXPECT_EQ(actual.bytes, expected.bytes);
}

TEST(BandWorkers, RunsEveryBandOnceEachOnItsOwnThread) {
    BandWorkers workers(4);
    ASSERT_EQ(workers.Bands(), 4);
    for (int round = 0; round < 50; ++round) {
        std::mutex mutex;
        std::vector<int32_t> bands;
        std::set<std::thread::id> threads;
        std::thread::id bandZeroThread;
        auto job = [&](int32_t band) {
            std::lock_guard lock(mutex);
            bands.push_back(band);
            threads.insert(std::this_thread::get_id());
            if (band == 0) {
                bandZeroThread = std::this_thread::get_id();
            }
        };
        workers.Run(job);
        std::sort(bands.begin(), bands.end());
        ASSERT_EQ(bands, (std::vector<int32_t>{0, 1, 2, 3}));
        EXPECT_EQ(threads.size(), 4u);
        EXPECT_EQ(bandZeroThread, std::this_thread::get_id());
    }
}

}  // namespace

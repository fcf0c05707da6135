// The timing model: ResultingFrameRateAbs follows size, pixel format, exposure and the frame-rate
// limit, and the device timestamps step by exactly the frame period it gives.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/platform/velto/veltofixture.h"

namespace veltotests {
namespace {

// One row of the table: the camera to describe, an optional change once it is open, and the frame
// period expected after that.
struct PeriodCase {
    const char* name;
    int width, height;
    std::string formats;
    std::string extra;                       // camera members
    std::function<void(OpenedCamera&)> set;  // writes at run time
    int64_t periodNs;
    // GoogleTest prints a parameter through this operator, so a failing row shows its sentence.
    friend std::ostream& operator<<(std::ostream& out, const PeriodCase& c) { return out << c.name; }
};

// At this link speed a line of 64 bytes takes 0.064 ns against 10000 ns of readout, so the link
// never decides the period in the rows that use it.
const std::string kFastLink = R"("timing": {"lineTimeNs": 10000, "linkBytesPerSecond": 1000000000000})";
// 10 us of exposure is far below the periods expected in the rows that use it, which keeps
// exposure out of the result.
const std::string kShortExposure = R"("exposure": {"min": 1, "max": 1000000, "value": 10})";

class FramePeriodTest : public VeltoTest, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(FramePeriodTest, ResultingFrameRateFollowsTheModel) {
    const PeriodCase& c = GetParam();
    veltotest::LoadDescription(OneLayer(Camera("1", c.width, c.height, c.formats, c.extra)));
    OpenedCamera camera(FullName("QT-1", "1"));
    if (c.set)
        c.set(camera);
    EXPECT_DOUBLE_EQ(camera.Floating("ResultingFrameRateAbs"), 1e9 / double(c.periodNs));
}

INSTANTIATE_TEST_SUITE_P(
    Model, FramePeriodTest,
    ::testing::Values(
        PeriodCase{
            "readout: 100 lines of 10 us", 64, 100, R"(["Mono8"])", kFastLink + "," + kShortExposure, {}, 1000000},
        PeriodCase{"readout follows Height", 64, 100, R"(["Mono8"])", kFastLink + "," + kShortExposure,
                   [](OpenedCamera& camera) { camera.Set("Height", int64_t(40)); }, 400000},
        PeriodCase{"link: 1000 bytes a line at 100 MB/s, plus overhead",
                   1000,
                   50,
                   R"(["Mono8"])",
                   R"("timing": {"lineTimeNs": 1000, "frameOverheadNs": 20000, "linkBytesPerSecond": 100000000},)" +
                       kShortExposure,
                   {},
                   50 * 10000 + 20000},
        PeriodCase{"link follows PixelFormat", 1000, 50, R"(["Mono8", "BGR8Packed"])",
                   R"("timing": {"lineTimeNs": 1000, "linkBytesPerSecond": 100000000},)" + kShortExposure,
                   [](OpenedCamera& camera) { camera.Set("PixelFormat", "BGR8Packed"); }, 50 * 30000},
        PeriodCase{
            "link carries the line padding",
            1000,
            50,
            R"(["Mono8"])",
            R"("linePadding": 24, "timing": {"lineTimeNs": 1000, "linkBytesPerSecond": 100000000},)" + kShortExposure,
            {},
            50 * 10240},
        PeriodCase{"overlapped exposure longer than the readout", 64, 100, R"(["Mono8"])", kFastLink,
                   [](OpenedCamera& camera) { camera.Set("ExposureTimeAbs", 5000.0); }, 5000000},
        PeriodCase{"exposure after the readout", 64, 100, R"(["Mono8"])",
                   R"("timing": {"lineTimeNs": 10000, "exposureOverlap": false, "linkBytesPerSecond": 1000000000000})",
                   [](OpenedCamera& camera) { camera.Set("ExposureTimeRaw", int64_t(5000)); }, 6000000},
        PeriodCase{"limit at 30 fps", 64, 100, R"(["Mono8"])", kFastLink + "," + kShortExposure,
                   [](OpenedCamera& camera) {
                       camera.Set("AcquisitionFrameRateAbs", 30.0);
                       camera.Set("AcquisitionFrameRateEnable", true);
                   },
                   33333334},
        PeriodCase{"a limit above the sensor's rate changes nothing", 64, 200, R"(["Mono8"])",
                   kFastLink + "," + kShortExposure,
                   [](OpenedCamera& camera) {
                       camera.Set("AcquisitionFrameRate", 800.0);
                       camera.Set("AcquisitionFrameRateEnable", true);
                   },
                   2000000},
        PeriodCase{"a disabled limit changes nothing", 64, 100, R"(["Mono8"])", kFastLink + "," + kShortExposure,
                   [](OpenedCamera& camera) { camera.Set("AcquisitionFrameRateAbs", 30.0); }, 1000000}));

// Frames of a small camera whose rate comes from the limit alone.
class TimestampTest : public VeltoTest, public ::testing::WithParamInterface<double> {
protected:
    void SetUp() override {
        veltotest::LoadDescription(
            OneLayer(Camera("1", 64, 48, R"(["Mono8"])",
                            R"("chunkModeActive": true, "timing": {"lineTimeNs": 1000}, )" + kShortExposure)));
    }

    // (frame number, timestamp) of the next count frames.
    static std::vector<std::pair<uint64_t, uint64_t>> Stream(OpenedCamera& camera, int count,
                                                             const std::function<void(int)>& between = {}) {
        std::vector<std::pair<uint64_t, uint64_t>> frames;
        Velto::IChunkParser* parser = camera.Device().CreateChunkParser();
        for (int i = 0; i < count; ++i) {
            const Velto::GrabResult result = camera.Next();
            EXPECT_EQ(result.Status(), Velto::Grabbed);
            parser->AttachBuffer(result.Buffer(), result.GetPayloadSize());
            EXPECT_EQ(uint64_t(camera.Integer("ChunkTimestamp")), result.GetTimeStamp());
            frames.emplace_back(result.GetFrameNumber(), result.GetTimeStamp());
            camera.Requeue(result);
            if (between)
                between(i);
        }
        return frames;
    }
};

TEST_P(TimestampTest, StepByExactlyTheFramePeriod) {
    OpenedCamera camera(FullName("QT-1", "1"));
    camera.Set("AcquisitionFrameRateEnable", true);
    camera.Set("AcquisitionFrameRateAbs", GetParam());
    const uint64_t period = uint64_t(std::llround(1e9 / camera.Floating("ResultingFrameRateAbs")));
    EXPECT_EQ(period, uint64_t(std::ceil(1e9 / GetParam())));
    camera.Prepare(4);
    camera.Execute("AcquisitionStart");
    const auto frames = Stream(camera, int(GetParam() / 10));
    for (size_t i = 1; i < frames.size(); ++i) {
        const uint64_t frameSteps = frames[i].first - frames[i - 1].first;  // 1 unless a frame was lost
        EXPECT_EQ(frames[i].second - frames[i - 1].second, period * frameSteps) << "frame " << frames[i].first;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, TimestampTest, ::testing::Values(30.0, 200.0));

TEST_F(TimestampTest, ANewRateTakesOverFromTheLastFrame) {
    OpenedCamera camera(FullName("QT-1", "1"));
    camera.Set("AcquisitionFrameRateEnable", true);
    camera.Set("AcquisitionFrameRateAbs", 200.0);
    camera.Prepare(4);
    camera.Execute("AcquisitionStart");
    const auto frames = Stream(camera, 12, [&camera](int i) {
        if (i == 5)
            camera.Set("AcquisitionFrameRateAbs", 100.0);
    });
    std::vector<uint64_t> steps;
    for (size_t i = 1; i < frames.size(); ++i)
        steps.push_back((frames[i].second - frames[i - 1].second) / (frames[i].first - frames[i - 1].first));
    // Steps of 5 ms until the change, then of 10 ms: never anything else, never back.
    const auto firstSlow = std::find(steps.begin(), steps.end(), 10000000u);
    ASSERT_NE(firstSlow, steps.end());
    EXPECT_TRUE(std::all_of(steps.begin(), firstSlow, [](uint64_t s) { return s == 5000000; }));
    EXPECT_TRUE(std::all_of(firstSlow, steps.end(), [](uint64_t s) { return s == 10000000; }));
}

TEST_F(TimestampTest, UnthrottledFramesKeepTheSchedule) {
    veltotest::LoadDescription(OneLayer(Camera(
        "1", 64, 48, R"(["Mono8"])",
        R"("chunkModeActive": true, "timing": {"lineTimeNs": 1000, "asFastAsPossible": true}, )" + kShortExposure)));
    OpenedCamera camera(FullName("QT-1", "1"));
    camera.Set("AcquisitionFrameRateEnable", true);
    camera.Set("AcquisitionFrameRateAbs", 30.0);
    camera.Prepare(2);
    camera.Execute("AcquisitionStart");
    const auto frames = Stream(camera, 40);
    for (size_t i = 1; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].first, frames[i - 1].first + 1);  // nothing is lost: the camera waits for buffers
        EXPECT_EQ(frames[i].second - frames[i - 1].second, 33333334u);
    }
}

}  // namespace
}  // namespace veltotests

#include "platform/velto/timingmodel.h"

#include <algorithm>
#include <cmath>

namespace veltoimpl {

namespace {

int64_t CeilDiv(int64_t numerator, int64_t denominator) {
    return (numerator + denominator - 1) / denominator;
}

}  // namespace

int64_t FramePeriodNs(const SensorTiming& timing, const FrameGeometry& geometry, const ExposureAndLimit& controls) {
    const int64_t linkLineNs = CeilDiv(geometry.lineBytes * 1000000000, timing.linkBytesPerSecond);
    const int64_t lineNs = std::max(timing.lineTimeNs, linkLineNs);
    const int64_t readoutNs = geometry.height * lineNs + timing.frameOverheadNs;
    const int64_t exposureNs = int64_t(std::llround(controls.exposureUs * 1000.0));
    const int64_t sensorNs = timing.exposureOverlap ? std::max(readoutNs, exposureNs) : readoutNs + exposureNs;
    int64_t periodNs = std::max<int64_t>(sensorNs, 1);
    if (controls.limitEnabled && controls.limitFps > 0.0)
        periodNs = std::max(periodNs, int64_t(std::ceil(1e9 / controls.limitFps)));
    return periodNs;
}

}  // namespace veltoimpl

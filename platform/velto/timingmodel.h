// How long a frame of the emulated sensor takes, in whole nanoseconds of the device clock.
//
//   line time  = max(sensor line time, ceil(line bytes * 1e9 / link bytes per second))
//                (line bytes: those of Width + line padding pixels, pixeltypes.h)
//   readout    = Height * line time + frame overhead
//   exposure   = ExposureTimeAbs (us) * 1000
//   sensor     = max(readout, exposure)       when exposure overlaps the readout
//                readout + exposure           when it does not
//   limit      = ceil(1e9 / AcquisitionFrameRateAbs) while AcquisitionFrameRateEnable is true
//   period     = max(sensor, limit)
// ResultingFrameRateAbs is 1e9 / period, and consecutive frames' device timestamps differ by
// exactly period.
#pragma once

#include <cstdint>

#include "platform/velto/cameradescription.h"

namespace veltoimpl {

struct FrameGeometry {
    int64_t lineBytes = 0;
    int64_t height = 0;
};

struct ExposureAndLimit {
    double exposureUs = 0.0;  // 0: the camera has no exposure feature
    bool limitEnabled = false;
    double limitFps = 0.0;
};

int64_t FramePeriodNs(const SensorTiming& timing, const FrameGeometry& geometry, const ExposureAndLimit& controls);

inline double FrameRateOf(int64_t periodNs) {
    return 1e9 / double(periodNs);
}

}  // namespace veltoimpl

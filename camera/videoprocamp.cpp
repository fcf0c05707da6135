/*
 * Reads and writes the integer node GainRaw as a LONG control, each access running inside
 * WithNodeMap. A node result other than exactly S_OK becomes E_FAIL, and the reads then give
 * zeros.
 */
#include "camera/videoprocamp.h"

#include <algorithm>
#include <climits>

#include "camera/nodeaccess.h"

namespace {

// Node integers are 64-bit; clamping holds an out-of-range one at the nearest limit instead of
// wrapping it, so 5,000,000,000 becomes 2,147,483,647.
LONG SaturateToLong(int64_t value) {
    return LONG(std::clamp<int64_t>(value, LONG_MIN, LONG_MAX));
}

}  // namespace

HRESULT CAMVideoProcAmp::GetControlRange(LONG* minimum, LONG* maximum) {
    return WithNodeMap([&](GenApi::INodeMap* nodeMap) {
        int64_t value = 0, lowest = 0, highest = 0, increment = 0;
        const bool read = GetNodeInteger(nodeMap, "GainRaw", &value, &lowest, &highest, &increment) == S_OK;
        *minimum = read ? SaturateToLong(lowest) : 0;
        *maximum = read ? SaturateToLong(highest) : 0;
        return read ? S_OK : E_FAIL;
    });
}

HRESULT CAMVideoProcAmp::GetControl(LONG* value) {
    return WithNodeMap([&](GenApi::INodeMap* nodeMap) {
        int64_t gain = 0;
        const bool read = GetNodeInteger(nodeMap, "GainRaw", &gain) == S_OK;
        *value = read ? SaturateToLong(gain) : 0;
        return read ? S_OK : E_FAIL;
    });
}

HRESULT CAMVideoProcAmp::SetControl(LONG value) {
    return WithNodeMap(
        [&](GenApi::INodeMap* nodeMap) { return SetNodeInteger(nodeMap, "GainRaw", value) == S_OK ? S_OK : E_FAIL; });
}

// The camera's format catalogue: which pixel formats, sizes and highest frame rates the open camera
// offers, the format it stands on, and writing a chosen format back.
#include <algorithm>
#include <iterator>

#include "camera/camera.h"
#include "camera/nodeaccess.h"
#include "common/comerror.h"
#include "common/log.h"

namespace {

using enum FormatIndex;

// One row of the table below. The names are string literals, so a pointer to one stays valid for
// the whole run and may be kept in a format record.
struct SupportedPixelFormat {
    const char* name;
    FormatIndex formatIndex;
};

// The PixelFormat entries the converter can take, with their format indices. Both names of YUY2
// are accepted from any device; which one is written depends on the device class.
constexpr SupportedPixelFormat kSupportedPixelFormats[] = {
    {"YUV422Packed", kUyvy},
    {"YUV422_YUYV_Packed", kYuy2},
    {"YCbCr422_8", kYuy2},
    {"YUV411Packed", kY41p},
    {"BGRA8Packed", kRgb32},
    {"BGR8Packed", kRgb24},
    {"Mono8", kY800},
    {"BayerBG8", kBybg},
    {"BayerGB8", kBygb},
    {"BayerRG8", kByrg},
    {"BayerGR8", kBygr},
    // Deeper and R-first formats; Mono16 is the layout of 16-bit grey.
    {"Mono16", kY16},
    {"Mono10", kY10},
    {"Mono12", kY12},
    {"Mono10p", kY10p},
    {"Mono12p", kY12p},
    {"Mono10Packed", kY10g},
    {"Mono12Packed", kY12g},
    {"BayerBG10", kBg10},
    {"BayerGB10", kGb10},
    {"BayerRG10", kRg10},
    {"BayerGR10", kGr10},
    {"BayerBG12", kBg12},
    {"BayerGB12", kGb12},
    {"BayerRG12", kRg12},
    {"BayerGR12", kGr12},
    {"BayerBG16", kBg16},
    {"BayerGB16", kGb16},
    {"BayerRG16", kRg16},
    {"BayerGR16", kGr16},
    {"BayerBG10p", kBg10p},
    {"BayerGB10p", kGb10p},
    {"BayerRG10p", kRg10p},
    {"BayerGR10p", kGr10p},
    {"BayerBG12p", kBg12p},
    {"BayerGB12p", kGb12p},
    {"BayerRG12p", kRg12p},
    {"BayerGR12p", kGr12p},
    {"RGB8Packed", kRgb8Packed},
    {"RGBA8Packed", kRgba8Packed},
};
// Formats up to here are the 8-bit ones, which a camera is put on before any deeper one.
constexpr FormatIndex kLastEightBitFormat = kDkby;
constexpr const char* kUsbYuyvName = "YCbCr422_8";

struct StandardSize {
    int64_t width;
    int64_t height;
};

// Probed from the last to the first, so that the catalogue lists the largest first. With the
// camera's largest size they fill 17 of a record's 20 entries.
constexpr StandardSize kStandardSizes[] = {
    {40, 30},   {80, 60},   {160, 120},  {320, 240},  {640, 360},  {640, 480},   {720, 480},   {720, 576},
    {800, 600}, {960, 540}, {1024, 768}, {1280, 720}, {1280, 960}, {1600, 1200}, {1920, 1080}, {2048, 1536},
};
static_assert(std::size(kStandardSizes) + 1 <= kMaxFormatSizes);

const SupportedPixelFormat* FindSupportedPixelFormat(const GenICam::gcstring& name) {
    for (const SupportedPixelFormat& format : kSupportedPixelFormats) {
        if (name == format.name)
            return &format;
    }
    return nullptr;
}

// The rate the camera reports it runs at with its present settings. One that reports none keeps
// the rate it is set to, and no more: the highest it accepts is a setting, not a rate it delivers.
HRESULT GetKeptFrameRate(GenApi::INodeMap* nodeMap, double* rate) {
    const bool reportsOne = nodeMap->GetNode("ResultingFrameRateAbs") != nullptr;
    return GetNodeFloat(nodeMap, reportsOne ? "ResultingFrameRateAbs" : "AcquisitionFrameRateAbs", rate);
}

}  // namespace

bool CQuorinCamera::IsEightBitFormat(FormatIndex formatIndex) {
    return formatIndex <= kLastEightBitFormat;
}

bool CQuorinCamera::PreferredFormat(FormatIndex candidate, FormatIndex other) {
    if (IsEightBitFormat(candidate) != IsEightBitFormat(other))
        return IsEightBitFormat(candidate);
    return candidate > other;
}

FormatIndex CQuorinCamera::FormatIndexFromName(const GenICam::gcstring& name) {
    const SupportedPixelFormat* format = FindSupportedPixelFormat(name);
    return format ? format->formatIndex : kNone;
}

const char* CQuorinCamera::PixelFormatName(FormatIndex formatIndex, bool usbDevice) {
    if (usbDevice && formatIndex == kYuy2)
        return kUsbYuyvName;
    for (const SupportedPixelFormat& format : kSupportedPixelFormats) {
        if (format.formatIndex == formatIndex)
            return format.name;
    }
    return "Undefined";
}

const char* CQuorinCamera::ListedPixelFormatName(FormatIndex formatIndex) const {
    // Written back under the name the camera listed: a camera may know YUY2 by either name,
    // whatever its device class.
    for (const CameraFormat& format : m_formats) {
        if (format.formatIndex == formatIndex)
            return format.pixelFormatName;
    }
    return PixelFormatName(formatIndex, IsUsbDevice());
}

void CQuorinCamera::HideUnsupportedPixelFormats() {
    SdkStep(
        CameraLogCategory(),
        [&] {
            GenApi::INodeMap* nodeMap = m_device->GetNodeMap();
            if (!nodeMap)
                return;
            GenApi::CEnumerationPtr pixelFormat(nodeMap->GetNode("PixelFormat"));
            if (!pixelFormat.IsValid())
                return;
            const GenICam::gcstring current = pixelFormat->ToString(false, false);
            GenApi::NodeList_t entries;
            pixelFormat->GetEntries(entries);
            GenApi::IEnumEntry* best = nullptr;
            FormatIndex bestIndex = kNone;
            for (GenApi::INode* node : entries) {
                GenApi::CEnumEntryPtr entry(node);
                if (!entry.IsValid() || !GenApi::IsAvailable(node->GetAccessMode()))
                    continue;
                const GenICam::gcstring name = entry->GetSymbolic();
                const FormatIndex index = FormatIndexFromName(name);
                if (index != kNone) {
                    if (!best || PreferredFormat(index, bestIndex)) {
                        best = entry;
                        bestIndex = index;
                    }
                } else if (name != current) {
                    // Hidden from the feature tree of a configuration control.
                    node->ImposeAccessMode(GenApi::NI);
                }
            }
            const FormatIndex currentIndex = FormatIndexFromName(current);
            if (currentIndex == kNone && best) {
                pixelFormat->FromString(best->GetSymbolic(), true);
                if (GenApi::IEnumEntry* currentEntry = pixelFormat->GetEntryByName(current))
                    currentEntry->GetNode()->ImposeAccessMode(GenApi::NI);
            } else if (best && IsEightBitFormat(bestIndex) && !IsEightBitFormat(currentIndex)) {
                // A camera left on a deeper format opens in an 8-bit one, as hosts expect; the
                // deeper one stays on offer.
                pixelFormat->FromString(best->GetSymbolic(), true);
            }
        },
        "Failed to update pixel format enumeration: %hs");
}

HRESULT CQuorinCamera::BuildFormatList() {
    if (!m_device)
        return E_UNEXPECTED;
    GenApi::INodeMap* nodeMap = nullptr;
    if (FAILED(SdkStep(
            FormatLogCategory(), [&] { nodeMap = m_device->GetNodeMap(); }, "Failed to get node map on %p: %hs",
            static_cast<void*>(m_device.get()))) ||
        !nodeMap)
        return E_FAIL;

    // The build needs the camera on a supported pixel format; selection ensures that before.
    FormatIndex currentIndex = kNone;
    int32_t currentWidth = 0;
    int32_t currentHeight = 0;
    double currentFrameRate = 0.0;
    const HRESULT current = GetCurrentFormat(&currentIndex, &currentWidth, &currentHeight, &currentFrameRate);
    if (FAILED(current))
        return current;
    bool frameRateLimited = false;
    if (FAILED(GetNodeBoolean(nodeMap, "AcquisitionFrameRateEnable", &frameRateLimited)) || !frameRateLimited)
        currentFrameRate = 0.0;

    // The probes see the highest frame rates without a limit, at the exposure the camera keeps: a
    // rate only the shortest exposure reaches would be offered and never delivered.
    SetNodeBoolean(nodeMap, "AcquisitionFrameRateEnable", false);

    std::vector<GenICam::gcstring> names;
    if (SUCCEEDED(GetNodeEnumEntryNames(nodeMap, "PixelFormat", names))) {
        // Nothing is merged: a camera offering both names of one row gets two records.
        for (const GenICam::gcstring& name : names) {
            if (const SupportedPixelFormat* supported = FindSupportedPixelFormat(name)) {
                CameraFormat format;
                format.formatIndex = supported->formatIndex;
                format.pixelFormatName = supported->name;
                m_formats.push_back(format);
            }
        }
    }
    if (m_formats.empty())
        return E_FAIL;
    std::stable_sort(m_formats.begin(), m_formats.end(),
                     [](const CameraFormat& a, const CameraFormat& b) { return a.formatIndex < b.formatIndex; });

    for (CameraFormat& format : m_formats) {
        CameraFormat probed = format;
        if (ProbeFormatSizes(probed) == S_OK)
            format = probed;
    }

    // The frame-rate limit comes back only when it was on before.
    if (currentIndex != kNone && currentWidth >= 1 && currentHeight >= 1 && currentFrameRate >= 0)
        SetCameraFormat(currentIndex, currentWidth, currentHeight, currentFrameRate);
    return S_OK;
}

template <class Step>
HRESULT CQuorinCamera::FormatStep(Step step, const char* failureFormat) {
    if (!m_device)
        return E_UNEXPECTED;
    return SdkStep(
        FormatLogCategory(), [&] { return step(m_device->GetNodeMap()); }, failureFormat,
        static_cast<void*>(m_device.get()));
}

HRESULT CQuorinCamera::ProbeFormatSizes(CameraFormat& format) {
    format.sizeCount = 0;
    return FormatStep(
        [&](GenApi::INodeMap* nodeMap) {
            HRESULT hr = SetNodeEnumString(nodeMap, "PixelFormat", format.pixelFormatName);
            if (FAILED(hr))
                return hr;
            SizeGrid& grid = format.grid;
            if (FAILED(GetNodeInteger(nodeMap, "Width", nullptr, &grid.minWidth, &grid.maxWidth, &grid.widthStep)) ||
                FAILED(GetNodeInteger(nodeMap, "Height", nullptr, &grid.minHeight, &grid.maxHeight, &grid.heightStep)))
                return E_FAIL;
            grid.widthStep = std::max<int64_t>(grid.widthStep, 1);
            grid.heightStep = std::max<int64_t>(grid.heightStep, 1);
            const int64_t maxWidth = grid.maxWidth;
            const int64_t maxHeight = grid.maxHeight;
            double largestFrameRate = 0.0;
            hr = ProbeMaxFrameRate(maxWidth, maxHeight, largestFrameRate);
            if (FAILED(hr) || largestFrameRate == 0.0)
                return hr;
            format.sizes[0] = {maxWidth, maxHeight, largestFrameRate};
            format.sizeCount = 1;
            for (auto size = std::rbegin(kStandardSizes); size != std::rend(kStandardSizes); ++size) {
                // The largest size is entry 0 already.
                if (size->width > maxWidth || size->height > maxHeight ||
                    (size->width == maxWidth && size->height == maxHeight))
                    continue;
                double frameRate = 0.0;
                // A size the camera rounds to its increment fails the probe and is left out.
                if (ProbeMaxFrameRate(size->width, size->height, frameRate) == S_OK && frameRate > 0.0)
                    format.sizes[format.sizeCount++] = {size->width, size->height, frameRate};
            }
            return hr;
        },
        "Failed to add format on %p: %hs");
}

HRESULT CQuorinCamera::ProbeMaxFrameRate(int64_t width, int64_t height, double& frameRate) {
    return FormatStep(
        [&](GenApi::INodeMap* nodeMap) {
            if (FAILED(SetNodeInteger(nodeMap, "Width", width)) || FAILED(SetNodeInteger(nodeMap, "Height", height)))
                return E_FAIL;
            // Raised only where the camera then reports the rate it keeps at that size.
            double highestRate = 0.0;
            if (nodeMap->GetNode("ResultingFrameRateAbs") &&
                SUCCEEDED(GetNodeFloat(nodeMap, "AcquisitionFrameRate", nullptr, nullptr, &highestRate)) &&
                FAILED(SetNodeFloat(nodeMap, "AcquisitionFrameRate", highestRate)))
                LogFormat(LogLevel::LifeCycle, "Failed to set maximum framerate of %f fps", highestRate);
            int64_t actualWidth = 0;
            int64_t actualHeight = 0;
            double resultingRate = 0.0;
            if (FAILED(GetNodeInteger(nodeMap, "Width", &actualWidth)) ||
                FAILED(GetNodeInteger(nodeMap, "Height", &actualHeight)) ||
                FAILED(GetKeptFrameRate(nodeMap, &resultingRate)))
                return E_FAIL;
            frameRate = resultingRate;
            return actualWidth == width && actualHeight == height && resultingRate >= 0.0 ? S_OK : E_FAIL;
        },
        "Failed to get max frame rate on %p: %hs");
}

HRESULT CQuorinCamera::SetCameraFormat(FormatIndex formatIndex, int32_t width, int32_t height, double frameRate) {
    return OutOfMemoryAsResult([&] {
        std::lock_guard guard(m_cameraLock);
        if (!m_device)
            return E_UNEXPECTED;
        if (formatIndex == kNone || width < 1 || height < 1 || frameRate < 0)
            return E_INVALIDARG;
        const char* name = ListedPixelFormatName(formatIndex);
        LogFormat(LogLevel::Settings, "Setting format on %p %hs (%u), (%dx%d)@%.0f", static_cast<void*>(m_device.get()),
                  name, RowOf(formatIndex), width, height, frameRate);
        if (std::none_of(m_formats.begin(), m_formats.end(),
                         [&](const CameraFormat& format) { return format.formatIndex == formatIndex; }))
            return E_INVALIDARG;

        HRESULT hr = E_INVALIDARG;
        GenApi::INodeMap* nodeMap = nullptr;
        const HRESULT formatSet = SdkStep(
            FormatLogCategory(),
            [&] {
                nodeMap = m_device->GetNodeMap();
                if (!nodeMap) {
                    hr = E_FAIL;
                    return;
                }
                // No clamping: a size the camera cannot deliver is refused, never announced.
                if (FAILED(SetNodeEnumString(nodeMap, "PixelFormat", name)) ||
                    FAILED(SetNodeInteger(nodeMap, "Width", width)) ||
                    FAILED(SetNodeInteger(nodeMap, "Height", height)))
                    return;
                // The camera must stand exactly on what was written.
                GenICam::gcstring actualName;
                int64_t actualWidth = 0;
                int64_t actualHeight = 0;
                if (FAILED(GetNodeEnumString(nodeMap, "PixelFormat", actualName)) ||
                    FAILED(GetNodeInteger(nodeMap, "Width", &actualWidth)) ||
                    FAILED(GetNodeInteger(nodeMap, "Height", &actualHeight)) || actualName != name ||
                    actualWidth != width || actualHeight != height)
                    return;
                hr = S_OK;
            },
            "Failed to set format on %p: %hs", static_cast<void*>(m_device.get()));
        if (FAILED(formatSet) || hr != S_OK)
            return hr;

        // A rate the camera refuses leaves it running without a limit, and is not reported.
        if (frameRate > 0) {
            SetNodeBoolean(nodeMap, "AcquisitionFrameRateEnable", true);
            if (SUCCEEDED(SetNodeFloat(nodeMap, "AcquisitionFrameRateAbs", frameRate)))
                return S_OK;
        }
        SetNodeBoolean(nodeMap, "AcquisitionFrameRateEnable", false);
        return S_OK;
    });
}

HRESULT CQuorinCamera::GetSizeGrid(FormatIndex formatIndex, SizeGrid* grid) {
    if (!grid)
        return E_POINTER;
    std::lock_guard guard(m_cameraLock);
    const auto format = std::find_if(m_formats.begin(), m_formats.end(), [&](const CameraFormat& f) {
        return f.formatIndex == formatIndex && f.sizeCount > 0;
    });
    if (format == m_formats.end())
        return E_INVALIDARG;
    *grid = format->grid;
    return S_OK;
}

HRESULT CQuorinCamera::GetCurrentFormat(FormatIndex* formatIndex, int32_t* width, int32_t* height, double* frameRate) {
    if (!formatIndex || !width || !height || !frameRate)
        return E_POINTER;
    return OutOfMemoryAsResult([&] {
        std::lock_guard guard(m_cameraLock);
        if (!m_device)
            return E_FAIL;
        return SdkStep(
            FormatLogCategory(),
            [&]() -> HRESULT {
                GenApi::INodeMap* nodeMap = m_device->GetNodeMap();
                if (!nodeMap)
                    return E_FAIL;
                GenICam::gcstring name;
                HRESULT hr = GetNodeEnumString(nodeMap, "PixelFormat", name);
                if (FAILED(hr))
                    return hr;
                const FormatIndex index = FormatIndexFromName(name);
                int64_t currentWidth = 0;
                int64_t currentHeight = 0;
                if (FAILED(hr = GetNodeInteger(nodeMap, "Width", &currentWidth)) ||
                    FAILED(hr = GetNodeInteger(nodeMap, "Height", &currentHeight)))
                    return hr;
                bool limited = false;
                double rate = 0.0;
                const bool limitApplies =
                    SUCCEEDED(GetNodeBoolean(nodeMap, "AcquisitionFrameRateEnable", &limited)) && limited &&
                    SUCCEEDED(GetNodeFloat(nodeMap, "AcquisitionFrameRateAbs", &rate)) && rate > 0;
                double resulting = 0.0;
                if (!limitApplies && FAILED(hr = GetKeptFrameRate(nodeMap, &rate)))
                    return hr;
                // A limit above what the exposure and readout allow is not the rate that streams.
                if (limitApplies && SUCCEEDED(GetNodeFloat(nodeMap, "ResultingFrameRateAbs", &resulting)) &&
                    resulting > 0 && resulting < rate * (1.0 - 1e-6))
                    rate = resulting;
                if (index == kNone || currentWidth < 1 || currentHeight < 1 || rate <= 0)
                    return E_FAIL;
                *formatIndex = index;
                *width = int32_t(currentWidth);
                *height = int32_t(currentHeight);
                *frameRate = rate;
                LogFormat(LogLevel::Settings, "Current format on %p %hs (%u), (%lldx%lld)@%.0f",
                          static_cast<void*>(m_device.get()), ListedPixelFormatName(index), RowOf(index),
                          static_cast<long long>(currentWidth), static_cast<long long>(currentHeight), rate);
                return S_OK;
            },
            "Failed to read the current format on %p: %hs", static_cast<void*>(m_device.get()));
    });
}

int32_t CQuorinCamera::GetFormatCount() {
    std::lock_guard guard(m_cameraLock);
    return int32_t(m_formats.size());
}

HRESULT CQuorinCamera::GetFormatIndexAt(uint32_t position, FormatIndex* formatIndex) {
    if (!formatIndex)
        return E_POINTER;
    std::lock_guard guard(m_cameraLock);
    if (position >= m_formats.size())
        return E_INVALIDARG;
    *formatIndex = m_formats[position].formatIndex;
    return S_OK;
}

uint32_t CQuorinCamera::GetSizeCount(FormatIndex formatIndex) {
    std::lock_guard guard(m_cameraLock);
    const auto format = std::find_if(m_formats.begin(), m_formats.end(),
                                     [&](const CameraFormat& f) { return f.formatIndex == formatIndex; });
    return format == m_formats.end() ? 0 : format->sizeCount;
}

HRESULT CQuorinCamera::GetSize(FormatIndex formatIndex, uint32_t sizePosition, uint32_t* width, uint32_t* height,
                               double* frameRate) {
    if (!width || !height || !frameRate)
        return E_POINTER;
    std::lock_guard guard(m_cameraLock);
    const auto format = std::find_if(m_formats.begin(), m_formats.end(), [&](const CameraFormat& f) {
        return f.formatIndex == formatIndex && f.sizeCount > sizePosition;
    });
    if (format == m_formats.end())
        return E_INVALIDARG;
    const FormatSize& size = format->sizes[sizePosition];
    *width = uint32_t(size.width);
    *height = uint32_t(size.height);
    *frameRate = size.frameRate;
    return S_OK;
}

#include "pins/formatnegotiator.h"

#include <cstdlib>
#include <mutex>
#include <set>
#include <tuple>

#include "camera/camera.h"
#include "common/log.h"
#include "pins/mediatypevalidation.h"
#include "platform/dshow/mediatypes.h"

CFormatNegotiator::CFormatNegotiator(CQuorinCamera* camera) : m_camera(camera) {}

HRESULT CFormatNegotiator::ReadCurrentFormat(CameraFormatNow& now) {
    return m_camera->GetCurrentFormat(&now.index, &now.width, &now.height, &now.rate);
}

void CFormatNegotiator::WriteBack(const CameraFormatNow& earlier) {
    m_camera->SetCameraFormat(earlier.index, earlier.width, earlier.height, earlier.rate);
}

HRESULT CFormatNegotiator::BuildType(FormatIndex formatIndex, const CameraFormatNow& size, AM_MEDIA_TYPE* mediaType,
                                     bool videoInfo2) const {
    return m_converter.BuildMediaType(formatIndex, static_cast<uint32_t>(size.width),
                                      static_cast<uint32_t>(size.height), size.rate, mediaType,
                                      videoInfo2 ? TRUE : FALSE);
}

int32_t CFormatNegotiator::CountOfferedTypes() {
    std::lock_guard lock(m_lock);
    CameraFormatNow now;
    if (FAILED(ReadCurrentFormat(now)) || now.index == FormatIndex::kNone)
        return 0;
    return 2 * (1 + static_cast<int32_t>(m_converter.GetTargetCount(now.index)));
}

HRESULT CFormatNegotiator::OfferedTypeAt(int32_t position, AM_MEDIA_TYPE* mediaType) {
    std::lock_guard lock(m_lock);
    CameraFormatNow now;
    HRESULT hr = ReadCurrentFormat(now);
    if (FAILED(hr))
        return hr;
    FormatIndex offered = now.index;
    hr = OfferedIndexAt(now.index, position / 2, &offered);
    if (FAILED(hr))
        return hr;
    return BuildType(offered, now, mediaType, position % 2 == 1);
}

HRESULT CFormatNegotiator::OfferedIndexAt(FormatIndex cameraIndex, int32_t k, FormatIndex* index) const {
    const bool preferred = m_preferredIndex != FormatIndex::kNone && m_preferredIndex != cameraIndex &&
                           m_converter.CanConvert(cameraIndex, m_preferredIndex);
    if (!preferred) {
        if (k == 0) {
            *index = cameraIndex;
            return S_OK;
        }
        return m_converter.GetTarget(cameraIndex, k - 1, index);
    }
    // The preferred target moves to the front; the others keep their order.
    if (k <= 1) {
        *index = k == 0 ? m_preferredIndex : cameraIndex;
        return S_OK;
    }
    const HRESULT hr = m_converter.GetTarget(cameraIndex, k - 2, index);
    if (FAILED(hr) || *index < m_preferredIndex)
        return hr;
    return m_converter.GetTarget(cameraIndex, k - 1, index);
}

HRESULT CFormatNegotiator::SetCameraFromMediaType(const AM_MEDIA_TYPE* mediaType, FormatIndex currentIndex,
                                                  double currentRate, bool pixelFormatChangeAllowed) {
    if (!mediaType || !IsDeliverableVideoType(*mediaType))
        return E_INVALIDARG;
    const BITMAPINFOHEADER* header = BitmapHeaderOf(*mediaType);

    const REFERENCE_TIME interval = AvgTimePerFrameOf(*mediaType);
    double rate = interval > 0 ? 1000.0 / (interval / 10000.0) : 0.0;
    const int32_t width = header->biWidth;
    const int32_t height = std::abs(header->biHeight);
    const FormatIndex target = m_converter.IndexFromSubtype(mediaType->subtype);
    if (width <= 0 || height == 0 || target == FormatIndex::kNone)
        return E_INVALIDARG;

    LogFormat(LogLevel::Settings, "GetMediaTypeFormat %u, (%d x %d) @ %.0f", RowOf(target), width, height, rate);
    if (rate <= 0)
        rate = currentRate;

    if (pixelFormatChangeAllowed && !m_captureConnected && !m_previewConnected) {
        const HRESULT hr = m_camera->SetCameraFormat(target, width, height, rate);
        if (SUCCEEDED(hr))
            return S_OK;
        // A converted capability: the camera goes to the format that entry is delivered from.
        FormatIndex source = FormatIndex::kNone;
        if (FindConvertedSource(target, width, height, &source) &&
            SUCCEEDED(m_camera->SetCameraFormat(source, width, height, rate))) {
            return S_OK;
        }
        if (m_converter.CanConvert(currentIndex, target)) {
            return m_camera->SetCameraFormat(currentIndex, width, height, rate);
        }
        return hr;
    }
    if (target != currentIndex && !m_converter.CanConvert(currentIndex, target))
        return E_INVALIDARG;
    return m_camera->SetCameraFormat(currentIndex, width, height, rate);
}

HRESULT CFormatNegotiator::TestMediaType(const AM_MEDIA_TYPE* mediaType, bool pixelFormatChangeAllowed) {
    std::lock_guard lock(m_lock);
    CameraFormatNow now;
    if (FAILED(ReadCurrentFormat(now)) || now.rate <= 0)
        return E_FAIL;
    const HRESULT hr = SetCameraFromMediaType(mediaType, now.index, now.rate, pixelFormatChangeAllowed);
    WriteBack(now);
    return hr;
}

HRESULT CFormatNegotiator::ApplyMediaType(const AM_MEDIA_TYPE* mediaType, bool pixelFormatChangeAllowed) {
    std::lock_guard lock(m_lock);
    CameraFormatNow now;
    if (FAILED(ReadCurrentFormat(now)) || now.rate <= 0)
        return E_FAIL;
    if (mediaType) {
        const HRESULT hr = SetCameraFromMediaType(mediaType, now.index, now.rate, pixelFormatChangeAllowed);
        if (FAILED(hr))
            WriteBack(now);
        return hr;
    }

    if (!pixelFormatChangeAllowed)
        return E_INVALIDARG;
    FormatIndex defaultIndex = FormatIndex::kNone;
    uint32_t defaultWidth = 0, defaultHeight = 0;
    double defaultRate = 0.0;
    HRESULT hr = m_camera->GetFormatIndexAt(0, &defaultIndex);
    if (SUCCEEDED(hr))
        hr = m_camera->GetSize(defaultIndex, 0, &defaultWidth, &defaultHeight, &defaultRate);
    if (FAILED(hr))
        return hr;
    AM_MEDIA_TYPE check = {};
    hr = m_converter.BuildMediaType(defaultIndex, defaultWidth, defaultHeight, defaultRate, &check, FALSE);
    FreeMediaType(check);
    if (FAILED(hr))
        return hr;
    return m_camera->SetCameraFormat(defaultIndex, static_cast<int32_t>(defaultWidth),
                                     static_cast<int32_t>(defaultHeight), defaultRate);
}

std::vector<CFormatNegotiator::Capability> CFormatNegotiator::Capabilities() {
    std::vector<Capability> capabilities;
    const int32_t formats = m_camera->GetFormatCount();
    for (int32_t i = 0; i < formats; ++i) {
        FormatIndex index = FormatIndex::kNone;
        if (FAILED(m_camera->GetFormatIndexAt(static_cast<uint32_t>(i), &index)))
            continue;
        const uint32_t sizes = m_camera->GetSizeCount(index);
        for (uint32_t size = 0; size < sizes; ++size) {
            Capability own = {index, index, 0, 0, 0.0};
            if (SUCCEEDED(m_camera->GetSize(index, size, &own.width, &own.height, &own.rate))) {
                capabilities.push_back(own);
            }
        }
    }

    // The camera's own entries keep their positions; the converted ones follow.
    std::set<std::tuple<FormatIndex, uint32_t, uint32_t>> listed;
    for (const Capability& own : capabilities)
        listed.emplace(own.index, own.width, own.height);
    const size_t ownCount = capabilities.size();
    for (size_t i = 0; i < ownCount; ++i) {
        const Capability own = capabilities[i];
        const uint32_t targets = m_converter.GetTargetCount(own.index);
        for (uint32_t n = 0; n < targets; ++n) {
            FormatIndex target = FormatIndex::kNone;
            if (SUCCEEDED(m_converter.GetTarget(own.index, static_cast<int32_t>(n), &target)) &&
                listed.emplace(target, own.width, own.height).second) {
                capabilities.push_back({target, own.index, own.width, own.height, own.rate});
            }
        }
    }
    return capabilities;
}

bool CFormatNegotiator::FindConvertedSource(FormatIndex index, int32_t width, int32_t height,
                                            FormatIndex* cameraIndex) {
    for (const Capability& capability : Capabilities()) {
        if (capability.index == index && capability.cameraIndex != index &&
            static_cast<int32_t>(capability.width) == width && static_cast<int32_t>(capability.height) == height) {
            *cameraIndex = capability.cameraIndex;
            return true;
        }
    }
    return false;
}

void CFormatNegotiator::RememberFormatChoice(const AM_MEDIA_TYPE* mediaType) {
    std::lock_guard lock(m_lock);
    CameraFormatNow now;
    const FormatIndex chosen = mediaType ? m_converter.IndexFromSubtype(mediaType->subtype) : FormatIndex::kNone;
    const bool converted = chosen != FormatIndex::kNone && SUCCEEDED(ReadCurrentFormat(now)) && now.index != chosen;
    m_preferredIndex = converted ? chosen : FormatIndex::kNone;
}

int32_t CFormatNegotiator::CountCapabilities() {
    std::lock_guard lock(m_lock);
    return static_cast<int32_t>(Capabilities().size());
}

HRESULT CFormatNegotiator::CapabilityTypeAt(int32_t position, AM_MEDIA_TYPE* mediaType) {
    std::lock_guard lock(m_lock);
    const std::vector<Capability> capabilities = Capabilities();
    if (position < 0 || static_cast<size_t>(position) >= capabilities.size())
        return E_INVALIDARG;
    const Capability& capability = capabilities[static_cast<size_t>(position)];
    return m_converter.BuildMediaType(capability.index, capability.width, capability.height, capability.rate, mediaType,
                                      FALSE);
}

HRESULT CFormatNegotiator::CurrentFormatType(AM_MEDIA_TYPE* mediaType) {
    std::lock_guard lock(m_lock);
    CameraFormatNow now;
    if (FAILED(ReadCurrentFormat(now)))
        return E_FAIL;
    return BuildType(now.index, now, mediaType, false);
}

void CFormatNegotiator::SetConnected(OutputPinKind pin, bool connected) {
    std::lock_guard lock(m_lock);
    (pin == OutputPinKind::Capture ? m_captureConnected : m_previewConnected) = connected;
}

bool CFormatNegotiator::IsAnyPinConnected() {
    std::lock_guard lock(m_lock);
    return m_captureConnected || m_previewConnected;
}

#include "pins/formatnegotiator.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include "camera/camera.h"
#include "common/log.h"
#include "pins/mediatypevalidation.h"
#include "platform/dshow/mediatype.h"
#include "platform/dshow/mediatypes.h"

namespace {

using enum FormatIndex;

// What a host that decodes only common layouts gets from a camera format it cannot decode (raw
// Bayer, grey above 8 bits, packed and R-first layouts): grey from grey, RGB24 from colour; kNone
// for the formats hosts decode themselves.
FormatIndex DecodableConversion(FormatIndex cameraIndex) {
    if (cameraIndex < kBybg || cameraIndex == kNone)
        return kNone;
    return cameraIndex >= kY16 && cameraIndex <= kY12g ? kY800 : kRgb24;
}

// A second name of a layout (UYNV, Y422, IYUV, GREY ...): listed after every registered one of the
// same size, so that a host that reads an alias its own way meets the registered name first.
bool IsAlias(FormatIndex index) {
    return Descriptor(index).group != index;
}

// The biWidth of a media type carrying `index` from a camera row of `width` pixels.
uint32_t TypeWidth(FormatIndex index, int64_t width) {
    return RoundWidth(Descriptor(index), static_cast<uint32_t>(width));
}

// Whether one rate is higher than another beyond what rounding of the same timing gives.
bool Faster(double rate, double than) {
    return rate > than * (1.0 + 1e-9);
}

}  // namespace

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
    // The subtype SetFormat chose, or else the decodable conversion of a format hosts cannot
    // decode, comes first; the camera's own format follows it and the other targets keep their
    // order. A chosen raw format stays first.
    FormatIndex front = DecodableConversion(cameraIndex);
    if (m_preferredIndex == cameraIndex)
        front = kNone;
    else if (m_preferredIndex != kNone && m_converter.CanConvert(cameraIndex, m_preferredIndex))
        front = m_preferredIndex;
    if (front == kNone) {
        if (k == 0) {
            *index = cameraIndex;
            return S_OK;
        }
        return m_converter.GetTarget(cameraIndex, k - 1, index);
    }
    if (k <= 1) {
        *index = k == 0 ? front : cameraIndex;
        return S_OK;
    }
    const HRESULT hr = m_converter.GetTarget(cameraIndex, k - 2, index);
    if (FAILED(hr) || *index < front)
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
        // The capability the type names: the camera goes to the format it is delivered from.
        if (const std::optional<CameraSource> source = SourceOf(target, width, height))
            return m_camera->SetCameraFormat(source->index, source->width, height, rate);
        const HRESULT hr = m_camera->SetCameraFormat(target, width, height, rate);
        if (SUCCEEDED(hr) || !m_converter.CanConvert(currentIndex, target))
            return hr;
    } else if (target != currentIndex && !m_converter.CanConvert(currentIndex, target)) {
        return E_INVALIDARG;
    }
    return m_camera->SetCameraFormat(currentIndex, CameraWidth(currentIndex, target, width, height), height, rate);
}

int32_t CFormatNegotiator::CameraWidth(FormatIndex cameraIndex, FormatIndex target, int32_t width, int32_t height) {
    SizeGrid grid;
    if (FAILED(m_camera->GetSizeGrid(cameraIndex, &grid)))
        return width;
    return CameraWidthOn(grid, target, width, height);
}

int32_t CFormatNegotiator::CameraWidthOn(const SizeGrid& grid, FormatIndex target, int32_t width, int32_t height) {
    // Built types round the camera's width up to the row alignment of their subtype: the camera
    // width is the largest on the grid that gives this one.
    for (int32_t candidate = width; candidate > 0 && TypeWidth(target, candidate) == uint32_t(width); --candidate) {
        if (grid.Holds(candidate, height))
            return candidate;
    }
    return width;
}

std::optional<CFormatNegotiator::CameraSource> CFormatNegotiator::SourceOf(FormatIndex target, int32_t width,
                                                                           int32_t height) {
    for (const Capability& capability : Capabilities()) {
        if (capability.index != target)
            continue;
        const int32_t cameraWidth = CameraWidthOn(capability.grid, target, width, height);
        const bool matches = capability.spansGrid
                                 ? capability.grid.Holds(cameraWidth, height)
                                 : int64_t(capability.width) == cameraWidth && int64_t(capability.height) == height;
        if (matches)
            return CameraSource{capability.cameraIndex, cameraWidth};
    }
    return std::nullopt;
}

bool CFormatNegotiator::NamesCapability(const AM_MEDIA_TYPE* mediaType) {
    std::lock_guard lock(m_lock);
    if (!mediaType || !IsDeliverableVideoType(*mediaType))
        return false;
    const BITMAPINFOHEADER* header = BitmapHeaderOf(*mediaType);
    return SourceOf(m_converter.IndexFromSubtype(mediaType->subtype), header->biWidth, std::abs(header->biHeight))
        .has_value();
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
    CMediaType check;
    hr = m_converter.BuildMediaType(defaultIndex, defaultWidth, defaultHeight, defaultRate, &check, FALSE);
    if (FAILED(hr))
        return hr;
    return m_camera->SetCameraFormat(defaultIndex, static_cast<int32_t>(defaultWidth),
                                     static_cast<int32_t>(defaultHeight), defaultRate);
}

std::vector<CFormatNegotiator::Capability> CFormatNegotiator::Capabilities() {
    // The camera's own (format, size) pairs in catalogue order, each with its grid.
    std::vector<Capability> own;
    std::vector<Capability> ranges;
    const int32_t formats = m_camera->GetFormatCount();
    for (int32_t i = 0; i < formats; ++i) {
        FormatIndex index = kNone;
        SizeGrid grid;
        if (FAILED(m_camera->GetFormatIndexAt(static_cast<uint32_t>(i), &index)) ||
            FAILED(m_camera->GetSizeGrid(index, &grid)))
            continue;
        const size_t first = own.size();
        const uint32_t sizes = m_camera->GetSizeCount(index);
        for (uint32_t size = 0; size < sizes; ++size) {
            Capability entry = {index, index, 0, 0, 0.0, grid, false};
            if (SUCCEEDED(m_camera->GetSize(index, size, &entry.width, &entry.height, &entry.rate)))
                own.push_back(entry);
        }
        if (own.size() > first) {
            // One entry spans the grid, at the rate of the largest size: a rate every size keeps.
            Capability range = own[first];
            range.spansGrid = true;
            if (const FormatIndex decodable = DecodableConversion(index); decodable != kNone)
                ranges.push_back({decodable, index, range.width, range.height, range.rate, grid, true});
            ranges.push_back(range);
        }
    }

    // Every (subtype, size) pair comes from the camera format that gives it the highest rate; on a
    // tie from the format that is the subtype itself, else the earlier one.
    using Key = std::tuple<FormatIndex, uint32_t, uint32_t>;
    std::map<Key, Capability> fastest;
    const auto offer = [&](const Capability& candidate) {
        const auto [entry, added] =
            fastest.try_emplace({candidate.index, candidate.width, candidate.height}, candidate);
        Capability& best = entry->second;
        if (!added && (Faster(candidate.rate, best.rate) ||
                       (!Faster(best.rate, candidate.rate) && candidate.cameraIndex == candidate.index &&
                        best.cameraIndex != best.index)))
            best = candidate;
    };
    for (const Capability& entry : own) {
        offer(entry);
        const uint32_t targets = m_converter.GetTargetCount(entry.index);
        for (uint32_t n = 0; n < targets; ++n) {
            Capability converted = entry;
            if (SUCCEEDED(m_converter.GetTarget(entry.index, static_cast<int32_t>(n), &converted.index)))
                offer(converted);
        }
    }

    std::vector<Capability> capabilities;
    std::set<std::tuple<FormatIndex, uint32_t, uint32_t, bool>> listed;
    const auto list = [&](FormatIndex index, uint32_t width, uint32_t height) {
        const auto found = fastest.find({index, width, height});
        if (found != fastest.end() && listed.emplace(index, width, height, false).second)
            capabilities.push_back(found->second);
    };
    // A first format hosts cannot decode is preceded by its decodable conversion: hosts that
    // take capability 0 get a picture.
    if (!own.empty())
        list(DecodableConversion(own.front().index), own.front().width, own.front().height);
    for (const Capability& entry : own)
        list(entry.index, entry.width, entry.height);
    // Then per size, in the order the camera's entries name them, the registered subtypes before
    // their aliases.
    std::set<std::pair<uint32_t, uint32_t>> sizesDone;
    for (const Capability& entry : own) {
        if (!sizesDone.emplace(entry.width, entry.height).second)
            continue;
        for (const bool aliases : {false, true}) {
            for (const FormatIndex index : kEveryFormat) {
                if (IsAlias(index) == aliases)
                    list(index, entry.width, entry.height);
            }
        }
    }
    for (const Capability& range : ranges) {
        if (listed.emplace(range.index, 0, 0, true).second)
            capabilities.push_back(range);
    }
    return capabilities;
}

void CFormatNegotiator::RememberFormatChoice(const AM_MEDIA_TYPE* mediaType) {
    std::lock_guard lock(m_lock);
    m_preferredIndex = mediaType ? m_converter.IndexFromSubtype(mediaType->subtype) : kNone;
}

int32_t CFormatNegotiator::CountCapabilities() {
    std::lock_guard lock(m_lock);
    return static_cast<int32_t>(Capabilities().size());
}

HRESULT CFormatNegotiator::CapabilityTypeAt(int32_t position, AM_MEDIA_TYPE* mediaType, SizeGrid* sizes) {
    std::lock_guard lock(m_lock);
    const std::vector<Capability> capabilities = Capabilities();
    if (position < 0 || static_cast<size_t>(position) >= capabilities.size())
        return E_INVALIDARG;
    const Capability& capability = capabilities[static_cast<size_t>(position)];
    const HRESULT hr = m_converter.BuildMediaType(capability.index, capability.width, capability.height,
                                                  capability.rate, mediaType, FALSE);
    if (SUCCEEDED(hr) && sizes) {
        const BITMAPINFOHEADER* header = BitmapHeaderOf(*mediaType);
        if (capability.spansGrid) {
            *sizes = capability.grid;
            sizes->minWidth = TypeWidth(capability.index, sizes->minWidth);
            sizes->maxWidth = header->biWidth;
        } else {
            *sizes = {header->biWidth,  header->biHeight, header->biWidth,
                      header->biHeight, header->biWidth,  header->biHeight};
        }
    }
    return hr;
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

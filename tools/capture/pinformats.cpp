#include "tools/capture/pinformats.h"

#include <wrl/client.h>

#include "platform/dshow/mediatypes.h"
#include "tools/capture/errortext.h"

using Microsoft::WRL::ComPtr;

namespace {

// Takes over a media type handed out by the system, freeing the record itself.
CMediaType Adopt(AM_MEDIA_TYPE* handedOut) {
    CMediaType type;
    const HRESULT hr = type.Set(*handedOut);
    DeleteMediaType(handedOut);
    ThrowIfFailed(hr, L"a media type cannot be copied");
    return type;
}

}  // namespace

std::vector<CMediaType> OfferedMediaTypes(IPin* pin) {
    std::vector<CMediaType> types;
    ComPtr<IEnumMediaTypes> enumerator;
    if (FAILED(pin->EnumMediaTypes(&enumerator)) || !enumerator)
        return types;
    AM_MEDIA_TYPE* next = nullptr;
    while (enumerator->Next(1, &next, nullptr) == S_OK && next) {
        types.push_back(Adopt(next));
        next = nullptr;
    }
    return types;
}

std::vector<StreamCapability> StreamCapabilities(IAMStreamConfig* config) {
    std::vector<StreamCapability> capabilities;
    int count = 0;
    int size = 0;
    if (FAILED(config->GetNumberOfCapabilities(&count, &size)) || size != sizeof(VIDEO_STREAM_CONFIG_CAPS)) {
        return capabilities;
    }
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* type = nullptr;
        VIDEO_STREAM_CONFIG_CAPS caps = {};
        if (FAILED(config->GetStreamCaps(i, &type, reinterpret_cast<BYTE*>(&caps))) || !type)
            continue;
        capabilities.push_back({Adopt(type), caps, i});
    }
    return capabilities;
}

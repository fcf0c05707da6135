#include "tools/capture/capabilityorigin.h"

#include <optional>

#include "platform/dshow/mediatypes.h"

namespace {

std::optional<GUID> CurrentSubtype(IAMStreamConfig* config) {
    AM_MEDIA_TYPE* current = nullptr;
    if (FAILED(config->GetFormat(&current)) || !current)
        return std::nullopt;
    const GUID subtype = current->subtype;
    DeleteMediaType(current);
    return subtype;
}

}  // namespace

std::vector<bool> ConvertedCapabilities(IAMStreamConfig* config, const std::vector<StreamCapability>& capabilities) {
    std::vector<bool> converted(capabilities.size(), false);
    AM_MEDIA_TYPE* saved = nullptr;
    if (FAILED(config->GetFormat(&saved)) || !saved)
        return converted;

    // A device may deliver one subtype from different formats at different sizes (whichever is
    // fastest there): each entry is chosen once.
    for (size_t i = 0; i < capabilities.size(); ++i) {
        CMediaType type = capabilities[i].mediaType;
        if (config->SetFormat(&type) == S_OK) {
            const std::optional<GUID> standsOn = CurrentSubtype(config);
            converted[i] = standsOn && *standsOn != type.subtype;
        }
    }
    config->SetFormat(saved);
    DeleteMediaType(saved);
    return converted;
}

#include "tools/capture/capabilityorigin.h"

#include <algorithm>
#include <optional>
#include <utility>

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

    std::vector<std::pair<GUID, bool>> known;  // subtype, converted
    for (size_t i = 0; i < capabilities.size(); ++i) {
        CMediaType type = capabilities[i].mediaType;
        auto found =
            std::find_if(known.begin(), known.end(), [&](const auto& entry) { return entry.first == type.subtype; });
        if (found == known.end()) {
            bool isConverted = false;
            if (config->SetFormat(&type) == S_OK) {
                const std::optional<GUID> standsOn = CurrentSubtype(config);
                isConverted = standsOn && *standsOn != type.subtype;
            }
            found = known.insert(known.end(), {type.subtype, isConverted});
        }
        converted[i] = found->second;
    }
    config->SetFormat(saved);
    DeleteMediaType(saved);
    return converted;
}

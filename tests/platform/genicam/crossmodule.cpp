#include "tests/platform/genicam/crossmodule.h"

namespace crossmodule {

std::string describeWrite(GenApi::IInteger& node, int64_t value) {
    try {
        node.SetValue(value);
        return "accepted";
    } catch (const GenICam::OutOfRangeException& e) {
        return std::string("OutOfRange: ") + e.GetDescription();
    } catch (const GenICam::AccessException& e) {
        return std::string("Access: ") + e.GetDescription();
    } catch (const GenICam::GenericException& e) {
        return std::string("Generic: ") + e.GetDescription();
    }
}

std::function<void(int64_t)> refusingHook(const std::string& description) {
    return [description](int64_t) { throw GenICam::AccessException(description.c_str(), __FILE__, __LINE__); };
}

}  // namespace crossmodule

// A second DLL for the tests, so that exceptions are seen crossing from one DLL into another.
#pragma once

#include <functional>
#include <string>

#include "platform/genicam/genapi.h"

#if defined(GENICAM_CROSSMODULE_BUILD)
#define CROSSMODULE_API __declspec(dllexport)
#else
#define CROSSMODULE_API __declspec(dllimport)
#endif

namespace crossmodule {

// Writes the value and tells how GenApi answered: "accepted", or the kind caught followed by the
// description, e.g. "OutOfRange: ...", "Access: ...", "Generic: ...".
CROSSMODULE_API std::string describeWrite(GenApi::IInteger& node, int64_t value);

// A write hook whose code lives in this DLL and throws AccessException with the description.
CROSSMODULE_API std::function<void(int64_t)> refusingHook(const std::string& description);

}  // namespace crossmodule

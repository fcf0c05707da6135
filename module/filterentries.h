// The module's four filter entries: one filter class under four registered names.
#pragma once

#include <span>

#include "platform/dshow/setup.h"

// In the order of the factory-template table; each describes the Capture pin only.
std::span<const AMOVIESETUP_FILTER> FilterEntries();

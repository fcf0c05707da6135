// What the view shows of a node: its value and the limits of what it takes. Each may throw the
// node's GenICam exception; the caller holds the device lock.
#pragma once

#include <string>

#include "platform/genicam/genapi.h"

// A feature whose value cannot be read shows none; floats with four decimals at most, booleans
// as True or False.
std::string ValueText(GenApi::INode* node);
// "Width: 640", "ExposureTimeAbs: 20000 us", "AcquisitionStart".
std::string ItemText(GenApi::INode* node);
// "16 to 1920, step 2", "10 to 1000000 us"; empty for kinds without a range.
std::string RangeText(GenApi::INode* node);
// Wide text of the thread's ANSI code page, as the node map's strings are.
std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);

#include "platform/configtree/nodetext.h"

#include <windows.h>

#include <cstdio>

namespace {

using namespace GenApi;

std::string UnitOf(INode* node) {
    if (CIntegerPtr integer = node; integer.IsValid())
        return integer->GetUnit().str();
    if (CFloatPtr real = node; real.IsValid())
        return real->GetUnit().str();
    return {};
}

// Four decimals at most, without trailing zeros: 54.2535, 3906.25, 10000.
std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    std::string number = text;
    if (number.find('.') != std::string::npos) {
        number.erase(number.find_last_not_of('0') + 1);
        if (number.back() == '.')
            number.pop_back();
    }
    return number == "-0" ? "0" : number;
}

}  // namespace

std::string ValueText(INode* node) {
    const EInterfaceType kind = node->GetPrincipalInterfaceType();
    if (kind == intfICategory || kind == intfICommand || !IsReadable(node))
        return {};
    if (kind == intfIFloat)
        return Number(CFloatPtr(node)->GetValue());
    if (kind == intfIBoolean)
        return CBooleanPtr(node)->GetValue() ? "True" : "False";
    return CValuePtr(node)->ToString().str();
}

std::string ItemText(INode* node) {
    std::string text = node->GetDisplayName().str();
    const std::string value = ValueText(node);
    if (value.empty())
        return text;
    text += ": " + value;
    if (const std::string unit = UnitOf(node); !unit.empty())
        text += " " + unit;
    return text;
}

std::string RangeText(INode* node) {
    std::string range;
    if (CIntegerPtr integer = node; integer.IsValid()) {
        range = std::to_string(integer->GetMin()) + " to " + std::to_string(integer->GetMax());
        if (integer->GetInc() != 1)
            range += ", step " + std::to_string(integer->GetInc());
    } else if (CFloatPtr real = node; real.IsValid()) {
        range = Number(real->GetMin()) + " to " + Number(real->GetMax());
    } else {
        return {};
    }
    if (const std::string unit = UnitOf(node); !unit.empty())
        range += " " + unit;
    return range;
}

std::wstring Widen(const std::string& text) {
    if (text.empty())
        return {};
    const int count = MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(count), L'\0');
    MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), int(text.size()), wide.data(), count);
    return wide;
}

std::string Narrow(const std::wstring& text) {
    if (text.empty())
        return {};
    const int count =
        WideCharToMultiByte(CP_THREAD_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(size_t(count), '\0');
    WideCharToMultiByte(CP_THREAD_ACP, 0, text.data(), int(text.size()), narrow.data(), count, nullptr, nullptr);
    return narrow;
}

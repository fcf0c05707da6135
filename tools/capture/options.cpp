/*
 * Turns the command line into CaptureOptions, or throws UsageError with a message that names the
 * problem. ParseOptions walks through the arguments once, splitting "--name=value" or taking the
 * next argument as the value, and small parsers check each value on its own. Rules that involve
 * several options are mostly checked after the loop, so the order of the options does not matter
 * for them. The kind of output is decided last, from --null or the file name's ending.
 */
#include "tools/capture/options.h"

#include <cerrno>
#include <cmath>
#include <cwchar>
#include <cwctype>

#include "tools/capture/pixelformatnames.h"
#include "tools/capture/subtypenames.h"

// ParseOptions does not read this text, so an option that is added or changed there has to be
// changed here too.
const wchar_t kUsageText[] =
    L"usage: quorin-capture [options]\n"
    L"  --list               list the video capture devices and the cameras behind them\n"
    L"  --formats            list the formats of the device (with --device, --camera)\n"
    L"  --controls           list the device's exposure and video controls and the frame rates\n"
    L"                       of its format (with --device, --camera, --subtype, --size, --fps)\n"
    L"  --device D           the device: its position in --list or its name (default: the first)\n"
    L"  --camera C           the camera behind the device: position, identifier or name\n"
    L"  --subtype S          media subtype: RGB24, RGB32, YUY2, UYVY, I420, Y800, BYRG ...\n"
    L"  --pixel-format P     the subtype by FFmpeg's name: bgr24, bgr0, yuyv422, uyvy422,\n"
    L"                       yuv420p, gray\n"
    L"  --size WxH           frame size, e.g. 640x400\n"
    L"  --fps F              frame rate in frames per second\n"
    L"  --output FILE        FILE.avi: one AVI file (default capture.avi);\n"
    L"                       FILE.png: numbered PNG files FILE-000000.png, FILE-000001.png ...\n"
    L"  --null               capture to the null renderer (nothing is written)\n"
    L"  --frames N           stop after N frames\n"
    L"  --seconds S          stop after S seconds\n"
    L"  --exposure E         exposure before capturing, in log2 seconds (-6: 1/64 s)\n"
    L"  --gain G             gain before capturing, in the device's units (see --controls)\n"
    L"                       without --frames or --seconds the capture runs until Ctrl+C\n"
    L"  --trigger software   capture in trigger mode, one software trigger per interval\n"
    L"  --trigger-every MS   the interval between software triggers in milliseconds\n"
    L"  --save-state FILE    save the device's state (its camera choice) to FILE\n"
    L"  --load-state FILE    capture from the device saved in FILE, in its saved state\n"
    L"  --setup              show the device's property pages first, then capture\n"
    L"  --version            the release this host belongs to\n"
    L"  --help               this text\n";

namespace {

bool EndsWithIgnoringCase(const std::wstring& text, const std::wstring& suffix) {
    // Without this test the subtraction below would wrap around for a text shorter than the
    // suffix. For "A.PNG" and ".png" the comparison starts at index 5 - 4 = 1.
    if (text.size() < suffix.size())
        return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        if (std::towlower(text[text.size() - suffix.size() + i]) != std::towlower(suffix[i])) {
            return false;
        }
    }
    return true;
}

uint64_t ParseCount(const std::wstring& option, const std::wstring& value) {
    wchar_t* end = nullptr;
    // wcstoull sets errno on overflow but does not clear it on success, so an older ERANGE would
    // be taken for a failure of this value.
    errno = 0;
    const unsigned long long count = std::wcstoull(value.c_str(), &end, 10);
    // wcstoull accepts a minus sign and wraps the value, so "-1" would become the largest count;
    // hence the look at the first character. Trailing text as in "10x" leaves end short of the
    // terminator.
    if (value.empty() || value[0] == L'-' || *end || errno == ERANGE || count == 0) {
        throw UsageError(option + L" needs a whole number above 0, not \"" + value + L"\"");
    }
    return count;
}

double ParsePositive(const std::wstring& option, const std::wstring& value) {
    wchar_t* end = nullptr;
    const double number = std::wcstod(value.c_str(), &end);
    // wcstod also reads "inf" and "nan" and returns infinity on overflow; isfinite refuses them
    // all. Fractions such as 29.97 are accepted.
    if (value.empty() || *end || !std::isfinite(number) || number <= 0) {
        throw UsageError(option + L" needs a number above 0, not \"" + value + L"\"");
    }
    return number;
}

// Zero and negative numbers are allowed, since an exposure in log2 seconds is usually below zero.
LONG ParseInteger(const std::wstring& option, const std::wstring& value) {
    wchar_t* end = nullptr;
    errno = 0;
    const long number = std::wcstol(value.c_str(), &end, 10);
    if (value.empty() || *end || errno == ERANGE) {
        throw UsageError(option + L" needs a whole number, not \"" + value + L"\"");
    }
    return number;
}

std::wstring NonEmpty(const std::wstring& option, const std::wstring& value) {
    // An empty path in the options means that none was given, so "--save-state=" would otherwise
    // be ignored without a word.
    if (value.empty())
        throw UsageError(option + L" needs a file name");
    return value;
}

FrameSize ParseSize(const std::wstring& value) {
    FrameSize size;
    wchar_t separator = 0;
    wchar_t rest = 0;
    // The fourth conversion is there to catch trailing text: "640x400" yields 3, "640x400p" yields
    // 4 and "640x" only 2. The separator is read as any character and checked afterwards.
    if (swscanf(value.c_str(), L"%ld%lc%ld%lc", &size.width, &separator, &size.height, &rest) != 3 ||
        (separator != L'x' && separator != L'X') || size.width <= 0 || size.height <= 0) {
        throw UsageError(L"--size needs WIDTHxHEIGHT, e.g. 640x400, not \"" + value + L"\"");
    }
    return size;
}

}  // namespace

CaptureOptions ParseOptions(const std::vector<std::wstring>& arguments) {
    CaptureOptions options;
    // These flags record what the command line said where the options alone do not show it. For
    // example, --subtype and --pixel-format both end up in options.subtype, and only
    // pixelFormatGiven tells them apart.
    bool outputGiven = false;
    bool nullGiven = false;
    bool pixelFormatGiven = false;
    bool softwareTrigger = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::wstring option = arguments[i];
        std::optional<std::wstring> inlineValue;
        // Splits at the first equals sign only, so "--output=a=b.avi" gives the value "a=b.avi".
        // Arguments that do not start with two dashes are left whole.
        if (const size_t equals = option.find(L'='); option.rfind(L"--", 0) == 0 && equals != std::wstring::npos) {
            inlineValue = option.substr(equals + 1);
            option.resize(equals);
        }
        // Moves i past the argument it takes, so a branch must call it no more than once. The next
        // argument is taken even when it starts with a dash, which is what lets "--exposure -6"
        // work.
        auto value = [&]() -> std::wstring {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= arguments.size())
                throw UsageError(option + L" needs a value");
            return arguments[++i];
        };
        // Refuses a value attached to an option that has none, as in "--list=x"; without the call
        // it would be dropped silently.
        auto flag = [&] {
            if (inlineValue)
                throw UsageError(option + L" takes no value");
        };

        if (option == L"--help" || option == L"-h" || option == L"/?") {
            flag();
            // Parsing goes on after a command, so the last command given wins, and a mistake later
            // in the line is reported even after --help.
            options.command = Command::Help;
        } else if (option == L"--version") {
            flag();
            options.command = Command::Version;
        } else if (option == L"--list") {
            flag();
            options.command = Command::ListDevices;
        } else if (option == L"--formats") {
            flag();
            options.command = Command::ListFormats;
        } else if (option == L"--controls") {
            flag();
            options.command = Command::ListControls;
        } else if (option == L"--exposure") {
            options.exposure = ParseInteger(option, value());
        } else if (option == L"--gain") {
            options.gain = ParseInteger(option, value());
        } else if (option == L"--setup") {
            flag();
            options.setup = true;
        } else if (option == L"--device") {
            options.device = value();
        } else if (option == L"--camera") {
            options.camera = value();
        } else if (option == L"--subtype") {
            const std::wstring name = value();
            // Repeating --subtype is allowed and the last one counts; only a mix with
            // --pixel-format is refused, in either order.
            if (pixelFormatGiven)
                throw UsageError(L"--pixel-format and --subtype exclude each other");
            options.subtype = SubtypeFromName(name);
            if (!options.subtype) {
                throw UsageError(
                    L"--subtype needs a subtype name such as RGB24 or a four-character code "
                    L"such as YUY2, not \"" +
                    name + L"\"");
            }
        } else if (option == L"--pixel-format") {
            const std::wstring name = value();
            // A subtype that is set while pixelFormatGiven is still false can only have come from
            // --subtype.
            if (options.subtype && !pixelFormatGiven) {
                throw UsageError(L"--pixel-format and --subtype exclude each other");
            }
            options.subtype = SubtypeFromPixelFormatName(name);
            if (!options.subtype) {
                throw UsageError(L"--pixel-format needs one of " + PixelFormatNames() + L", not \"" + name + L"\"");
            }
            pixelFormatGiven = true;
        } else if (option == L"--size") {
            options.size = ParseSize(value());
        } else if (option == L"--fps") {
            options.frameRate = ParsePositive(option, value());
        } else if (option == L"--output") {
            options.outputPath = value();
            outputGiven = true;
        } else if (option == L"--null") {
            flag();
            nullGiven = true;
        } else if (option == L"--frames") {
            options.frameLimit = ParseCount(option, value());
        } else if (option == L"--seconds") {
            options.secondsLimit = ParsePositive(option, value());
        } else if (option == L"--trigger") {
            const std::wstring source = value();
            // The comparison is exact, so "Software" is refused.
            if (source != L"software") {
                throw UsageError(L"--trigger takes \"software\", not \"" + source + L"\"");
            }
            softwareTrigger = true;
        } else if (option == L"--trigger-every") {
            options.triggerIntervalMs = ParsePositive(option, value());
        } else if (option == L"--save-state") {
            options.saveStatePath = NonEmpty(option, value());
        } else if (option == L"--load-state") {
            options.loadStatePath = NonEmpty(option, value());
        } else {
            // No value was taken on this path, so i still points at the option, and the message
            // quotes the argument whole, including any "=value" part.
            throw UsageError(L"unknown option \"" + arguments[i] + L"\"");
        }
    }

    if (nullGiven && outputGiven)
        throw UsageError(L"--null and --output exclude each other");
    // True when exactly one of the two was given; both or neither is fine.
    if (softwareTrigger != options.triggerIntervalMs.has_value()) {
        throw UsageError(L"--trigger software and --trigger-every MS go together");
    }
    if (!options.loadStatePath.empty() && !options.device.empty()) {
        throw UsageError(L"--load-state and --device exclude each other: the file names the device");
    }
    // Help and version are exempt, so these options do not get in their way. The other checks here
    // apply to every command.
    if (options.command != Command::Capture && options.command != Command::Help &&
        options.command != Command::Version &&
        (softwareTrigger || !options.saveStatePath.empty() || !options.loadStatePath.empty())) {
        throw UsageError(L"--trigger, --save-state and --load-state go with a capture");
    }
    // Tested first, because the path is then cleared and its ending no longer matters.
    if (nullGiven) {
        options.output = OutputKind::Null;
        options.outputPath.clear();
    } else if (EndsWithIgnoringCase(options.outputPath, L".png")) {
        options.output = OutputKind::Png;
    } else if (!EndsWithIgnoringCase(options.outputPath, L".avi")) {
        // An .avi name passes both tests and leaves options.output at its initial value.
        throw UsageError(L"--output needs a file name ending in .avi or .png, not \"" + options.outputPath + L"\"");
    }
    return options;
}

// An empty result means that the text is not a position, which lets a caller try it as a name
// instead. Signs, spaces and other characters are not accepted, while leading zeros are: "007" is
// 7.
std::optional<size_t> ParseListPosition(const std::wstring& text) {
    // Nine digits give at most 999999999, which fits a 32-bit size_t; ten digits could overflow
    // it.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    size_t position = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        // Shifts the digits read so far and adds the next one: "12" goes from 1 to 1 * 10 + 2 =
        // 12.
        position = position * 10 + (c - L'0');
    }
    return position;
}

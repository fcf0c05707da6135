// Persistence records a host's graph file may hold, loaded into one filter over and over: the
// open camera's own record, another camera's, an unreachable camera's, truncated and overlong
// ones, random headers and bodies, and streams that fail to read. After every Load the filter
// answers with a camera open: the one it had, or the reachable camera the record names.
#include <windows.h>
#include <objidl.h>
#include <vfwmsgs.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <utility>

#include "platform/velto/veltotest.h"
#include "quorin.h"
#include "tests/module/emulatedcameras.h"
#include "tests/stress/scenario.h"
#include "tests/stress/streamrig.h"
#include "tests/support/savedrecord.h"
#include "tests/support/streamstub.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr HRESULT kReadFault = STG_E_READFAULT;
// How often the open camera is shown to stream.
constexpr int kStreamEvery = 2000;

const EmulatedCamera kFirst("QC-FIRST", {"Mono8"});
const EmulatedCamera kSecond("QC-SECOND", {"Mono8"});
// Listed, but another program holds it: it cannot be opened.
const EmulatedCamera kHeld("QC-HELD", {"Mono8"});
const std::string kUnlisted = "QuorinGigE#QC-GONE#1";

// A host's stream over fixed bytes. A read that reaches `failAt` fails; a short read gives
// S_FALSE when `shortReadFalse` (the interface allows either) and S_OK otherwise (as memory
// streams give it).
class BytesStream : public StreamStub {
public:
    static ComPtr<IStream> Create(std::string bytes, size_t failAt, bool shortReadFalse) {
        return ComPtr<IStream>(new BytesStream(std::move(bytes), failAt, shortReadFalse));
    }
    virtual ~BytesStream() = default;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (iid != IID_IUnknown && iid != IID_ISequentialStream && iid != IID_IStream) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_references; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    STDMETHODIMP Read(void* buffer, ULONG size, ULONG* read) override {
        ULONG count = 0;
        const HRESULT hr = ReadBytes(buffer, size, &count);
        if (read)
            *read = count;
        return hr;
    }
    STDMETHODIMP Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }

private:
    HRESULT ReadBytes(void* buffer, ULONG size, ULONG* count) {
        if (!buffer)
            return STG_E_INVALIDPOINTER;
        if (size > 0 && m_position + size > m_failAt)
            return kReadFault;
        const size_t wanted = std::min<size_t>(size, m_bytes.size() - m_position);
        memcpy(buffer, m_bytes.data() + m_position, wanted);
        m_position += wanted;
        *count = ULONG(wanted);
        return wanted < size && m_shortReadFalse ? S_FALSE : S_OK;
    }

    BytesStream(std::string bytes, size_t failAt, bool shortReadFalse)
        : m_bytes(std::move(bytes)), m_failAt(failAt), m_shortReadFalse(shortReadFalse) {}

    ULONG m_references = 0;  // the first holder counts the first reference
    const std::string m_bytes;
    const size_t m_failAt;
    const bool m_shortReadFalse;
    size_t m_position = 0;
};

enum Kind {
    kOwnRecord,
    kOtherRecord,
    kUnlistedRecord,
    kHeldRecord,
    kTruncatedRecord,
    kOverlongRecord,
    kRandomBody,
    kBodyWithoutZero,
    kRandomHeader,
    kEmptyStream,
    kFailingRead,
};
constexpr int kKinds = kFailingRead + 1;

// One record to load, and what the filter must give and have open after it.
struct Case {
    const char* what;
    std::string bytes;
    size_t failAt = std::string::npos;
    HRESULT result = S_OK;
    bool randomHeader = false;  // the result may also be VFW_E_INVALID_FILE_FORMAT
    std::string openAfter;
    // Only a camera that cannot be opened costs the open one a close and reopen.
    bool reopens = false;
};

std::string RandomBytes(std::mt19937& random, size_t length, bool withZero = true) {
    std::string bytes(length, '\0');
    for (char& byte : bytes)
        byte = char(withZero ? random() : 1 + random() % 255);
    return bytes;
}

// Version headers of characters a header is made of, and others: digits, "-", terminators, a
// letter, the highest UTF-16 unit and random ones.
std::string RandomHeader(std::mt19937& random) {
    static const wchar_t kAlphabet[] = L"-0123456789 \t\n\rx\xFFFF";
    std::string header;
    const size_t length = random() % 30;
    for (size_t i = 0; i < length; ++i) {
        // The alphabet's closing 0 is one of its characters; two picks in the range are random units.
        const unsigned pick = random() % (std::size(kAlphabet) + 2);
        const wchar_t c = pick < std::size(kAlphabet) ? kAlphabet[pick] : wchar_t(random());
        header += {char(c & 0xFF), char(c >> 8)};
    }
    return header;
}

Case MakeCase(Kind kind, std::mt19937& random, const std::string& open, const std::string& other) {
    Case c;
    c.openAfter = open;
    switch (kind) {
        case kOwnRecord:
            c.what = "the open camera's record";
            c.bytes = Record(open);
            break;
        case kOtherRecord:
            c.what = "another camera's record";
            c.bytes = Record(other);
            c.openAfter = other;
            break;
        case kUnlistedRecord:
            c.what = "an unlisted camera's record";
            c.bytes = Record(kUnlisted);
            break;
        case kHeldRecord:
            c.what = "a held camera's record";
            c.bytes = Record(kHeld.FullName());
            c.reopens = true;
            break;
        case kTruncatedRecord: {
            c.what = "another camera's record, truncated";
            const size_t length = random() % (kHeaderBytes + kRecordBytes);
            c.bytes = Record(other).substr(0, length);
            if (length < kHeaderBytes)
                c.result = VFW_E_INVALID_FILE_FORMAT;
            // What is left of the identifier names no camera until it is whole.
            if (length >= kHeaderBytes + other.size())
                c.openAfter = other;
            break;
        }
        case kOverlongRecord:
            c.what = "another camera's record with more after it";
            c.bytes = Record(other) + RandomBytes(random, 1 + random() % 200);
            c.openAfter = other;
            break;
        case kRandomBody:
            c.what = "a random body";
            c.bytes = Header() + RandomBytes(random, random() % 200);
            break;
        case kBodyWithoutZero:
            c.what = "100 bytes with no 0 byte";
            c.bytes = Header() + RandomBytes(random, kRecordBytes, false);
            break;
        case kRandomHeader:
            c.what = "a random header";
            c.bytes = RandomHeader(random) + RandomBytes(random, random() % 130);
            c.randomHeader = true;
            break;
        case kEmptyStream:
            c.what = "an empty stream";
            c.result = VFW_E_INVALID_FILE_FORMAT;
            break;
        case kFailingRead:
            c.what = "another camera's record that fails to read";
            c.bytes = Record(other);
            c.failAt = random() % c.bytes.size();
            c.result = kReadFault;
            break;
    }
    return c;
}

std::string Narrow(BSTR text) {
    std::string narrow;
    for (UINT i = 0; i < SysStringLen(text); ++i)
        narrow += char(text[i]);
    return narrow;
}

// The open camera's identifier; "" with none or when the filter does not answer.
std::string Selected(IQuorinGenICamSource* selection) {
    BSTR identifier = nullptr;
    const HRESULT hr = selection->GetSelectedCamera(&identifier);
    const std::string selected = hr == S_OK ? Narrow(identifier) : std::string();
    SysFreeString(identifier);
    return selected;
}

// The camera open through the filter streams.
void ShowStreaming(StreamRig& rig, Tally& tally) {
    HRESULT hr = rig.ConnectCapture();
    if (SUCCEEDED(hr))
        hr = rig.RunUntilFrame();
    if (FAILED(hr))
        tally.Failure("after the loads the camera does not stream: 0x%08lX", hr);
    if (rig.Graph().Stop() == kStateChangeTimedOut)
        tally.Hang("Stop");
    rig.Disconnect();
}

}  // namespace

void PersistLoadScenario(Tally& tally) {
    LoadCameras({kFirst, kSecond, kHeld});
    veltotest::SetHeldByOtherApplication(kHeld.FullName(), true);
    {
        StreamRig rig;
        ComPtr<IPersistStream> persist;
        ComPtr<IQuorinGenICamSource> selection;
        if (rig.AddSource() != S_OK || FAILED(rig.Source()->QueryInterface(IID_PPV_ARGS(&persist))) ||
            FAILED(rig.Source()->QueryInterface(IID_IQuorinGenICamSource,
                                                reinterpret_cast<void**>(selection.GetAddressOf())))) {
            tally.Failure("no filter");
            return;
        }
        std::mt19937 random(14);
        std::string open = Selected(selection.Get());
        for (int i = 0; i < tally.Count(); ++i) {
            if (i == tally.WarmUp())
                tally.MarkSteadyState();
            tally.Iteration();
            const std::string other = open == kFirst.FullName() ? kSecond.FullName() : kFirst.FullName();
            const Case c = MakeCase(Kind(i % kKinds), random, open, other);
            const uint64_t opens = veltotest::GetCameraState(open).opens;

            const HRESULT hr = persist->Load(BytesStream::Create(c.bytes, c.failAt, random() % 2 == 0).Get());

            const bool allowed = hr == c.result || (c.randomHeader && hr == VFW_E_INVALID_FILE_FORMAT);
            if (!allowed)
                tally.Failure("Load of %s gave 0x%08lX", c.what, hr);
            const std::string now = Selected(selection.Get());
            if (now != c.openAfter) {
                tally.Failure("after %s the filter has \"%s\" open, not \"%s\"", c.what, now.c_str(),
                              c.openAfter.c_str());
            }
            if (!now.empty() && veltotest::GetCameraState(now).openDevices != 1) {
                tally.Failure("after %s the filter's camera is not open", c.what);
            }
            if (!c.reopens && now == open && veltotest::GetCameraState(open).opens != opens) {
                tally.Failure("%s closed and opened the camera again", c.what);
            }
            // With no camera open every further case would fail the same way.
            if (now.empty())
                break;
            open = now;
            if (i % kStreamEvery == kStreamEvery - 1 || i == tally.Count() - 1)
                ShowStreaming(rig, tally);
        }
        tally.MarkEnd();
    }
    ResetCameras();
}

// CPersistStream through a real IStream (CreateStreamOnHGlobal): the version header, the dirty
// flag, the size bound, and what Load makes of headers that are not ours.

#include <windows.h>
#include <objidl.h>
#include <vfwmsgs.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dshow/persiststream.h"
#include "tests/support/streamstub.h"

using Microsoft::WRL::ComPtr;

namespace {

// A persisted 32-bit value behind the kit's header. It lives on the stack: its IUnknown does
// not count.
class PersistedValue : public CPersistStream {
public:
    explicit PersistedValue(DWORD softwareVersion)
        : CPersistStream(nullptr, nullptr), m_softwareVersion(softwareVersion) {}

    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetClassID(CLSID* clsid) override {
        *clsid = CLSID_NULL;
        return S_OK;
    }

    INT32 value = 0;
    bool readCalled = false;
    DWORD FileVersion() const { return m_fileVersion; }

protected:
    DWORD GetSoftwareVersion() override { return m_softwareVersion; }
    HRESULT WriteToStream(IStream* stream) override { return stream->Write(&value, sizeof(value), nullptr); }
    HRESULT ReadFromStream(IStream* stream) override {
        readCalled = true;
        ULONG read = 0;
        const HRESULT hr = stream->Read(&value, sizeof(value), &read);
        return FAILED(hr) || read == sizeof(value) ? hr : E_FAIL;
    }
    int SizeMax() override { return sizeof(value); }

private:
    const DWORD m_softwareVersion;
};

ComPtr<IStream> NewStream() {
    ComPtr<IStream> stream;
    EXPECT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    return stream;
}

void Rewind(IStream* stream) {
    const LARGE_INTEGER start{};
    ASSERT_EQ(S_OK, stream->Seek(start, STREAM_SEEK_SET, nullptr));
}

std::vector<BYTE> Contents(IStream* stream) {
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    std::vector<BYTE> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
    Rewind(stream);
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    return bytes;
}

// A stream holding `header` as UTF-16 characters (terminating 0 included when asked) followed
// by the value 1234.
ComPtr<IStream> StreamWithHeader(const std::wstring& header, bool withPayload = true) {
    ComPtr<IStream> stream = NewStream();
    stream->Write(header.data(), static_cast<ULONG>(header.size() * sizeof(wchar_t)), nullptr);
    const INT32 payload = 1234;
    if (withPayload)
        stream->Write(&payload, sizeof(payload), nullptr);
    Rewind(stream.Get());
    return stream;
}

TEST(PersistStream, SaveWritesTheVersionHeaderAndTheDataAndLoadReadsThemBack) {
    PersistedValue saved(7);
    saved.value = -5;
    ComPtr<IStream> stream = NewStream();
    ASSERT_EQ(S_OK, saved.Save(stream.Get(), TRUE));

    const std::vector<BYTE> bytes = Contents(stream.Get());
    ASSERT_EQ(28u, bytes.size());
    EXPECT_EQ(0, std::memcmp(bytes.data(), L"00000000007 ", 24)) << "12 UTF-16LE characters";
    ULARGE_INTEGER bound{};
    ASSERT_EQ(S_OK, saved.GetSizeMax(&bound));
    EXPECT_EQ(28u, bound.QuadPart);

    PersistedValue loaded(0);
    Rewind(stream.Get());
    ASSERT_EQ(S_OK, loaded.Load(stream.Get()));
    EXPECT_EQ(-5, loaded.value);
    EXPECT_EQ(7u, loaded.FileVersion());
}

TEST(PersistStream, DirtyFlagFollowsSetDirtyAndSave) {
    PersistedValue object(0);
    EXPECT_EQ(S_FALSE, object.IsDirty());
    object.SetDirty(TRUE);
    EXPECT_EQ(S_OK, object.IsDirty());
    ASSERT_EQ(S_OK, object.Save(NewStream().Get(), TRUE));
    EXPECT_EQ(S_FALSE, object.IsDirty());
    // Saving without clearing leaves the object dirty.
    ASSERT_EQ(S_OK, object.Save(NewStream().Get(), FALSE));
    EXPECT_EQ(S_OK, object.IsDirty());
}

struct HeaderCase {
    const char* name;
    std::wstring header;
    HRESULT expected;
    DWORD version;  // when accepted
};

class PersistStreamHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(PersistStreamHeader, LoadAcceptsOnlyAnOptionalSignDigitsAndOneTerminator) {
    const HeaderCase& c = GetParam();
    PersistedValue object(0);
    EXPECT_EQ(c.expected, object.Load(StreamWithHeader(c.header).Get()));
    EXPECT_EQ(c.expected == S_OK, object.readCalled) << "the data is read only after a good header";
    if (c.expected == S_OK) {
        EXPECT_EQ(c.version, object.FileVersion());
        EXPECT_EQ(1234, object.value);
    }
}

INSTANTIATE_TEST_SUITE_P(Headers, PersistStreamHeader,
                         ::testing::Values(HeaderCase{"Space", L"00000000012 ", S_OK, 12},
                                           HeaderCase{"Tab", L"3\t", S_OK, 3}, HeaderCase{"LineFeed", L"3\n", S_OK, 3},
                                           HeaderCase{"CarriageReturn", L"3\r", S_OK, 3},
                                           HeaderCase{"NulCharacter", std::wstring(L"3\0", 2), S_OK, 3},
                                           HeaderCase{"Negative", L"-2 ", S_OK, static_cast<DWORD>(-2)},
                                           HeaderCase{"NoDigits", L" ", S_OK, 0},
                                           HeaderCase{"LetterAfterDigits", L"12a ", VFW_E_INVALID_FILE_FORMAT, 0},
                                           HeaderCase{"Letter", L"x", VFW_E_INVALID_FILE_FORMAT, 0},
                                           HeaderCase{"TwoSigns", L"--1 ", VFW_E_INVALID_FILE_FORMAT, 0},
                                           HeaderCase{"Comma", L"1,", VFW_E_INVALID_FILE_FORMAT, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PersistStream, LoadOfAStreamThatEndsInsideTheHeaderIsRejected) {
    for (const wchar_t* header : {L"", L"123", L"-"}) {
        SCOPED_TRACE(::testing::Message() << "header length " << std::wcslen(header));
        PersistedValue object(0);
        EXPECT_EQ(VFW_E_INVALID_FILE_FORMAT, object.Load(StreamWithHeader(header, false).Get()));
        EXPECT_FALSE(object.readCalled);
    }
}

// Reads the digit 1 a given number of times, then fails like a broken medium.
class FailingStream : public StreamStub {
public:
    explicit FailingStream(int goodReads) : m_goodReads(goodReads) {}
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP Read(void* data, ULONG size, ULONG* read) override {
        if (m_goodReads-- <= 0)
            return STG_E_READFAULT;
        *static_cast<wchar_t*>(data) = L'1';
        *read = size;
        return S_OK;
    }

private:
    int m_goodReads;
};

TEST(PersistStream, LoadPassesOnTheStreamsReadFailure) {
    for (int goodReads : {0, 3}) {
        SCOPED_TRACE(::testing::Message() << goodReads << " characters before the failure");
        PersistedValue object(0);
        FailingStream stream(goodReads);
        EXPECT_EQ(STG_E_READFAULT, object.Load(&stream));
        EXPECT_FALSE(object.readCalled);
    }
}

}  // namespace

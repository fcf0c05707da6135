// The filter's state in a host's stream: the open camera's identifier behind the version header,
// loaded back into a filter, also into one that COM creates from a saved file; and what loading
// does when the saved camera is the open one, another one, one that cannot be opened, or when a
// pin is connected.
#include <windows.h>
#include <dshow.h>
#include <shlwapi.h>
#include <vfwmsgs.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/classids.h"
#include "platform/velto/veltotest.h"
#include "quorin.h"
#include "tests/module/emulatedcameras.h"
#include "tests/module/sourcemodule.h"
#include "tests/support/cominit.h"
#include "tests/support/dllregistration.h"
#include "tests/support/savedrecord.h"
#include "tests/support/testgraph.h"
#include "tests/support/testsinkfilter.h"

using Microsoft::WRL::ComPtr;

namespace {

// Drives the filter through its COM interfaces and compares the bytes it writes and the camera it
// ends up with. Small helpers wrap one interface call each: streams are built from and turned back
// into strings, so a test can cut, extend or corrupt a saved record as text. Whether a load
// touched the device is read from the emulator, through its running count of opens and its number
// of devices open now. Helpers that return a value check with EXPECT, because ASSERT needs a void
// function, so a failure there is recorded and the test goes on.
ComPtr<IStream> MemoryStream(const std::string& bytes) {
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    EXPECT_EQ(stream->Write(bytes.data(), ULONG(bytes.size()), nullptr), S_OK);
    EXPECT_EQ(stream->Seek({}, STREAM_SEEK_SET, nullptr), S_OK);
    return stream;
}

// Returns the whole stream from its start, wherever the position was, and leaves the position at
// the end of what was read. A test that checks the position has to query it itself.
std::string StreamBytes(IStream* stream) {
    ULARGE_INTEGER end = {};
    EXPECT_EQ(stream->Seek({}, STREAM_SEEK_END, &end), S_OK);
    EXPECT_EQ(stream->Seek({}, STREAM_SEEK_SET, nullptr), S_OK);
    std::string bytes(size_t(end.QuadPart), '\0');
    ULONG read = 0;
    EXPECT_EQ(stream->Read(bytes.data(), ULONG(bytes.size()), &read), S_OK);
    bytes.resize(read);
    return bytes;
}

ComPtr<IPersistStream> Persist(IBaseFilter* filter) {
    ComPtr<IPersistStream> persist;
    EXPECT_EQ(filter->QueryInterface(IID_PPV_ARGS(&persist)), S_OK);
    return persist;
}

// Passes TRUE for the clear-dirty argument, as a host does when it saves for good. The stream
// begins empty, so the result holds just what the filter wrote.
std::string Saved(IBaseFilter* filter) {
    const ComPtr<IStream> stream = MemoryStream("");
    EXPECT_EQ(Persist(filter)->Save(stream.Get(), TRUE), S_OK);
    return StreamBytes(stream.Get());
}

HRESULT Load(IBaseFilter* filter, const std::string& bytes) {
    // The temporary stream lives until the end of the full expression, so it outlasts the Load
    // call.
    return Persist(filter)->Load(MemoryStream(bytes).Get());
}

ComPtr<IQuorinGenICamSource> Cameras(IBaseFilter* filter) {
    ComPtr<IQuorinGenICamSource> cameras;
    EXPECT_EQ(filter->QueryInterface(IID_PPV_ARGS(&cameras)), S_OK);
    return cameras;
}

// The open camera's identifier, "" with none.
std::string Selected(IBaseFilter* filter) {
    // The HRESULT is not checked. If the call leaves the pointer null, SysStringLen gives 0 and
    // SysFreeString does nothing, so the result is "".
    BSTR identifier = nullptr;
    Cameras(filter)->GetSelectedCamera(&identifier);
    std::string text;
    for (UINT i = 0; i < SysStringLen(identifier); ++i)
        text += char(identifier[i]);
    SysFreeString(identifier);
    return text;
}

HRESULT Select(IBaseFilter* filter, const std::string& identifier) {
    // Widens character by character, which is right for ASCII identifiers only; Selected narrows
    // in the same way.
    const std::wstring wide(identifier.begin(), identifier.end());
    BSTR text = SysAllocString(wide.c_str());
    const HRESULT hr = Cameras(filter)->SelectCamera(text);
    SysFreeString(text);
    return hr;
}

// Counts openings so far, not devices open now. Comparing the value before and after a load shows
// a close and reopen that the selected identifier alone would hide.
uint64_t Opens(const std::string& camera) {
    return veltotest::GetCameraState(camera).opens;
}

ComPtr<IBaseFilter> NewFilter() {
    ComPtr<IBaseFilter> filter;
    EXPECT_EQ(SourceModule::Get().CreateFilter(&filter), S_OK);
    return filter;
}

// A camera whose full name ("QuorinGigE#" model "#1") has `length` characters.
EmulatedCamera CameraWithIdentifierLength(size_t length) {
    // "QuorinGigE#" has 11 characters and "#1" has 2, so a length of 99 gives a model of 86
    // letters. A length below 13 would wrap around, as size_t is unsigned.
    return EmulatedCamera(std::string(length - 13, 'L'), {"Mono8"});
}

class Persistence : public testing::Test {
protected:
    // The emulated cameras are shared by the tests, so they are reset on both sides of each one.
    // Filters local to a test body are released before TearDown runs.
    void SetUp() override { ResetCameras(); }
    void TearDown() override { ResetCameras(); }

    ScopedComInit m_com;
};

TEST_F(Persistence, SavesTheOpenCamerasIdentifierAfterTheHeaderAndOnlyTheHeaderWithNone) {
    const ComPtr<IBaseFilter> filter = NewFilter();
    ULARGE_INTEGER size = {};
    ASSERT_EQ(Persist(filter.Get())->GetSizeMax(&size), S_OK);
    // 24 header bytes and a 100-byte record make 124. The maximum covers the record even though a
    // save without a camera writes the header alone.
    EXPECT_EQ(size.QuadPart, kHeaderBytes + kRecordBytes);
    EXPECT_EQ(Saved(filter.Get()), Record(kDefaultColourCamera));
    // Choosing a camera does not make the graph need saving.
    ASSERT_EQ(Select(filter.Get(), kDefaultMonoCamera), S_OK);
    EXPECT_EQ(Persist(filter.Get())->IsDirty(), S_FALSE);

    // The call fails and still leaves no camera open, which is the state the header-only save
    // below needs.
    ASSERT_EQ(Select(filter.Get(), ""), E_INVALIDARG);
    EXPECT_EQ(Saved(filter.Get()), Header());
    // Such a stream loads without opening anything.
    EXPECT_EQ(Load(filter.Get(), Header()), S_OK);
    EXPECT_EQ(Selected(filter.Get()), "");
}

TEST_F(Persistence, LeavesOutIdentifiersOfAHundredCharactersOrMore) {
    // The record has 100 bytes. 99 characters leave room for a closing zero byte, 100 would leave
    // none and 150 would not fit, so the last two save as the header alone.
    for (size_t length : {size_t(99), size_t(100), size_t(150)}) {
        const EmulatedCamera camera = CameraWithIdentifierLength(length);
        LoadCameras({camera});
        // The filter is a temporary and is gone before the next round loads another camera. With
        // one camera in the list, that is the one a new filter opens.
        const std::string saved = Saved(NewFilter().Get());
        EXPECT_EQ(saved, length < 100 ? Record(camera.FullName()) : Header()) << length;
    }
}

TEST_F(Persistence, LoadOfTheOpenCameraKeepsItOpenAsItIs) {
    const ComPtr<IBaseFilter> filter = NewFilter();
    const uint64_t opens = Opens(kDefaultColourCamera);
    EXPECT_EQ(Load(filter.Get(), Record(kDefaultColourCamera)), S_OK);
    EXPECT_EQ(Selected(filter.Get()), kDefaultColourCamera);
    // An unchanged count proves that the filter did not close and reopen the camera on its way to
    // the same selection.
    EXPECT_EQ(Opens(kDefaultColourCamera), opens);
}

TEST_F(Persistence, LoadOpensTheSavedCamera) {
    ComPtr<IBaseFilter> saving = NewFilter();
    ASSERT_EQ(Select(saving.Get(), kDefaultMonoCamera), S_OK);
    const std::string saved = Saved(saving.Get());
    // Releases the first filter, so that it no longer holds the mono camera when the second one
    // opens it.
    saving.Reset();

    const ComPtr<IBaseFilter> loading = NewFilter();
    // The new filter must start on a different camera, or the load would have nothing to switch
    // and the test would pass without proving anything.
    ASSERT_EQ(Selected(loading.Get()), kDefaultColourCamera);
    EXPECT_EQ(Load(loading.Get(), saved), S_OK);
    EXPECT_EQ(Selected(loading.Get()), kDefaultMonoCamera);
    EXPECT_EQ(veltotest::GetCameraState(kDefaultColourCamera).openDevices, 0);
}

TEST_F(Persistence, LoadOfACameraThatCannotBeOpenedKeepsTheCameraTheFilterHad) {
    const ComPtr<IBaseFilter> filter = NewFilter();
    // Missing from the list: the open camera is not even closed.
    const uint64_t opens = Opens(kDefaultColourCamera);
    // Load reports S_OK although the saved camera is not there, so a host can still open the rest
    // of its graph. Callers learn the outcome from the selected camera, not from the result.
    EXPECT_EQ(Load(filter.Get(), Record("QuorinGigE#QC-GONE#1")), S_OK);
    EXPECT_EQ(Selected(filter.Get()), kDefaultColourCamera);
    EXPECT_EQ(Opens(kDefaultColourCamera), opens);

    // Listed but held by another program: the filter opens its camera again.
    veltotest::SetHeldByOtherApplication(kDefaultMonoCamera, true);
    EXPECT_EQ(Load(filter.Get(), Record(kDefaultMonoCamera)), S_OK);
    EXPECT_EQ(Selected(filter.Get()), kDefaultColourCamera);
    // The number of open devices is checked here instead of the opens, which go up when the camera
    // is opened again. Exactly 1 also rules out a handle left over from before the attempt.
    EXPECT_EQ(veltotest::GetCameraState(kDefaultColourCamera).openDevices, 1);
}

TEST_F(Persistence, ARecordWithoutAZeroByteEndsWithItsHundredBytes) {
    // An identifier of exactly 100 characters fills the record; what follows it in the host's
    // stream is not part of it.
    const EmulatedCamera first("QC-FIRST", {"Mono8"});
    const EmulatedCamera filling = CameraWithIdentifierLength(100);
    LoadCameras({first, filling});
    const ComPtr<IBaseFilter> filter = NewFilter();
    ASSERT_EQ(Selected(filter.Get()), first.FullName());

    // 24 header bytes, 100 identifier bytes and 11 more that belong to someone else. Reading on
    // past the record would give a name that matches no camera, and the first one would stay
    // selected.
    const ComPtr<IStream> stream = MemoryStream(Header() + filling.FullName() + "next filter");
    EXPECT_EQ(Persist(filter.Get())->Load(stream.Get()), S_OK);
    EXPECT_EQ(Selected(filter.Get()), filling.FullName());
    ULARGE_INTEGER position = {};
    ASSERT_EQ(stream->Seek({}, STREAM_SEEK_CUR, &position), S_OK);
    // The position must be 124, as a host that keeps several objects in one stream reads the next
    // one from here.
    EXPECT_EQ(position.QuadPart, kHeaderBytes + kRecordBytes);
}

TEST_F(Persistence, AStreamWithoutOurHeaderIsRefused) {
    const ComPtr<IBaseFilter> filter = NewFilter();
    // The record names a camera that could be opened, so a filter that overlooked the damaged
    // header would switch to it and fail the last check.
    std::string foreign = Record(kDefaultMonoCamera);
    foreign[22] = 'x';  // the header's space
    EXPECT_EQ(Load(filter.Get(), foreign), VFW_E_INVALID_FILE_FORMAT);
    EXPECT_EQ(Load(filter.Get(), ""), VFW_E_INVALID_FILE_FORMAT);
    EXPECT_EQ(Selected(filter.Get()), kDefaultColourCamera);
}

TEST_F(Persistence, WhileAPinIsConnectedOnlyTheOpenCameraLoads) {
    const ComPtr<IBaseFilter> filter = NewFilter();
    const uint64_t opens = Opens(kDefaultColourCamera);
    {
        TestGraph graph;
        ASSERT_EQ(graph.Result(), S_OK);
        const ComPtr<CTestSinkFilter> sink = CTestSinkFilter::Create();
        ASSERT_EQ(graph.AddConnected(filter.Get(), sink.Get()), S_OK);
        // Contrast this with a missing or held camera, where Load returns S_OK: here the refusal
        // is reported, and the open camera stays as it is.
        EXPECT_EQ(Load(filter.Get(), Record(kDefaultMonoCamera)), VFW_E_WRONG_STATE);
        EXPECT_EQ(Load(filter.Get(), Record(kDefaultColourCamera)), S_OK);
        EXPECT_EQ(Selected(filter.Get()), kDefaultColourCamera);
        EXPECT_EQ(Opens(kDefaultColourCamera), opens);
    }
    // The block has ended and taken the graph and its connection with it, so the record refused
    // above now loads.
    EXPECT_EQ(Load(filter.Get(), Record(kDefaultMonoCamera)), S_OK);
    EXPECT_EQ(Selected(filter.Get()), kDefaultMonoCamera);
}

// Deleted at the end of the scope.
class TemporaryFile {
public:
    TemporaryFile() {
        wchar_t folder[MAX_PATH] = {};
        wchar_t path[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, folder);
        // With 0 as the unique number, the call creates an empty file under the name it picks,
        // which reserves the name until the destructor deletes it.
        GetTempFileNameW(folder, L"qps", 0, path);
        m_path = path;
    }
    ~TemporaryFile() { DeleteFileW(m_path.c_str()); }
    const wchar_t* Path() const { return m_path.c_str(); }

private:
    std::wstring m_path;
};

// The file must already exist or `mode` must include STGM_CREATE, which also empties an existing
// file.
ComPtr<IStream> FileStream(const wchar_t* path, DWORD mode) {
    ComPtr<IStream> stream;
    EXPECT_EQ(SHCreateStreamOnFileEx(path, mode, FILE_ATTRIBUTE_NORMAL, FALSE, nullptr, &stream), S_OK);
    return stream;
}

TEST_F(Persistence, AFileSavedByOleSaveToStreamLoadsIntoANewFilterOnTheSavedCamera) {
    // OleLoadFromStream creates the filter through COM from the class identifier in the file, so
    // the module must be registered. Declared first, the registration is undone last, after the
    // loaded filter is released.
    const ScopedRegsvr32 registration(PathBesideExecutable(kSourceModuleFile));
    ASSERT_EQ(registration.RegisterResult(), 0);
    // Declared before the streams, so it is destroyed after them and the file is closed by the
    // time it is deleted.
    const TemporaryFile file;
    {
        const ComPtr<IBaseFilter> saving = NewFilter();
        ASSERT_EQ(Select(saving.Get(), kDefaultMonoCamera), S_OK);
        // The inner block releases this stream, and so closes the file, before it is opened again
        // for reading.
        const ComPtr<IStream> stream = FileStream(file.Path(), STGM_CREATE | STGM_WRITE);
        ASSERT_EQ(OleSaveToStream(Persist(saving.Get()).Get(), stream.Get()), S_OK);
    }
    const ComPtr<IStream> stream = FileStream(file.Path(), STGM_READ);
    ComPtr<IBaseFilter> loaded;
    ASSERT_EQ(OleLoadFromStream(stream.Get(), IID_PPV_ARGS(&loaded)), S_OK);
    EXPECT_EQ(Selected(loaded.Get()), kDefaultMonoCamera);
    CLSID clsid = {};
    EXPECT_EQ(Persist(loaded.Get())->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_QuorinGenICamSource);
    // The class identifier, then the filter's own 124 bytes.
    EXPECT_EQ(StreamBytes(stream.Get()).size(), sizeof(CLSID) + kHeaderBytes + kRecordBytes);
}

}  // namespace

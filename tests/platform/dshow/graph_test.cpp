// The test source registered with regsvr32, found through the system device enumerator and
// connected by the capture graph builder, as a capture host uses a filter built on the kit.

#include <windows.h>
#include <dshow.h>
#include <dvdmedia.h>
#include <qedit.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/dshow/mediatypes.h"
#include "platform/dshow/modulestate.h"
#include "tests/platform/dshow/testsourceids.h"
#include "tests/support/cominit.h"
#include "tests/support/devices.h"
#include "tests/support/dllregistration.h"
#include "tests/support/grabbercallback.h"
#include "tests/support/systemfilters.h"
#include "tests/support/testgraph.h"
#include "tests/support/testsinkfilter.h"

using Microsoft::WRL::ComPtr;

namespace {

std::wstring SourceDllPath() {
    return PathBesideExecutable(kKitTestSourceDll);
}

// The test source DLL as COM loads it, held by the test so that its counters can be read after
// COM let go of it.
class SourceModule {
public:
    // This load adds a reference of its own, so the DLL and its counters stay in memory even when
    // COM frees its reference.
    SourceModule() : m_module(LoadLibraryW(SourceDllPath().c_str())) {}
    ~SourceModule() {
        if (m_module)
            FreeLibrary(m_module);
    }
    // A copy would free the library twice for a single load.
    SourceModule(const SourceModule&) = delete;
    SourceModule& operator=(const SourceModule&) = delete;

    bool Loaded() const { return m_module != nullptr; }
    LONG LiveObjects() const { return Call<LONG>("TestKitLiveObjects"); }
    LONG DeliveredSamples() const { return Call<LONG>("TestSourceDeliveredSamples"); }
    HRESULT CanUnloadNow() const { return Call<HRESULT>("DllCanUnloadNow"); }

private:
    // Calls an exported function by name. Each entry used here takes no arguments and uses the
    // WINAPI convention; the caller has to name the right return type, as nothing checks it.
    template <typename Result>
    Result Call(const char* name) const {
        using Entry = Result(WINAPI*)();
        return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(m_module, name)))();
    }

    HMODULE m_module;
};

// A null name reads the key's default value. A missing key, a value of another type and a string
// too long for the buffer all give the same marker, so comparisons fail with readable text.
std::wstring ReadRegistryString(const std::wstring& path, const wchar_t* name) {
    wchar_t value[MAX_PATH] = {};
    // The size is in bytes, not characters: 260 wide characters make 520 bytes.
    DWORD bytes = sizeof(value);
    if (RegGetValueW(HKEY_CLASSES_ROOT, path.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &bytes) != ERROR_SUCCESS) {
        return L"<absent>";
    }
    return value;
}

std::wstring ClassKey() {
    // A GUID in braces takes 38 characters plus the terminator, so 40 is enough.
    wchar_t clsid[40];
    StringFromGUID2(CLSID_KitTestSource, clsid, 40);
    return std::wstring(L"CLSID\\") + clsid;
}

bool Contains(const std::vector<std::wstring>& names, const std::wstring& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Compares the spelling of the paths without regard to case. It does not resolve them, so a short
// name and a long name of the same file would count as different.
bool SameFile(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

CMediaType ConnectionType(IPin* pin) {
    // A plain structure without a destructor, so after the assignment below the format block has
    // one owner, `result`, and is freed once.
    AM_MEDIA_TYPE connection{};
    pin->ConnectionMediaType(&connection);
    CMediaType result;
    static_cast<AM_MEDIA_TYPE&>(result) = connection;  // takes over the format block
    return result;
}

// True when `sink` is fed by `source`, directly or through the Smart Tee that the capture graph
// builder may put in between.
bool FedBy(IBaseFilter* sink, IBaseFilter* source) {
    // The direct connection is tried first. With source, Smart Tee and sink in a row this
    // comparison fails, and the second step looks one filter further up.
    ComPtr<IBaseFilter> upstream = UpstreamOf(sink);
    if (SameObject(upstream.Get(), source))
        return true;
    // Exactly one filter in between is accepted, and only if its class id is that of the Smart
    // Tee; any other converter makes the result false.
    CLSID clsid{};
    return upstream && SUCCEEDED(upstream->GetClassID(&clsid)) && clsid == CLSID_SmartTee &&
           SameObject(UpstreamOf(upstream.Get()).Get(), source);
}

// The condition is tested before the deadline, so it is evaluated at least once even with a
// timeout of 0, and returns without sleeping if it already holds. A wait may overrun by about one
// sleep.
bool WaitUntil(DWORD timeoutMs, const auto& condition) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!condition()) {
        if (GetTickCount64() > deadline)
            return false;
        Sleep(10);
    }
    return true;
}

// Samples numbered from 0 at the first one, each one frame interval long, back to back.
void ExpectStampedSequence(const std::vector<ReceivedSample>& samples) {
    // Sample 2, for example, has to start at 2 intervals and stop at 3. A gap, a repeated sample
    // or a restart of the clock breaks the sequence from that index on. An empty vector passes, so
    // callers make sure that samples arrived.
    for (size_t i = 0; i < samples.size(); ++i) {
        const auto frame = static_cast<LONGLONG>(i);
        SCOPED_TRACE("sample " + std::to_string(i));
        EXPECT_EQ(S_OK, samples[i].timeResult);
        EXPECT_EQ(frame * kTestFrameInterval, samples[i].start);
        EXPECT_EQ((frame + 1) * kTestFrameInterval, samples[i].stop);
    }
}

class KitGraphTest : public ::testing::Test {
protected:
    // Registration runs once per test suite, not per test. The parameterised fixtures derived from
    // this class inherit it, so each of those suites registers and unregisters again.
    static void SetUpTestSuite() { registration = std::make_unique<ScopedRegsvr32>(SourceDllPath()); }
    static void TearDownTestSuite() { registration.reset(); }

    void SetUp() override {
        // A failed assertion in SetUp keeps the test body from running, so tests can rely on a
        // registered and loaded DLL and on initialised COM.
        ASSERT_EQ(0, registration->RegisterResult()) << "regsvr32 of the test source failed";
        ASSERT_TRUE(module.Loaded());
        ASSERT_TRUE(SUCCEEDED(com.Result()));
    }

    // Everything a test made is released by now: every kit object of the source DLL and of this
    // program (the test sink) has been destroyed.
    void TearDown() override {
        // The DLL and this program each link the kit and so have separate counters; both have to
        // reach zero. Local pointers of the test body are already gone when this runs.
        EXPECT_EQ(0, module.LiveObjects());
        EXPECT_EQ(S_OK, module.CanUnloadNow());
        EXPECT_EQ(0, KitLiveObjects());
    }

    // Uses EXPECT because a function that returns a value cannot contain ASSERT. Callers have to
    // check the pointer themselves before using it.
    ComPtr<IBaseFilter> EnumeratedSource() {
        ComPtr<IBaseFilter> source;
        EXPECT_EQ(S_OK, BindDevice(CLSID_VideoInputDeviceCategory, kKitTestSourceName, &source));
        return source;
    }

    static std::unique_ptr<ScopedRegsvr32> registration;
    // Declared before `com` and therefore destroyed after it, so the DLL is still loaded while COM
    // is being torn down.
    SourceModule module;
    ScopedComInit com;
};

std::unique_ptr<ScopedRegsvr32> KitGraphTest::registration;

TEST_F(KitGraphTest, RegistrationWritesServerKeysAndBothCategories) {
    const std::wstring serverKey = ClassKey() + L"\\InprocServer32";
    // The null name reads the default value of the class key, which holds the filter's display
    // name.
    EXPECT_EQ(kKitTestSourceName, ReadRegistryString(ClassKey(), nullptr));
    EXPECT_TRUE(SameFile(SourceDllPath(), ReadRegistryString(serverKey, nullptr)))
        << "InprocServer32 is the DLL's own path";
    EXPECT_EQ(L"Both", ReadRegistryString(serverKey, L"ThreadingModel"));
    EXPECT_TRUE(Contains(DeviceNames(CLSID_VideoInputDeviceCategory), kKitTestSourceName));
    EXPECT_TRUE(Contains(DeviceNames(CLSID_LegacyAmFilterCategory), kKitTestSourceName));
}

TEST_F(KitGraphTest, UnregistrationRemovesKeysAndCategoryEntriesAndMayBeRepeated) {
    // The flag `true` unregisters and `false` registers, both here and in the direct call below.
    ASSERT_EQ(0, RunRegsvr32(SourceDllPath(), true));
    EXPECT_EQ(L"<absent>", ReadRegistryString(ClassKey(), nullptr));
    EXPECT_FALSE(Contains(DeviceNames(CLSID_VideoInputDeviceCategory), kKitTestSourceName));
    EXPECT_FALSE(Contains(DeviceNames(CLSID_LegacyAmFilterCategory), kKitTestSourceName));
    EXPECT_EQ(S_OK, CallRegistrationEntry(SourceDllPath(), true)) << "removing what is gone succeeds";
    // Puts the registration back, because the other tests of the suite share it and would no
    // longer find the source.
    ASSERT_EQ(0, RunRegsvr32(SourceDllPath(), false));
    EXPECT_EQ(kKitTestSourceName, ReadRegistryString(ClassKey(), nullptr));
}

TEST_F(KitGraphTest, NullRendererRunsPausesAndStops) {
    ComPtr<IBaseFilter> source = EnumeratedSource();
    ASSERT_TRUE(source);
    EXPECT_GT(module.LiveObjects(), 0) << "the source and its pin are kit objects";
    ComPtr<IBaseFilter> renderer;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&renderer)));
    TestGraph graph;
    ASSERT_EQ(S_OK, graph.Result());
    ASSERT_EQ(S_OK, graph.Add(source.Get(), L"Source"));
    ASSERT_EQ(S_OK, graph.Add(renderer.Get(), L"Null renderer"));
    ASSERT_EQ(S_OK, graph.RenderCapture(source.Get(), nullptr, renderer.Get()));
    EXPECT_TRUE(FedBy(renderer.Get(), source.Get()));

    // The DLL's counter is used relative to a starting value, as earlier streaming may have raised
    // it: from 12, for example, the wait ends at 17.
    const LONG before = module.DeliveredSamples();
    ASSERT_EQ(S_OK, graph.Run());
    EXPECT_TRUE(WaitUntil(5000, [&] { return module.DeliveredSamples() >= before + 5; }));
    // Any success code is enough, because a pause can succeed with a code other than S_OK, for
    // example when a live source delivers nothing while paused.
    ASSERT_HRESULT_SUCCEEDED(graph.Pause());
    EXPECT_EQ(State_Paused, graph.State());
    ASSERT_EQ(S_OK, graph.Run());
    EXPECT_EQ(State_Running, graph.State());
    // A new starting value after resuming, so samples delivered before or during the pause cannot
    // satisfy the second wait.
    const LONG resumed = module.DeliveredSamples();
    EXPECT_TRUE(WaitUntil(5000, [&] { return module.DeliveredSamples() >= resumed + 3; }));
    ASSERT_EQ(S_OK, graph.Stop());
    EXPECT_EQ(State_Stopped, graph.State());
}

TEST_F(KitGraphTest, SampleGrabberGetsTheStampedSamplesOfTheTypeItAsksFor) {
    ComPtr<IBaseFilter> source = EnumeratedSource();
    ASSERT_TRUE(source);
    ComPtr<IBaseFilter> grabberFilter;
    ComPtr<IBaseFilter> renderer;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&grabberFilter)));
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&renderer)));
    ComPtr<ISampleGrabber> grabber;
    ASSERT_EQ(S_OK, grabberFilter.As(&grabber));
    // Only the last of the source's three types: the connection has to go through them.
    AM_MEDIA_TYPE wanted{};
    // Only major type and subtype are filled in. The format type stays GUID_NULL from the zero
    // initialisation and so leaves that field open.
    wanted.majortype = MEDIATYPE_Video;
    wanted.subtype = MEDIASUBTYPE_RGB32;
    ASSERT_EQ(S_OK, grabber->SetMediaType(&wanted));
    GrabberCallback callback;
    // Method 0 selects SampleCB, which receives the media sample itself with its time stamps;
    // method 1 would deliver only a buffer and a start time.
    ASSERT_EQ(S_OK, grabber->SetCallback(&callback, 0));
    {
        // The inner scope releases the graph before the callback is detached and the samples are
        // examined.
        TestGraph graph;
        ASSERT_EQ(S_OK, graph.Result());
        ASSERT_EQ(S_OK, graph.Add(source.Get(), L"Source"));
        ASSERT_EQ(S_OK, graph.Add(grabberFilter.Get(), L"Grabber"));
        ASSERT_EQ(S_OK, graph.Add(renderer.Get(), L"Null renderer"));
        // No category: for the capture category Wine's builder puts a Smart Tee in front, which
        // settles the type with the source before the grabber has a say.
        ASSERT_EQ(S_OK, graph.RenderStream(nullptr, source.Get(), grabberFilter.Get(), renderer.Get()));
        EXPECT_TRUE(FedBy(grabberFilter.Get(), source.Get()));

        AM_MEDIA_TYPE connected{};
        // The grabber returns a copy whose format block belongs to the caller. `connection` makes
        // its own copy, so the block can be freed at once.
        ASSERT_EQ(S_OK, grabber->GetConnectedMediaType(&connected));
        const CMediaType connection(connected);
        FreeMediaType(connected);
        EXPECT_EQ(MEDIASUBTYPE_RGB32, connection.subtype);

        ASSERT_EQ(S_OK, graph.RunUntilSamples(callback.Log(), 5));
        ASSERT_EQ(S_OK, graph.Stop());
    }
    // `callback` is declared after the grabber and destroyed before it, so it is detached while
    // both still exist.
    grabber->SetCallback(nullptr, 0);
    std::vector<ReceivedSample> samples = callback.Log().Samples();
    // More than five may have arrived before the graph stopped, so only the minimum is fixed.
    ASSERT_GE(samples.size(), 5u);
    ExpectStampedSequence(samples);
    for (const ReceivedSample& sample : samples) {
        // RGB32 takes four bytes per pixel, and its rows need no padding.
        EXPECT_EQ(kTestFrameWidth * kTestFrameHeight * 4, sample.actualLength);
    }
}

TEST_F(KitGraphTest, TestSinkRecordsEverySampleAcrossPauseAndRestart) {
    ComPtr<IBaseFilter> source = EnumeratedSource();
    ASSERT_TRUE(source);
    SinkOptions options;
    // Without this the log would not offer the sample bytes that the frame number is read from
    // below.
    options.keepData = true;
    ComPtr<CTestSinkFilter> sink = CTestSinkFilter::Create(options);
    TestGraph graph;
    ASSERT_EQ(S_OK, graph.Result());
    ASSERT_EQ(S_OK, graph.Add(source.Get(), L"Source"));
    ASSERT_EQ(S_OK, graph.Add(sink.Get(), L"Sink"));
    ASSERT_EQ(S_OK, graph.RenderCapture(source.Get(), nullptr, sink.Get()));
    EXPECT_TRUE(FedBy(sink.Get(), source.Get()));
    // The sink takes any video type: the connection is the source's first.
    const CMediaType connection = ConnectionType(&sink->Input());
    EXPECT_EQ(MEDIASUBTYPE_RGB24, connection.subtype);
    EXPECT_EQ(FORMAT_VideoInfo, connection.formattype);

    SampleLog& log = sink->Log();
    ASSERT_EQ(S_OK, graph.RunUntilSamples(log, 4));
    ASSERT_HRESULT_SUCCEEDED(graph.Pause());
    ASSERT_EQ(S_OK, graph.Run());
    // The target is computed from the count at this moment. With 6 samples logged so far it waits
    // for 9, which proves that delivery goes on after the pause.
    ASSERT_TRUE(log.WaitForCount(log.Count() + 3, 5000));
    ASSERT_EQ(S_OK, graph.Stop());

    const std::vector<ReceivedSample> samples = log.Samples();
    // One unbroken sequence is expected over both runs, so numbering and times must continue after
    // the pause instead of starting again at 0.
    ExpectStampedSequence(samples);  // pausing does not deactivate the pins
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE("sample " + std::to_string(i));
        EXPECT_EQ(S_OK, samples[i].mediaTimeResult);
        // Media times count frames, while the start times checked above count in frame intervals:
        // sample 3 has media start 3 but starts at 3 * kTestFrameInterval.
        EXPECT_EQ(static_cast<LONGLONG>(i), samples[i].mediaStart);
        EXPECT_TRUE(samples[i].mediaType == connection);
        EXPECT_FALSE(samples[i].typeChanged);
        // RGB24 takes three bytes per pixel. A wrong size ends the test here, before bytes are
        // copied out of the data.
        ASSERT_EQ(kTestFrameWidth * kTestFrameHeight * 3, static_cast<long>(samples[i].data.size()));
        // The source writes the frame number into the first eight bytes of the picture. Starting
        // from -1 keeps an unfilled value from passing as frame 0.
        LONGLONG frame = -1;
        std::memcpy(&frame, samples[i].data.data(), sizeof(frame));
        EXPECT_EQ(static_cast<LONGLONG>(i), frame);
    }
    // Read after Stop has returned; any sample arriving in the following 100 ms would change the
    // count.
    const size_t stopped = log.Count();
    Sleep(100);
    EXPECT_EQ(stopped, log.Count()) << "no sample after Stop";

    // A new run activates the pin again: its times start over.
    log.Clear();
    ASSERT_EQ(S_OK, graph.RunUntilSamples(log, 2));
    ASSERT_EQ(S_OK, graph.Stop());
    // The log cannot be empty here, because the run above succeeded only after samples had
    // arrived.
    EXPECT_EQ(0, log.Samples().front().start);
}

struct TypeChoice {
    const char* name;
    // What the sink is willing to take; the two GUIDs below are what the connection must end up
    // with.
    SinkOptions options;
    GUID subtype;
    GUID formatType;
};

// The two lists treat empty differently. An empty subtype list is stored and makes a sink that
// refuses everything, as Accepting({}) does below; an empty format list is skipped and keeps the
// default of SinkOptions.
SinkOptions Accepting(std::vector<GUID> subtypes, std::vector<GUID> formatTypes = {}) {
    SinkOptions options;
    options.acceptedSubtypes = std::move(subtypes);
    if (!formatTypes.empty())
        options.acceptedFormatTypes = std::move(formatTypes);
    return options;
}

class KitGraphTypeTest : public KitGraphTest, public ::testing::WithParamInterface<TypeChoice> {};

TEST_P(KitGraphTypeTest, ConnectsWithTheFirstOfferedTypeTheSinkAccepts) {
    ComPtr<IBaseFilter> source = EnumeratedSource();
    ASSERT_TRUE(source);
    ComPtr<CTestSinkFilter> sink = CTestSinkFilter::Create(GetParam().options);
    TestGraph graph;
    ASSERT_EQ(S_OK, graph.Add(source.Get(), L"Source"));
    ASSERT_EQ(S_OK, graph.Add(sink.Get(), L"Sink"));
    // No category, so that no Smart Tee stands between the two (see the grabber test).
    ASSERT_EQ(S_OK, graph.RenderStream(nullptr, source.Get(), nullptr, sink.Get()));
    // The agreed type is read on the sink's side, after the source's offers have been tried
    // against the sink's lists.
    const CMediaType connection = ConnectionType(&sink->Input());
    EXPECT_EQ(GetParam().subtype, connection.subtype);
    EXPECT_EQ(GetParam().formatType, connection.formattype);
}

INSTANTIATE_TEST_SUITE_P(
    Offers, KitGraphTypeTest,
    ::testing::Values(TypeChoice{"Rgb32", Accepting({MEDIASUBTYPE_RGB32}), MEDIASUBTYPE_RGB32, FORMAT_VideoInfo},
                      TypeChoice{"VideoInfo2", Accepting({MEDIASUBTYPE_RGB24}, {FORMAT_VideoInfo2}), MEDIASUBTYPE_RGB24,
                                 FORMAT_VideoInfo2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KitGraphTest, SinkThatAcceptsNoOfferedTypeFailsCleanly) {
    ComPtr<IBaseFilter> source = EnumeratedSource();
    ASSERT_TRUE(source);
    ComPtr<CTestSinkFilter> refusing = CTestSinkFilter::Create(Accepting({}));
    // Default options accept any video type, which makes this sink the counterpart that shows the
    // source is still usable.
    ComPtr<CTestSinkFilter> accepting = CTestSinkFilter::Create();
    TestGraph graph;
    ASSERT_EQ(S_OK, graph.Add(source.Get(), L"Source"));
    ASSERT_EQ(S_OK, graph.Add(refusing.Get(), L"Refusing sink"));
    ASSERT_EQ(S_OK, graph.Add(accepting.Get(), L"Accepting sink"));

    ComPtr<IPin> output = FreePin(source.Get(), PINDIR_OUTPUT);
    ASSERT_TRUE(output);
    // ConnectDirect inserts no converter, and the null type leaves the choice to the pins. All
    // offers are therefore tried and refused before this code comes back.
    EXPECT_EQ(VFW_E_NO_ACCEPTABLE_TYPES, graph.Graph()->ConnectDirect(output.Get(), &refusing->Input(), nullptr));
    ComPtr<IPin> peer;
    // Both ends are checked, since a failed attempt could leave one pin believing that it is
    // connected.
    EXPECT_EQ(VFW_E_NOT_CONNECTED, output->ConnectedTo(&peer));
    EXPECT_FALSE(refusing->Input().IsConnected());

    // Nothing of the failed attempt stays behind: the pin connects and streams afterwards.
    ASSERT_EQ(S_OK, graph.Graph()->ConnectDirect(output.Get(), &accepting->Input(), nullptr));
    // Streaming shows that the second connection also has a working allocator, not just an agreed
    // type.
    ASSERT_EQ(S_OK, graph.RunUntilSamples(accepting->Log(), 2));
    ASSERT_EQ(S_OK, graph.Stop());
}

TEST_F(KitGraphTest, CaptureGraphBuilderCannotRenderToARefusingSink) {
    ComPtr<IBaseFilter> source = EnumeratedSource();
    ASSERT_TRUE(source);
    ComPtr<CTestSinkFilter> refusing = CTestSinkFilter::Create(Accepting({}));
    TestGraph graph;
    ASSERT_EQ(S_OK, graph.Add(source.Get(), L"Source"));
    ASSERT_EQ(S_OK, graph.Add(refusing.Get(), L"Refusing sink"));
    // Only failure is required, not a particular code, as the builder decides which one it reports
    // after trying its own ways to connect.
    EXPECT_TRUE(FAILED(graph.RenderCapture(source.Get(), nullptr, refusing.Get())));
    EXPECT_FALSE(refusing->Input().IsConnected());
}

struct AllocatorCase {
    const char* name;
    // Decides whether the sink's input pin brings its own allocator, and with it which branch of
    // the test below applies.
    bool sinkOffersOne;
};

class KitGraphAllocatorTest : public KitGraphTest, public ::testing::WithParamInterface<AllocatorCase> {};

// A downstream pin without an allocator of its own gets the system memory allocator; one that
// offers its own gets that one. Either way the input pin's requirements are honoured.
TEST_P(KitGraphAllocatorTest, SamplesComeFromTheNegotiatedAllocator) {
    ComPtr<IBaseFilter> source = EnumeratedSource();
    ASSERT_TRUE(source);
    SinkOptions options;
    options.ownAllocator = GetParam().sinkOffersOne;
    // The fields are buffer count, buffer size, alignment and prefix. The sink asks for 4 buffers
    // aligned to 16 bytes and leaves the size at 0, so the size has to come from the source.
    options.allocatorRequirements = ALLOCATOR_PROPERTIES{4, 0, 16, 0};
    ComPtr<CTestSinkFilter> sink = CTestSinkFilter::Create(options);
    TestGraph graph;
    ASSERT_EQ(S_OK, graph.Add(source.Get(), L"Source"));
    ASSERT_EQ(S_OK, graph.Add(sink.Get(), L"Sink"));
    // Directly connected: a Smart Tee would negotiate the allocator instead of the sink.
    ASSERT_EQ(S_OK, graph.RenderStream(nullptr, source.Get(), nullptr, sink.Get()));

    // The allocator that the output pin announced to the sink once the negotiation was over.
    ComPtr<IMemAllocator> allocator = sink->Input().NotifiedAllocator();
    ASSERT_TRUE(allocator);
    if (GetParam().sinkOffersOne) {
        // Compares object identity, so another allocator with equal properties would not pass.
        EXPECT_TRUE(SameObject(allocator.Get(), sink->Input().OwnAllocator().Get()));
    } else {
        EXPECT_FALSE(sink->Input().OwnAllocator());
    }
    ALLOCATOR_PROPERTIES properties{};
    ASSERT_EQ(S_OK, allocator->GetProperties(&properties));
    EXPECT_EQ(4, properties.cBuffers);
    EXPECT_EQ(16, properties.cbAlign);
    // A lower bound only, because an allocator may make buffers larger than one RGB24 frame, for
    // example to suit the alignment.
    EXPECT_GE(properties.cbBuffer, kTestFrameWidth * kTestFrameHeight * 3);

    // Running the graph proves that the chosen allocator can be committed and really supplies
    // samples.
    ASSERT_EQ(S_OK, graph.RunUntilSamples(sink->Log(), 3));
    ASSERT_EQ(S_OK, graph.Stop());
}

INSTANTIATE_TEST_SUITE_P(Allocators, KitGraphAllocatorTest,
                         ::testing::Values(AllocatorCase{"SystemMemoryAllocator", false},
                                           AllocatorCase{"SinksOwn", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The kit's filter and pins driven directly: the test source and the test sink built in this
// program, connected in a real filter graph.

#include <windows.h>
#include <dshow.h>
#include <dvdmedia.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dshow/adoptreference.h"
#include "platform/dshow/mediatypes.h"
#include "platform/dshow/modulestate.h"
#include "tests/platform/dshow/pushsourcefilter.h"
#include "tests/platform/dshow/testsourceids.h"
#include "tests/support/cominit.h"
#include "tests/support/testgraph.h"
#include "tests/support/testsinkfilter.h"

using Microsoft::WRL::ComPtr;

namespace {

// The filter object behind an IBaseFilter of this program's test source.
struct Source {
    ComPtr<IBaseFilter> filter;
    CPushSourceFilter* object = nullptr;
    CPushSourcePin& Pin() const { return object->Output(); }
};

Source NewSource() {
    HRESULT hr = S_OK;
    auto* object = static_cast<CPushSourceFilter*>(CPushSourceFilter::CreateInstance(nullptr, &hr));
    return Source{ComPtr<IBaseFilter>(object), object};
}

CMediaType Offered(CPushSourcePin& pin, int position) {
    CMediaType type;
    EXPECT_EQ(S_OK, pin.GetMediaType(position, &type));
    return type;
}

// Fails allocation number `failing` (from 1) of the task allocator on the armed thread while registered.
class FailingMallocSpy final : public IMallocSpy {
public:
    void Arm(int failing) {
        m_left = failing;
        m_thread = GetCurrentThreadId();
    }
    bool Failed() const { return m_left == 0; }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = riid == IID_IUnknown || riid == IID_IMallocSpy ? this : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }  // static
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP_(SIZE_T) PreAlloc(SIZE_T request) override {
        return GetCurrentThreadId() == m_thread && m_left > 0 && --m_left == 0 ? 0 : request;
    }
    STDMETHODIMP_(void*) PostAlloc(void* actual) override { return actual; }
    STDMETHODIMP_(void*) PreFree(void* request, BOOL) override { return request; }
    STDMETHODIMP_(void) PostFree(BOOL) override {}
    STDMETHODIMP_(SIZE_T) PreRealloc(void* request, SIZE_T size, void** newRequest, BOOL) override {
        *newRequest = request;
        return size;
    }
    STDMETHODIMP_(void*) PostRealloc(void* actual, BOOL) override { return actual; }
    STDMETHODIMP_(void*) PreGetSize(void* request, BOOL) override { return request; }
    STDMETHODIMP_(SIZE_T) PostGetSize(SIZE_T actual, BOOL) override { return actual; }
    STDMETHODIMP_(void*) PreDidAlloc(void* request, BOOL) override { return request; }
    STDMETHODIMP_(int) PostDidAlloc(void*, BOOL, int actual) override { return actual; }
    STDMETHODIMP_(void) PreHeapMinimize() override {}
    STDMETHODIMP_(void) PostHeapMinimize() override {}

private:
    int m_left = -1;
    DWORD m_thread = 0;
};

class KitPinTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(com.Result())); }
    void TearDown() override { EXPECT_EQ(0, KitLiveObjects()) << "every kit object was destroyed"; }

    ScopedComInit com;
};

TEST_F(KitPinTest, StreamNotificationsPassDownstreamAndNotUpstream) {
    Source source = NewSource();
    ComPtr<CTestSinkFilter> sink = CTestSinkFilter::Create();
    {
        TestGraph graph;
        ASSERT_EQ(S_OK, graph.AddConnected(source.filter.Get(), sink.Get()));

        CPushSourcePin& pin = source.Pin();
        EXPECT_EQ(S_OK, pin.DeliverNewSegment(10, 20, 1.5));
        EXPECT_EQ(S_OK, pin.DeliverBeginFlush());
        EXPECT_EQ(S_OK, pin.DeliverEndFlush());
        EXPECT_EQ(S_OK, pin.DeliverEndOfStream());
        const StreamNotifications seen = sink->Log().Notifications();
        EXPECT_EQ(1, seen.newSegment);
        EXPECT_EQ(10, seen.segmentStart);
        EXPECT_EQ(20, seen.segmentStop);
        EXPECT_EQ(1.5, seen.segmentRate);
        EXPECT_EQ(1, seen.beginFlush);
        EXPECT_EQ(1, seen.endFlush);
        EXPECT_EQ(1, seen.endOfStream);

        EXPECT_EQ(E_UNEXPECTED, pin.EndOfStream());
        EXPECT_EQ(E_UNEXPECTED, pin.BeginFlush());
        EXPECT_EQ(E_UNEXPECTED, pin.EndFlush());
    }
    // Disconnected again: nothing to pass on to.
    CPushSourcePin& pin = source.Pin();
    EXPECT_EQ(VFW_E_NOT_CONNECTED, pin.DeliverEndOfStream());
    EXPECT_EQ(VFW_E_NOT_CONNECTED, pin.DeliverBeginFlush());
    EXPECT_EQ(VFW_E_NOT_CONNECTED, pin.DeliverEndFlush());
    EXPECT_EQ(VFW_E_NOT_CONNECTED, pin.DeliverNewSegment(0, 1, 1.0));
    EXPECT_EQ(VFW_E_NOT_CONNECTED, pin.Deliver(nullptr));
}

TEST_F(KitPinTest, QualityMessagesReachTheUpstreamPinOrTheSinkSetOnAPin) {
    Source source = NewSource();
    ComPtr<CTestSinkFilter> sink = CTestSinkFilter::Create();
    TestGraph graph;
    ASSERT_EQ(S_OK, graph.AddConnected(source.filter.Get(), sink.Get()));

    const Quality late{Famine, 500, 1000000, 0};
    ASSERT_EQ(S_OK, sink->Input().NotifyUpstream(late));
    EXPECT_EQ(1, source.Pin().QualityMessages());
    EXPECT_EQ(500, source.Pin().LastQuality().Proportion);
    EXPECT_EQ(1000000, source.Pin().LastQuality().Late);

    // A pin that does not handle quality itself passes messages to its quality sink, if any.
    IQualityControl* sinkPinControl = &sink->Input();
    EXPECT_EQ(E_NOTIMPL, sinkPinControl->Notify(sink.Get(), late));
    ASSERT_EQ(S_OK, sinkPinControl->SetSink(&source.Pin()));
    EXPECT_EQ(S_OK, sinkPinControl->Notify(sink.Get(), late));
    EXPECT_EQ(2, source.Pin().QualityMessages());
    sinkPinControl->SetSink(nullptr);
}

TEST_F(KitPinTest, MediaTypeEnumeratorListsThePreferredTypesInOrder) {
    Source source = NewSource();
    ComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(S_OK, source.Pin().EnumMediaTypes(&types));

    AM_MEDIA_TYPE* batch[4] = {};
    ULONG fetched = 0;
    EXPECT_EQ(S_FALSE, types->Next(4, batch, &fetched));
    ASSERT_EQ(3u, fetched);
    for (ULONG i = 0; i < fetched; ++i) {
        EXPECT_TRUE(CMediaType(*batch[i]) == Offered(source.Pin(), static_cast<int>(i)));
        DeleteMediaType(batch[i]);
    }
    EXPECT_EQ(E_INVALIDARG, types->Next(2, batch, nullptr)) << "several need a fetched count";

    ASSERT_EQ(S_OK, types->Reset());
    EXPECT_EQ(S_OK, types->Skip(1));
    ComPtr<IEnumMediaTypes> clone;
    ASSERT_EQ(S_OK, types->Clone(&clone));
    AM_MEDIA_TYPE* second = nullptr;
    ASSERT_EQ(S_OK, clone->Next(1, &second, nullptr));
    EXPECT_EQ(FORMAT_VideoInfo2, second->formattype) << "a clone continues where it was made";
    DeleteMediaType(second);
    EXPECT_EQ(S_FALSE, types->Skip(5));

    source.Pin().IncrementTypeVersion();
    EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, types->Next(1, batch, nullptr));
    ASSERT_EQ(S_OK, types->Reset());
    ASSERT_EQ(S_OK, types->Next(1, batch, nullptr));
    DeleteMediaType(batch[0]);
}

TEST_F(KitPinTest, MediaTypeEnumeratorOutOfMemoryHandsOutNoneAndStaysInPlace) {
    Source source = NewSource();
    // Static: COM keeps a spy registered until every block allocated under it is freed.
    static FailingMallocSpy spy;
    bool ranOut = false;
    for (int failing = 1;; ++failing) {
        SCOPED_TRACE(failing);
        ComPtr<IEnumMediaTypes> types;
        ASSERT_EQ(S_OK, source.Pin().EnumMediaTypes(&types));
        ASSERT_EQ(S_OK, types->Skip(1));
        AM_MEDIA_TYPE* batch[2] = {};
        ULONG fetched = 0;
        spy.Arm(failing);
        ASSERT_EQ(S_OK, CoRegisterMallocSpy(&spy));
        const HRESULT hr = types->Next(2, batch, &fetched);
        for (ULONG i = 0; i < fetched; ++i)
            DeleteMediaType(batch[i]);
        ASSERT_EQ(S_OK, CoRevokeMallocSpy());
        if (!spy.Failed()) {
            EXPECT_EQ(S_OK, hr);
            break;
        }
        // Where the pin cannot make a type the list ends there: the kit reads any result but S_OK as
        // its end. Only a type that cannot be handed out fails the call.
        if (hr != E_OUTOFMEMORY)
            continue;
        ranOut = true;
        EXPECT_EQ(0u, fetched);
        ASSERT_EQ(S_OK, types->Next(2, batch, &fetched));
        for (ULONG i = 0; i < fetched; ++i) {
            EXPECT_TRUE(CMediaType(*batch[i]) == Offered(source.Pin(), static_cast<int>(i) + 1));
            DeleteMediaType(batch[i]);
        }
    }
    EXPECT_TRUE(ranOut) << "no failed allocation made Next fail";
}

TEST_F(KitPinTest, PinEnumeratorListsThePinsAndNoticesNewOnes) {
    Source source = NewSource();
    ComPtr<IEnumPins> pins;
    ASSERT_EQ(S_OK, source.filter->EnumPins(&pins));
    IPin* batch[2] = {};
    ULONG fetched = 0;
    EXPECT_EQ(S_FALSE, pins->Next(2, batch, &fetched));
    ASSERT_EQ(1u, fetched);
    EXPECT_TRUE(SameObject(batch[0], static_cast<IPin*>(&source.Pin())));
    AdoptReference(batch[0]);

    source.object->IncrementPinVersion();
    EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, pins->Next(1, batch, nullptr));
    EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, pins->Skip(1));
    ASSERT_EQ(S_OK, pins->Reset());
    EXPECT_EQ(S_OK, pins->Skip(1));
    EXPECT_EQ(S_FALSE, pins->Skip(1));
}

TEST_F(KitPinTest, FilterKnowsItsGraphNameStateClockAndPins) {
    Source source = NewSource();
    ComPtr<CTestSinkFilter> sink = CTestSinkFilter::Create();
    {
        TestGraph graph;
        ASSERT_EQ(S_OK, graph.Add(source.filter.Get(), L"Named source"));
        ASSERT_EQ(S_OK, graph.Add(sink.Get(), L"Sink"));
        FILTER_INFO info{};
        ASSERT_EQ(S_OK, source.filter->QueryFilterInfo(&info));
        ComPtr<IFilterGraph> member = AdoptReference(info.pGraph);
        EXPECT_EQ(std::wstring(L"Named source"), info.achName);
        EXPECT_TRUE(SameObject(member.Get(), graph.Graph()));

        ComPtr<IPin> found;
        ASSERT_EQ(S_OK, source.filter->FindPin(kKitTestSourcePinName, &found));
        EXPECT_TRUE(SameObject(found.Get(), static_cast<IPin*>(&source.Pin())));
        EXPECT_EQ(VFW_E_NOT_FOUND, source.filter->FindPin(L"Input", &found));
        EXPECT_EQ(nullptr, found.Get());

        ASSERT_EQ(S_OK, graph.ConnectDirect(source.filter.Get(), sink.Get(), nullptr));
        FILTER_STATE state;
        EXPECT_EQ(E_POINTER, source.filter->GetState(0, nullptr));
        ASSERT_HRESULT_SUCCEEDED(graph.Pause());
        ASSERT_EQ(S_OK, source.filter->GetState(0, &state));
        EXPECT_EQ(State_Paused, state);
        ASSERT_EQ(S_OK, graph.Run());
        ASSERT_EQ(S_OK, source.filter->GetState(0, &state));
        EXPECT_EQ(State_Running, state);
        ComPtr<IReferenceClock> clock;
        ASSERT_EQ(S_OK, source.filter->GetSyncSource(&clock));
        EXPECT_TRUE(clock) << "the graph hands its clock to every filter";
        REFERENCE_TIME streamTime = -1;
        EXPECT_EQ(S_OK, source.object->StreamTime(streamTime));
        ASSERT_EQ(S_OK, graph.Stop());
        ASSERT_EQ(S_OK, source.filter->GetState(0, &state));
        EXPECT_EQ(State_Stopped, state);
    }
    FILTER_INFO info{};
    ASSERT_EQ(S_OK, source.filter->QueryFilterInfo(&info));
    EXPECT_EQ(nullptr, info.pGraph) << "leaving the graph";
    EXPECT_EQ(std::wstring(), info.achName);
}

AM_MEDIA_TYPE PartialType(const GUID& subtype) {
    AM_MEDIA_TYPE type{};
    type.majortype = MEDIATYPE_Video;
    type.subtype = subtype;
    return type;
}

TEST_F(KitPinTest, ConnectTriesTheGivenTypeOrTheOffersMatchingIt) {
    Source source = NewSource();
    const CMediaType rgb32 = Offered(source.Pin(), 2);
    CMediaType unoffered = Offered(source.Pin(), 0);
    reinterpret_cast<VIDEOINFOHEADER*>(unoffered.Format())->bmiHeader.biWidth = 32;
    const AM_MEDIA_TYPE rgb32Partial = PartialType(MEDIASUBTYPE_RGB32);
    const AM_MEDIA_TYPE rgb565Partial = PartialType(MEDIASUBTYPE_RGB565);

    struct Case {
        const char* name;
        const AM_MEDIA_TYPE* given;
        HRESULT expected;
    };
    const Case cases[] = {
        {"complete offered type", &rgb32, S_OK},
        {"partial type matching an offer", &rgb32Partial, S_OK},
        {"complete type not offered", &unoffered, VFW_E_TYPE_NOT_ACCEPTED},
        {"partial type matching no offer", &rgb565Partial, VFW_E_NO_ACCEPTABLE_TYPES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<CTestSinkFilter> sink = CTestSinkFilter::Create();
        EXPECT_EQ(c.expected, source.Pin().Connect(&sink->Input(), c.given));
        EXPECT_EQ(SUCCEEDED(c.expected), source.Pin().IsConnected());
        EXPECT_EQ(SUCCEEDED(c.expected), sink->Input().IsConnected());
        if (SUCCEEDED(c.expected)) {
            AM_MEDIA_TYPE connection{};
            ASSERT_EQ(S_OK, source.Pin().ConnectionMediaType(&connection));
            EXPECT_TRUE(CMediaType(connection) == rgb32);
            FreeMediaType(connection);
            EXPECT_EQ(S_OK, sink->Input().Disconnect());
            EXPECT_EQ(S_OK, source.Pin().Disconnect());
        }
    }
}

TEST_F(KitPinTest, ConnectionRefusesWhatTheStateDoesNotAllow) {
    Source source = NewSource();
    Source other = NewSource();
    ComPtr<CTestSinkFilter> sink = CTestSinkFilter::Create();
    CPushSourcePin& pin = source.Pin();

    AM_MEDIA_TYPE unconnected{};
    EXPECT_EQ(VFW_E_NOT_CONNECTED, pin.ConnectionMediaType(&unconnected));
    EXPECT_EQ(S_FALSE, pin.Disconnect());
    EXPECT_EQ(VFW_E_INVALID_DIRECTION, pin.Connect(&other.Pin(), nullptr));
    const CMediaType offered = Offered(pin, 1);
    EXPECT_EQ(S_OK, pin.QueryAccept(&offered));
    const AM_MEDIA_TYPE rgb565 = PartialType(MEDIASUBTYPE_RGB565);
    EXPECT_EQ(S_FALSE, pin.QueryAccept(&rgb565));

    TestGraph graph;
    ASSERT_EQ(S_OK, graph.AddConnected(source.filter.Get(), sink.Get()));
    EXPECT_EQ(VFW_E_ALREADY_CONNECTED, pin.Connect(&sink->Input(), nullptr));
    EXPECT_EQ(VFW_E_ALREADY_CONNECTED, sink->Input().ReceiveConnection(&other.Pin(), &offered));
    ASSERT_EQ(S_OK, graph.Run());
    EXPECT_EQ(VFW_E_NOT_STOPPED, pin.Disconnect());
    ASSERT_EQ(S_OK, graph.Stop());
    EXPECT_EQ(S_OK, pin.Disconnect());
}

// A pin of the test source that counts its activations and can refuse them after doing its
// part, as a pin whose device fails to start does.
class CountingPin : public CPushSourcePin {
public:
    CountingPin(CBaseFilter* filter, CCritSec* lock, HRESULT activeResult)
        : CPushSourcePin(filter, lock, nullptr), m_activeResult(activeResult) {}
    HRESULT Active() override {
        ++actives;
        const HRESULT hr = CPushSourcePin::Active();
        return FAILED(hr) ? hr : m_activeResult;
    }
    HRESULT Inactive() override {
        ++inactives;
        return CPushSourcePin::Inactive();
    }
    int actives = 0;
    int inactives = 0;

private:
    const HRESULT m_activeResult;
};

class CTwoPinSource : public CCritSec, public CBaseFilter {
public:
    CTwoPinSource()
        : CBaseFilter(L"Two-pin source", nullptr, this, CLSID_NULL),
          first(std::make_unique<CountingPin>(this, this, S_OK)),
          second(std::make_unique<CountingPin>(this, this, E_FAIL)) {}
    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int index) override { return index == 0 ? first.get() : index == 1 ? second.get() : nullptr; }
    const std::unique_ptr<CountingPin> first;
    const std::unique_ptr<CountingPin> second;
};

TEST_F(KitPinTest, PauseThatFailsLeavesNoPinActive) {
    ComPtr<CTwoPinSource> source(new CTwoPinSource);
    ComPtr<CTestSinkFilter> firstSink = CTestSinkFilter::Create();
    ComPtr<CTestSinkFilter> secondSink = CTestSinkFilter::Create();
    ASSERT_EQ(S_OK, source->first->Connect(&firstSink->Input(), nullptr));
    ASSERT_EQ(S_OK, source->second->Connect(&secondSink->Input(), nullptr));

    EXPECT_EQ(E_FAIL, source->Pause());
    FILTER_STATE state;
    ASSERT_EQ(S_OK, source->GetState(0, &state));
    EXPECT_EQ(State_Stopped, state);
    EXPECT_EQ(1, source->first->actives);
    EXPECT_EQ(1, source->first->inactives);
    EXPECT_EQ(1, source->second->actives);
    EXPECT_EQ(1, source->second->inactives);

    EXPECT_EQ(S_OK, source->Stop());
    EXPECT_EQ(1, source->first->inactives) << "a stopped filter deactivates nothing";
    source->first->Disconnect();
    source->second->Disconnect();
    firstSink->Input().Disconnect();
    secondSink->Input().Disconnect();
}

}  // namespace

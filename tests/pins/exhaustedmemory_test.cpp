// Every COM method of the pins with memory running out at each of its allocations in turn: the
// method gives a result (E_OUTOFMEMORY, or whatever it makes of the failure), never an exception,
// and the pin works as before afterwards. The filter is built in this process, whose operator new
// fails on request on the test's own thread.
#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include "common/classids.h"
#include "filter/sourcefilter.h"
#include "platform/dshow/mediatype.h"
#include "platform/dshow/mediatypes.h"
#include "tests/module/emulatedcameras.h"
#include "tests/support/cominit.h"
#include "tests/support/testgraph.h"
#include "tests/support/testsinkfilter.h"

using Microsoft::WRL::ComPtr;

namespace {

// The allocation of this thread that fails (counting from 1), 0: none; and whether it came.
thread_local int t_failingAllocation = 0;
// Set at the moment operator new throws on request. FailEveryAllocation clears it before each run
// and reads it afterwards, to tell a run that met the failure from one that finished without
// reaching it.
thread_local bool t_allocationFailed = false;

}  // namespace

// Counts down to the allocation that is to fail: from 3, two allocations pass and the third
// throws. The counter then rests at 0, so later allocations of the same run succeed, among them
// those made while the failure is handled. The library's array forms come through here too.
void* operator new(std::size_t size) {
    if (t_failingAllocation > 0 && --t_failingAllocation == 0) {
        t_allocationFailed = true;
        throw std::bad_alloc();
    }
    // malloc may return null for a size of 0, which would look like exhausted memory, so at least
    // one byte is asked for.
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

// `call` is repeated once per failing allocation, so it must free what it obtains and leave the
// filter ready for the next run, also when a step in it fails.
struct MethodCase {
    const char* name;
    std::function<HRESULT()> call;
};

class ExhaustedMemory : public testing::Test {
protected:
    void SetUp() override {
        LoadCameras({EmulatedCamera("QC-64", {"Mono8", "BayerRG8"})});
        HRESULT hr = S_OK;
        m_filter = new CQuorinGenICamSourceFilter(nullptr, &hr, CLSID_QuorinGenICamSource);
        ASSERT_EQ(hr, S_OK);
        // This reference keeps the filter alive. The raw pointers to the filter and its pins own
        // nothing and are valid only as long as the filter is.
        m_filterReference = static_cast<IBaseFilter*>(m_filter);
        m_capture = static_cast<CQuorinGenICamCapturePin*>(m_filter->GetPin(0));
        m_preview = m_filter->GetPin(1);
        ASSERT_EQ(m_graph.Add(m_filter, L"Source"), S_OK);
        SinkOptions options;
        // The camera offers Mono8 and BayerRG8, so a sink that takes only RGB24 makes the
        // connection use a converted type.
        options.acceptedSubtypes = std::vector<GUID>{MEDIASUBTYPE_RGB24};
        m_sink = CTestSinkFilter::Create(options);
        ASSERT_EQ(m_graph.Add(m_sink.Get(), L"Sink"), S_OK);
    }

    void TearDown() override {
        // The graph lets go of the filter first, then the fixture's own reference goes, and the
        // cameras are reset last.
        m_graph.Clear();
        m_filterReference.Reset();
        ResetCameras();
    }

    // Runs the case with each of its allocations failing in turn, until one run needs no more.
    static void FailEveryAllocation(const MethodCase& method) {
        // A method with three allocations runs four times: the runs for 1, 2 and 3 each lose one
        // allocation, the fourth never reaches its failing one and ends the loop. The upper bound
        // stops a method whose allocations never run out.
        for (int failing = 1; failing < 10000; ++failing) {
            t_allocationFailed = false;
            t_failingAllocation = failing;
            HRESULT hr = S_OK;
            bool escaped = false;
            try {
                hr = method.call();
            } catch (...) {
                escaped = true;
            }
            // Disarmed before the checks, because a counter still running would make the test
            // framework's own allocations fail.
            t_failingAllocation = 0;
            EXPECT_FALSE(escaped) << method.name << ": an exception left the method at allocation " << failing;
            // Only the run without a failure has to succeed. In the others any result is accepted,
            // since a method may absorb the failure and still succeed.
            if (!t_allocationFailed) {
                EXPECT_TRUE(SUCCEEDED(hr)) << method.name << " with memory enough: 0x" << std::hex << hr;
                return;
            }
        }
        ADD_FAILURE() << method.name << " never ran through";
    }

    // The camera's first capability, as a host would pass it back.
    CMediaType FirstCapability() {
        AM_MEDIA_TYPE* type = nullptr;
        VIDEO_STREAM_CONFIG_CAPS caps;
        // The empty type returned here has no format block, which the test asserts on before it
        // uses the capability.
        if (FAILED(m_capture->GetStreamCaps(0, &type, reinterpret_cast<BYTE*>(&caps))))
            return {};
        return AdoptMediaType(type);
    }

    // Declared first and so destroyed last, after the graph and the smart pointers below have
    // released their COM objects.
    ScopedComInit m_com;
    TestGraph m_graph;
    CQuorinGenICamSourceFilter* m_filter = nullptr;
    ComPtr<IBaseFilter> m_filterReference;
    CQuorinGenICamCapturePin* m_capture = nullptr;
    IPin* m_preview = nullptr;
    ComPtr<CTestSinkFilter> m_sink;
};

TEST_F(ExhaustedMemory, EveryPinMethodGivesAResult) {
    // Fetched while no allocation is set to fail; SetFormat and QueryAccept both use it in all
    // their runs.
    const CMediaType capability = FirstCapability();
    ASSERT_TRUE(capability.pbFormat);
    const std::vector<MethodCase> cases = {
        {"GetNumberOfCapabilities",
         [&] {
             int count = 0, size = 0;
             return m_capture->GetNumberOfCapabilities(&count, &size);
         }},
        {"GetStreamCaps",
         [&] {
             AM_MEDIA_TYPE* type = nullptr;
             VIDEO_STREAM_CONFIG_CAPS caps;
             const HRESULT hr = m_capture->GetStreamCaps(1, &type, reinterpret_cast<BYTE*>(&caps));
             AdoptMediaType(type);  // let go
             return hr;
         }},
        {"GetFormat",
         [&] {
             AM_MEDIA_TYPE* type = nullptr;
             const HRESULT hr = m_capture->GetFormat(&type);
             AdoptMediaType(type);  // let go
             return hr;
         }},
        {"SetFormat", [&] { return m_capture->SetFormat(const_cast<CMediaType*>(&capability)); }},
        {"QueryAccept", [&] { return m_capture->QueryAccept(&capability) == S_OK ? S_OK : E_FAIL; }},
        {"EnumMediaTypes",
         [&] {
             IEnumMediaTypes* types = nullptr;
             HRESULT hr = m_preview->EnumMediaTypes(&types);
             if (FAILED(hr))
                 return hr;
             AM_MEDIA_TYPE* type = nullptr;
             hr = types->Next(1, &type, nullptr);
             AdoptMediaType(type);  // let go
             types->Release();
             return hr;
         }},
        {"QueryId",
         [&] {
             LPWSTR id = nullptr;
             const HRESULT hr = m_preview->QueryId(&id);
             // Freeing null does nothing, so a failed QueryId needs no branch of its own.
             CoTaskMemFree(id);
             return hr;
         }},
        {"IKsPropertySet::Get",
         [&] {
             GUID category;
             DWORD returned = 0;
             return static_cast<IKsPropertySet*>(m_capture)->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0,
                                                                 &category, sizeof(category), &returned);
         }},
        {"GetPages",
         [&] {
             CAUUID pages = {};
             const HRESULT hr = m_capture->GetPages(&pages);
             CoTaskMemFree(pages.pElems);
             return hr;
         }},
        {"Connect, Run, Stop, Disconnect",
         [&] {
             HRESULT hr = m_graph.Graph()->ConnectDirect(m_capture, &m_sink->Input(), nullptr);
             // When this run has lost an allocation, a refusal is a valid result and is passed on.
             // Otherwise the refusal may stem from the run before, so the connection is tried once
             // more; the countdown goes on through that second attempt, which can still meet the
             // failure.
             if (hr == VFW_E_NO_ACCEPTABLE_TYPES && !t_allocationFailed) {
                 // A preparation that failed just before refuses connections for a second.
                 Sleep(1100);
                 hr = m_graph.Graph()->ConnectDirect(m_capture, &m_sink->Input(), nullptr);
             }
             if (SUCCEEDED(hr))
                 hr = m_filter->Run(0);
             // Done whatever failed above, so that the next run starts stopped and unconnected.
             // Both ends are disconnected because a pin's Disconnect does not undo the other pin's
             // side. The first failure outranks the result of Stop.
             const HRESULT stopped = m_filter->Stop();
             m_capture->Disconnect();
             m_sink->Input().Disconnect();
             return FAILED(hr) ? hr : stopped;
         }},
        {"IAMDroppedFrames",
         [&] {
             long dropped = 0, delivered = 0, size = 0;
             HRESULT hr = m_capture->GetNumDropped(&dropped);
             if (SUCCEEDED(hr))
                 hr = m_capture->GetNumNotDropped(&delivered);
             if (SUCCEEDED(hr))
                 hr = m_capture->GetAverageFrameSize(&size);
             return hr == E_UNEXPECTED ? S_OK : hr;  // unconnected: no frame size
         }},
    };
    // The cases share one filter, so order counts: the format set by SetFormat is in place when
    // the connection is made, and IAMDroppedFrames comes after the pins were disconnected.
    for (const MethodCase& method : cases)
        FailEveryAllocation(method);
}

}  // namespace

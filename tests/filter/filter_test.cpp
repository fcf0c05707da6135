// The filter object as a host sees it: its pins, state, property pages and interface map.
#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/classids.h"
#include "quorin.h"
#include "tests/module/emulatedcameras.h"
#include "tests/module/sourcemodule.h"
#include "tests/support/cominit.h"
#include "tests/support/testgraph.h"
#include "tests/support/testsinkfilter.h"

using Microsoft::WRL::ComPtr;

namespace {

// Checks the filter from outside, through its COM interfaces alone. SetUp restores the default
// cameras and creates a new filter for each test, and the tests query whatever else they need from
// m_filter. The camera tests rely on that default: two cameras, the first of them opened by the
// filter itself. The connection test also builds a graph with a sink filter, whose scope decides
// how long the pin stays connected.
class SourceFilter : public testing::Test {
protected:
    void SetUp() override {
        ResetCameras();
        ASSERT_EQ(SourceModule::Get().CreateFilter(&m_filter), S_OK);
    }

    std::wstring PinName(IPin* pin) {
        PIN_INFO info = {};
        EXPECT_EQ(pin->QueryPinInfo(&info), S_OK);
        // QueryPinInfo hands out a counted reference to the owning filter; without this Release
        // the filter would never be destroyed.
        if (info.pFilter)
            info.pFilter->Release();
        return info.achName;
    }

    ScopedComInit m_com;
    ComPtr<IBaseFilter> m_filter;
};

TEST_F(SourceFilter, HasTheCapturePinAndThePreviewPinInThatOrder) {
    ComPtr<IEnumPins> pins;
    ASSERT_EQ(m_filter->EnumPins(&pins), S_OK);
    std::vector<std::wstring> names;
    ComPtr<IPin> pin;
    // ReleaseAndGetAddressOf lets go of the previous pin before the next is written. The count
    // output may be null because only one pin is asked for at a time.
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        PIN_DIRECTION direction;
        ASSERT_EQ(pin->QueryDirection(&direction), S_OK);
        EXPECT_EQ(direction, PINDIR_OUTPUT);
        names.push_back(PinName(pin.Get()));
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Capture", L"Preview"}));
}

TEST_F(SourceFilter, FindPinTakesNamesExactlyAndOtherwisePositions) {
    struct Case {
        const wchar_t* id;
        HRESULT result;
        const wchar_t* pin;
    };
    // Text that matches no pin name exactly is read as a number: "1" is the second pin, while
    // "abc" and the lower-case "preview" hold no digits, count as 0 and so find Capture. 7 and -1
    // lie outside the positions 0 and 1.
    const Case cases[] = {
        {L"Capture", S_OK, L"Capture"},   {L"Preview", S_OK, L"Preview"},    {L"1", S_OK, L"Preview"},
        {L"0", S_OK, L"Capture"},         {L"abc", S_OK, L"Capture"},        {L"preview", S_OK, L"Capture"},
        {L"7", VFW_E_NOT_FOUND, nullptr}, {L"-1", VFW_E_NOT_FOUND, nullptr},
    };
    for (const Case& c : cases) {
        ComPtr<IPin> pin;
        EXPECT_EQ(m_filter->FindPin(c.id, &pin), c.result) << c.id;
        if (c.pin) {
            ASSERT_NE(pin, nullptr) << c.id;
            EXPECT_EQ(PinName(pin.Get()), c.pin) << c.id;
        } else {
            // A failed lookup must leave the output null, so that the host has nothing to release.
            EXPECT_EQ(pin, nullptr) << c.id;
        }
    }
    EXPECT_EQ(m_filter->FindPin(L"Capture", nullptr), E_POINTER);
    ComPtr<IPin> none;
    EXPECT_EQ(m_filter->FindPin(nullptr, &none), E_POINTER);
    EXPECT_EQ(none, nullptr);
}

TEST_F(SourceFilter, PausedLiveSourceCannotCue) {
    // Preset to a state the filter is not in, so that State_Stopped must have been written by the
    // call.
    FILTER_STATE state = State_Running;
    EXPECT_EQ(m_filter->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
    ASSERT_EQ(m_filter->Pause(), S_OK);
    // A success code, not an error: the state is valid, but a live source delivers no samples
    // while paused, so the graph must not wait for one.
    EXPECT_EQ(m_filter->GetState(0, &state), VFW_S_CANT_CUE);
    EXPECT_EQ(state, State_Paused);
    EXPECT_EQ(m_filter->GetState(0, nullptr), E_POINTER);
    EXPECT_EQ(m_filter->Stop(), S_OK);
}

TEST_F(SourceFilter, PropertyPagesListCameraSetupFirst) {
    ComPtr<ISpecifyPropertyPages> pages;
    ASSERT_EQ(m_filter.As(&pages), S_OK);
    CAUUID list = {};
    ASSERT_EQ(pages->GetPages(&list), S_OK);
    // Fatal on purpose, since the lines below index three elements.
    ASSERT_EQ(list.cElems, 3u);
    EXPECT_EQ(list.pElems[0], CLSID_QuorinCameraSetupPage);
    EXPECT_EQ(list.pElems[1], CLSID_VideoProcAmpPropertyPage);
    EXPECT_EQ(list.pElems[2], CLSID_CameraControlPropertyPage);
    // GetPages allocates the array with the COM task allocator and leaves it to the caller to
    // free.
    CoTaskMemFree(list.pElems);
    EXPECT_EQ(pages->GetPages(nullptr), E_POINTER);
}

TEST_F(SourceFilter, AnswersItsInterfaces) {
    for (const IID& iid : {__uuidof(IQuorinGenICamSource), __uuidof(IQuorinGenICamConfigControl), IID_IAMVideoProcAmp,
                           IID_IAMCameraControl, IID_IBaseFilter, IID_IMediaFilter, IID_IPersist, IID_IPersistStream,
                           IID_IAMVideoControl, IID_ISpecifyPropertyPages, IID_IUnknown}) {
        // IUnknown can hold any of these, since every COM interface starts with its methods; the
        // pointer gives the reference back at the end of each round.
        ComPtr<IUnknown> object;
        EXPECT_EQ(m_filter->QueryInterface(iid, &object), S_OK);
    }
    // The pins' interfaces, not the filter's.
    for (const IID& iid : {IID_IAMStreamConfig, IID_IAMDroppedFrames}) {
        ComPtr<IUnknown> object;
        EXPECT_EQ(m_filter->QueryInterface(iid, &object), E_NOINTERFACE);
        EXPECT_EQ(object, nullptr);
    }
}

// Keeps a null BSTR, shown as "(null)", apart from an empty one; the check after the camera is
// closed depends on that.
std::wstring Text(BSTR text) {
    return text ? std::wstring(text, SysStringLen(text)) : L"(null)";
}

TEST_F(SourceFilter, ListsTheCamerasAndSwitchesBetweenThem) {
    ComPtr<IQuorinGenICamSource> cameras;
    ASSERT_EQ(m_filter.As(&cameras), S_OK);
    LONG count = 0;
    ASSERT_EQ(cameras->GetCameraCount(&count), S_OK);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(cameras->GetCameraCount(nullptr), E_POINTER);

    BSTR first = nullptr, second = nullptr, name = nullptr, selected = nullptr;
    ASSERT_EQ(cameras->GetCameraID(0, &first), S_OK);
    ASSERT_EQ(cameras->GetCameraID(1, &second), S_OK);
    EXPECT_EQ(cameras->GetCameraFriendlyName(1, &name), S_OK);
    EXPECT_NE(Text(name), L"");
    // The two nearest indexes outside the list: with two cameras the valid ones are 0 and 1, so -1
    // and 2 must be refused and leave the output null.
    for (LONG outside : {LONG{-1}, count}) {
        BSTR untouched = nullptr;
        EXPECT_EQ(cameras->GetCameraID(outside, &untouched), E_INVALIDARG);
        EXPECT_EQ(cameras->GetCameraFriendlyName(outside, &untouched), E_INVALIDARG);
        EXPECT_EQ(untouched, nullptr);
    }
    // The filter opened the first free camera; it switches to the second on request.
    ASSERT_EQ(cameras->GetSelectedCamera(&selected), S_OK);
    EXPECT_EQ(Text(selected), Text(first));
    SysFreeString(selected);
    EXPECT_EQ(cameras->SelectCamera(second), S_OK);
    ASSERT_EQ(cameras->GetSelectedCamera(&selected), S_OK);
    EXPECT_EQ(Text(selected), Text(second));
    SysFreeString(selected);

    // An unknown camera leaves the open one open; the empty identifier closes it.
    BSTR unknown = SysAllocString(L"no such camera");
    EXPECT_EQ(cameras->SelectCamera(unknown), E_INVALIDARG);
    // S_OK is the point here: it shows that a camera is still open after the refused choice.
    ASSERT_EQ(cameras->GetSelectedCamera(&selected), S_OK);
    SysFreeString(selected);
    BSTR empty = SysAllocString(L"");
    // The same code as for an unknown camera, but here the open camera is closed, as the next call
    // shows.
    EXPECT_EQ(cameras->SelectCamera(empty), E_INVALIDARG);
    // `selected` still holds the string freed above, so the call has to overwrite it even though
    // it fails; it gives an empty string, which the loop below frees.
    EXPECT_EQ(cameras->GetSelectedCamera(&selected), E_FAIL);
    EXPECT_EQ(Text(selected), L"");
    // SysFreeString accepts null, so strings that were never filled need no check.
    for (BSTR text : {first, second, name, selected, unknown, empty})
        SysFreeString(text);
}

TEST_F(SourceFilter, RefusesAnotherCameraWhileAPinIsConnected) {
    ComPtr<IQuorinGenICamSource> cameras;
    ASSERT_EQ(m_filter.As(&cameras), S_OK);
    BSTR second = nullptr;
    ASSERT_EQ(cameras->GetCameraID(1, &second), S_OK);
    {
        // Lives in a block of its own so that graph and sink are gone before the second attempt.
        TestGraph graph;
        ASSERT_EQ(graph.Result(), S_OK);
        const ComPtr<CTestSinkFilter> sink = CTestSinkFilter::Create();
        ASSERT_EQ(graph.AddConnected(m_filter.Get(), sink.Get()), S_OK);
        // The same identifier is accepted after the block, so the refusal is due to the connection
        // and not to the camera.
        EXPECT_EQ(cameras->SelectCamera(second), E_UNEXPECTED);
    }
    // Once the graph let go of the connection, the choice goes through.
    EXPECT_EQ(cameras->SelectCamera(second), S_OK);
    SysFreeString(second);
}

}  // namespace

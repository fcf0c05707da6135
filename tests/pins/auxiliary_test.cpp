// The pins' small interfaces: identifier, category, interface map, property page and frame size.
#include <windows.h>
#include <dshow.h>
#include <vfwmsgs.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/pins/pinfixture.h"

using Microsoft::WRL::ComPtr;

namespace {

// Each test runs once per pin: true stands for capture, false for preview. The tests call
// CreateSource before they ask for Pin().
class PinCategory : public PinTest, public testing::WithParamInterface<bool> {
protected:
    IPin* Pin() { return GetParam() ? m_capture.Get() : m_preview.Get(); }
    GUID Category() const { return GetParam() ? PIN_CATEGORY_CAPTURE : PIN_CATEGORY_PREVIEW; }
    const wchar_t* Name() const { return GetParam() ? L"Capture" : L"Preview"; }
};

TEST_P(PinCategory, IsReadOnlyThroughThePinPropertySet) {
    CreateSource({"Mono8"});
    ComPtr<IKsPropertySet> properties;
    // The temporary takes a reference of its own and gives it back at the end of the statement;
    // `properties` keeps the pin's interface.
    ASSERT_EQ(ComPtr<IPin>(Pin()).As(&properties), S_OK);

    GUID category = GUID_NULL;
    DWORD returned = 0;
    EXPECT_EQ(
        properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, sizeof(category), &returned),
        S_OK);
    EXPECT_EQ(returned, sizeof(GUID));
    EXPECT_EQ(category, Category());

    // A buffer one byte short of a GUID is refused, yet the size needed is still reported.
    // `returned` is zeroed first, or the 16 left by the call above would satisfy the check.
    returned = 0;
    EXPECT_EQ(properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, sizeof(category) - 1,
                              &returned),
              E_UNEXPECTED);
    EXPECT_EQ(returned, sizeof(GUID));
    returned = 0;
    // Without a buffer the call is a question about the size, which succeeds as long as there is
    // somewhere to put the answer. With neither pointer it is E_POINTER.
    EXPECT_EQ(properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, nullptr, 0, &returned), S_OK);
    EXPECT_EQ(returned, sizeof(GUID));
    EXPECT_EQ(properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, nullptr, 0, nullptr), E_POINTER);
    // The set is looked at before the property.
    EXPECT_EQ(properties->Get(GUID_NULL, 7, nullptr, 0, &category, sizeof(category), &returned),
              E_PROP_SET_UNSUPPORTED);
    EXPECT_EQ(properties->Get(AMPROPSETID_Pin, 7, nullptr, 0, &category, sizeof(category), &returned),
              E_PROP_ID_UNSUPPORTED);

    DWORD support = 0;
    EXPECT_EQ(properties->QuerySupported(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, &support), S_OK);
    // The GET flag stands alone, without the SET flag, which agrees with Set answering E_NOTIMPL
    // below.
    EXPECT_EQ(support, static_cast<DWORD>(KSPROPERTY_SUPPORT_GET));
    EXPECT_EQ(properties->QuerySupported(GUID_NULL, AMPROPERTY_PIN_CATEGORY, &support), E_PROP_SET_UNSUPPORTED);
    EXPECT_EQ(properties->Set(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, sizeof(category)),
              E_NOTIMPL);
}

TEST_P(PinCategory, PinIdentifierIsThePinName) {
    CreateSource({"Mono8"});
    LPWSTR id = nullptr;
    ASSERT_EQ(Pin()->QueryId(&id), S_OK);
    EXPECT_EQ(std::wstring(id), Name());
    // The caller owns the string from QueryId; the comparison above worked on a copy.
    CoTaskMemFree(id);
    EXPECT_EQ(Pin()->QueryId(nullptr), E_POINTER);
}

INSTANTIATE_TEST_SUITE_P(Pins, PinCategory, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Capture" : "Preview"; });

TEST_F(PinTest, OnlyTheCapturePinConfiguresTheStreamAndCountsFrames) {
    CreateSource({"Mono8"});
    for (const IID& iid : {IID_IAMStreamConfig, IID_IAMDroppedFrames, IID_ISpecifyPropertyPages}) {
        ComPtr<IUnknown> object;
        EXPECT_EQ(m_capture->QueryInterface(iid, &object), S_OK);
        // Passing &object again releases the capture pin's interface before this query.
        EXPECT_EQ(m_preview->QueryInterface(iid, &object), E_NOINTERFACE);
    }
    ComPtr<ISpecifyPropertyPages> pages;
    ASSERT_EQ(m_capture.As(&pages), S_OK);
    CAUUID list = {};
    ASSERT_EQ(pages->GetPages(&list), S_OK);
    ASSERT_EQ(list.cElems, 1u);
    EXPECT_EQ(list.pElems[0], CLSID_VideoStreamConfigPropertyPage);
    // The page array belongs to the caller, as the string of QueryId does.
    CoTaskMemFree(list.pElems);
}

TEST_F(PinTest, AverageFrameSizeNeedsAConnection) {
    CreateSource({"Mono8"});
    ComPtr<IAMDroppedFrames> frames;
    ASSERT_EQ(m_capture.As(&frames), S_OK);
    long size = 0;
    EXPECT_EQ(frames->GetAverageFrameSize(&size), E_UNEXPECTED);
    auto sink = ConnectSink(m_capture.Get(), MEDIASUBTYPE_RGB24);
    EXPECT_EQ(frames->GetAverageFrameSize(&size), S_OK);
    // Three bytes per pixel with no row padding. RGB24 rows are padded to four bytes, so the plain
    // product holds only for widths divisible by four: 64 gives 192 bytes, while 62 gives 186,
    // padded to 188.
    EXPECT_EQ(size, kCameraWidth * 3 * kCameraHeight);
    long info = 0, copied = 0;
    EXPECT_EQ(frames->GetDroppedInfo(1, &info, &copied), E_NOTIMPL);
}

}  // namespace

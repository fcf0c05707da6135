// Exposure and gain through the filter's IAMCameraControl and IAMVideoProcAmp, checked against the
// emulated camera's own features; and the control objects' life beyond the filter's.
#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/genicam/genapi.h"
#include "platform/velto/velto.h"
#include "quorin.h"
#include "tests/module/emulatedcameras.h"
#include "tests/module/sourcemodule.h"
#include "tests/support/cominit.h"

using Microsoft::WRL::ComPtr;

namespace {

// Drives exposure and gain through the filter's two COM controls and reads the effect back from
// the emulated camera's node map, so a control is not checked against its own answer. Open loads
// two cameras, creates the filter and queries both controls from it. Camera, ExposureUs and
// GainRaw look up the open device anew on every call, so they follow a change of camera. RangeOf
// and ExpectSteps carry a whole GetRange answer in one value. TearDown drops the interface
// pointers before it resets the cameras.
struct Range {
    HRESULT result = E_UNEXPECTED;
    // 111 is none of the expected values, so an output that GetRange leaves unwritten fails in
    // ExpectSteps instead of passing as a zero.
    LONG minimum = 111, maximum = 111, step = 111, defaultValue = 111, flags = 111;
};

// A template because both interfaces declare GetRange with the same parameters but share no base
// that declares it.
template <class Control>
Range RangeOf(Control* control, LONG property) {
    Range r;
    r.result = control->GetRange(property, &r.minimum, &r.maximum, &r.step, &r.defaultValue, &r.flags);
    return r;
}

// A range in steps of 1 without flags, as both controls give theirs.
void ExpectSteps(const Range& range, LONG minimum, LONG maximum, LONG defaultValue) {
    EXPECT_EQ(range.minimum, minimum);
    EXPECT_EQ(range.maximum, maximum);
    EXPECT_EQ(range.step, 1);
    EXPECT_EQ(range.defaultValue, defaultValue);
    EXPECT_EQ(range.flags, 0);
}

class CameraControls : public testing::Test {
protected:
    // Two cameras; the first may lack features (`omit`).
    void Open(const std::string& omit = "") {
        EmulatedCamera first("QC-A", {"Mono8"});
        // `omit` holds names that are already quoted and separated by commas; they are pasted into
        // a JSON array, as in "omit": ["ExposureMode", "GainSelector"].
        if (!omit.empty())
            first.extraJson = "\"omit\": [" + omit + "]";
        // The cameras must exist before the filter is created: the tests expect the new filter to
        // have one open without selecting it.
        LoadCameras({first, {"QC-B", {"Mono8"}}});
        ASSERT_EQ(SourceModule::Get().CreateFilter(&m_filter), S_OK);
        ASSERT_EQ(m_filter.As(&m_exposure), S_OK);
        ASSERT_EQ(m_filter.As(&m_gain), S_OK);
    }
    void TearDown() override {
        // Resetting an empty ComPtr does nothing, so tests that already released some of these can
        // still end here.
        m_exposure.Reset();
        m_gain.Reset();
        m_filter.Reset();
        ResetCameras();
    }

    // The open camera's device node map, straight from the emulation.
    GenApi::INodeMap* Camera() {
        // Needs m_filter to be set. The result is null when no device is open, and ExposureUs and
        // GainRaw use it directly, so both need an open camera.
        ComPtr<IQuorinGenICamConfigControl> channel;
        EXPECT_EQ(m_filter.As(&channel), S_OK);
        INT_PTR device = 0;
        EXPECT_EQ(channel->GetActiveDevice(&device), S_OK);
        return device ? reinterpret_cast<Velto::IVeltoDevice*>(device)->GetNodeMap() : nullptr;
    }
    double ExposureUs() { return GenApi::CFloatPtr(Camera()->GetNode("ExposureTimeAbs"))->GetValue(); }
    int64_t GainRaw() { return GenApi::CIntegerPtr(Camera()->GetNode("GainRaw"))->GetValue(); }

    // Both controls without a camera to work on.
    void ExpectEveryCallFails() {
        LONG value = 0, flags = 0;
        // GetRange answers E_NOTIMPL where Set and Get answer E_FAIL. The values are ones an open
        // camera accepts (-5 lies in -14..0, 5 in 0..500), so the failure comes from the absent
        // camera. Only the two controls are used, so this also works once m_filter is gone.
        EXPECT_EQ(RangeOf(m_exposure.Get(), CameraControl_Exposure).result, E_NOTIMPL);
        EXPECT_EQ(m_exposure->Set(CameraControl_Exposure, -5, 0), E_FAIL);
        EXPECT_EQ(m_exposure->Get(CameraControl_Exposure, &value, &flags), E_FAIL);
        EXPECT_EQ(RangeOf(m_gain.Get(), VideoProcAmp_Gain).result, E_NOTIMPL);
        EXPECT_EQ(m_gain->Set(VideoProcAmp_Gain, 5, 0), E_FAIL);
        EXPECT_EQ(m_gain->Get(VideoProcAmp_Gain, &value, &flags), E_FAIL);
    }

    HRESULT Select(const wchar_t* identifier) {
        ComPtr<IQuorinGenICamSource> cameras;
        EXPECT_EQ(m_filter.As(&cameras), S_OK);
        // The identifier has to be a BSTR, which carries its length in front of the text; as an
        // input it stays the caller's to free.
        BSTR text = SysAllocString(identifier);
        const HRESULT hr = cameras->SelectCamera(text);
        SysFreeString(text);
        return hr;
    }

    // Members are destroyed in reverse order, so this one, declared first, outlasts the interface
    // pointers below.
    ScopedComInit m_com;
    ComPtr<IBaseFilter> m_filter;
    ComPtr<IAMCameraControl> m_exposure;
    ComPtr<IAMVideoProcAmp> m_gain;
};

TEST_F(CameraControls, ExposureIsAPowerOfTwoOfASecond) {
    Open();
    // 10000 us in 35 .. 1000000 us.
    ASSERT_EQ(ExposureUs(), 10000);
    const Range range = RangeOf(m_exposure.Get(), CameraControl_Exposure);
    ASSERT_EQ(range.result, S_OK);
    // Exponents are cut toward zero: log2 of 35 us in seconds is about -14.8, giving -14; 1000000
    // us gives 0; and 10000 us is about -6.6, giving -6.
    ExpectSteps(range, -14, 0, -6);
    // The query moved the camera onto 2^-6 s.
    EXPECT_EQ(ExposureUs(), 15625);

    // The Auto flag is accepted but the value still applies: 2^-3 s is 125000 us.
    EXPECT_EQ(m_exposure->Set(CameraControl_Exposure, -3, CameraControl_Flags_Auto), S_OK);
    EXPECT_EQ(ExposureUs(), 125000);
    // 12345 is a marker: Get reports the value and leaves the flags as they were.
    LONG value = 0, flags = 12345;
    EXPECT_EQ(m_exposure->Get(CameraControl_Exposure, &value, &flags), S_OK);
    EXPECT_EQ(value, -3);
    EXPECT_EQ(flags, 12345);

    // Cut toward zero: 0.75 s reads as 0.
    GenApi::CFloatPtr(Camera()->GetNode("ExposureTimeAbs"))->SetValue(750000);
    // log2(0.75) is about -0.4; rounding down would give -1 instead of 0.
    EXPECT_EQ(m_exposure->Get(CameraControl_Exposure, &value, &flags), S_OK);
    EXPECT_EQ(value, 0);
    // Outside the camera's range: refused, the camera keeps its exposure.
    EXPECT_EQ(m_exposure->Set(CameraControl_Exposure, 3, 0), E_FAIL);
    // 2^3 s is 8000000 us, beyond the maximum of 1000000 us, so the 0.75 s written directly to the
    // node must still stand.
    EXPECT_EQ(ExposureUs(), 750000);
}

TEST_F(CameraControls, BrightnessAndGainAreTheCamerasRawGain) {
    Open();
    // Both properties stand for the same GainRaw value, so what is set through one is read through
    // the other below.
    for (LONG property : {LONG{VideoProcAmp_Brightness}, LONG{VideoProcAmp_Gain}}) {
        const Range range = RangeOf(m_gain.Get(), property);
        ASSERT_EQ(range.result, S_OK) << property;
        ExpectSteps(range, 0, 500, 0);
    }
    LONG value = 0, flags = 77;
    EXPECT_EQ(m_gain->Set(VideoProcAmp_Brightness, 120, 0), S_OK);
    EXPECT_EQ(GainRaw(), 120);
    EXPECT_EQ(m_gain->Get(VideoProcAmp_Gain, &value, &flags), S_OK);
    EXPECT_EQ(value, 120);
    EXPECT_EQ(flags, 77);
    EXPECT_EQ(m_gain->Set(VideoProcAmp_Gain, 7, 0), S_OK);
    EXPECT_EQ(GainRaw(), 7);
    EXPECT_EQ(m_gain->Get(VideoProcAmp_Brightness, &value, &flags), S_OK);
    EXPECT_EQ(value, 7);
    // One above the maximum: the call fails and the earlier 7 stays, rather than being clamped to
    // 500.
    EXPECT_EQ(m_gain->Set(VideoProcAmp_Gain, 501, 0), E_FAIL);
    EXPECT_EQ(GainRaw(), 7);
}

TEST_F(CameraControls, PropertiesTheCameraHasNotAreRefused) {
    Open();
    LONG value = 0, flags = 0;
    for (LONG property :
         {LONG{CameraControl_Pan}, LONG{CameraControl_Focus}, LONG{CameraControl_Iris}, LONG{7}, LONG{-1}}) {
        EXPECT_EQ(RangeOf(m_exposure.Get(), property).result, E_NOTIMPL) << property;
        EXPECT_EQ(m_exposure->Set(property, 1, 0), E_NOTIMPL) << property;
        EXPECT_EQ(m_exposure->Get(property, &value, &flags), E_NOTIMPL) << property;
    }
    // The first two are properties of the enumeration that this control does not offer; 10 lies
    // just past VideoProcAmp_Gain, which is 9.
    for (LONG property : {LONG{VideoProcAmp_Contrast}, LONG{VideoProcAmp_BacklightCompensation}, LONG{10}}) {
        EXPECT_EQ(RangeOf(m_gain.Get(), property).result, E_NOTIMPL) << property;
        EXPECT_EQ(m_gain->Set(property, 1, 0), E_NOTIMPL) << property;
        EXPECT_EQ(m_gain->Get(property, &value, &flags), E_NOTIMPL) << property;
    }
    EXPECT_EQ(GainRaw(), 0);
    // The properties here are supported ones, so E_POINTER can only come from the null output.
    EXPECT_EQ(m_exposure->Get(CameraControl_Exposure, nullptr, &flags), E_POINTER);
    EXPECT_EQ(m_gain->Get(VideoProcAmp_Gain, &value, nullptr), E_POINTER);
    EXPECT_EQ(m_gain->GetRange(VideoProcAmp_Gain, &value, &value, &value, &value, nullptr), E_POINTER);
}

TEST_F(CameraControls, WithoutTheSelectorsOnlyTheRangeIsRefused) {
    Open(R"("ExposureMode", "GainSelector")");
    EXPECT_EQ(RangeOf(m_exposure.Get(), CameraControl_Exposure).result, E_NOTIMPL);
    EXPECT_EQ(RangeOf(m_gain.Get(), VideoProcAmp_Gain).result, E_NOTIMPL);
    EXPECT_EQ(m_exposure->Set(CameraControl_Exposure, -7, 0), S_OK);
    // 2^-7 s is 1/128 s, or 7812.5 us, which a double holds exactly, so comparing for equality
    // works.
    EXPECT_EQ(ExposureUs(), 7812.5);
    EXPECT_EQ(m_gain->Set(VideoProcAmp_Gain, 30, 0), S_OK);
    LONG value = 0, flags = 0;
    EXPECT_EQ(m_gain->Get(VideoProcAmp_Gain, &value, &flags), S_OK);
    EXPECT_EQ(value, 30);
}

TEST_F(CameraControls, FollowTheCameraChoice) {
    Open();
    const Range range = RangeOf(m_exposure.Get(), CameraControl_Exposure);
    ASSERT_EQ(range.result, S_OK);
    GenApi::INodeMap* first = Camera();

    // With no camera open every call fails.
    ASSERT_EQ(Select(L""), E_INVALIDARG);
    ExpectEveryCallFails();

    // The other camera: the same objects work on it.
    ASSERT_EQ(Select(L"QuorinGigE#QC-B#1"), S_OK);
    // `first` serves only for comparison here, since its camera has been closed.
    ASSERT_NE(Camera(), first);
    EXPECT_EQ(m_exposure->Set(CameraControl_Exposure, -5, 0), S_OK);
    EXPECT_EQ(ExposureUs(), 31250);
    EXPECT_EQ(m_gain->Set(VideoProcAmp_Gain, 9, 0), S_OK);
    EXPECT_EQ(GainRaw(), 9);
}

TEST_F(CameraControls, AreObjectsOfTheirOwn) {
    Open();
    ComPtr<IAMCameraControl> again;
    ASSERT_EQ(m_filter.As(&again), S_OK);
    EXPECT_EQ(again, m_exposure);
    ComPtr<IBaseFilter> filter;
    // Querying goes one way: the filter hands out the controls, but a control does not lead back
    // to the filter.
    EXPECT_EQ(m_exposure.As(&filter), E_NOINTERFACE);
    EXPECT_EQ(m_gain.As(&filter), E_NOINTERFACE);
    ComPtr<IQuorinGenICamConfigCallback> callback;
    // The gain control is also a configuration callback, and the way back from that interface must
    // reach the same pointer.
    EXPECT_EQ(m_gain.As(&callback), S_OK);
    ComPtr<IAMVideoProcAmp> gain;
    EXPECT_EQ(callback.As(&gain), S_OK);
    EXPECT_EQ(gain, m_gain);
}

TEST_F(CameraControls, OutliveTheFilterThatMadeThem) {
    Open();
    m_filter.Reset();
    // The host still holds both controls; they have no camera any more.
    ExpectEveryCallFails();
    // The filter is gone, but the two controls still keep the module loaded until the host
    // releases them.
    EXPECT_EQ(SourceModule::Get().CanUnloadNow(), S_FALSE);
    m_exposure.Reset();
    m_gain.Reset();
    EXPECT_EQ(SourceModule::Get().CanUnloadNow(), S_OK);
}

}  // namespace

// The configuration channel as a client sees it: registration cookies, the active device, and the
// DeviceValid / DeviceInvalid telling on camera changes, failed selections, unplugs and the
// filter's destruction.
#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/velto/veltotest.h"
#include "quorin.h"
#include "tests/module/emulatedcameras.h"
#include "tests/module/sourcemodule.h"
#include "tests/support/cominit.h"

using Microsoft::WRL::ComPtr;

namespace {

// What the clients heard, in order: "name:invalid" or "name:valid".
struct Events {
    std::vector<std::string> heard;
    // Filled for valid events only, so its indexes do not match those of `heard`. `threads` gets
    // one entry per event and does match, until a test clears `heard` alone.
    std::vector<INT_PTR> validDevices;
    std::vector<DWORD> threads;
};

// A configuration client that records what it is told. Starts with one reference, the test's.
class Recorder final : public IQuorinGenICamConfigCallback {
public:
    // Keeps a reference to `events`, which must outlive the recorder.
    Recorder(std::string name, Events& events) : m_name(std::move(name)), m_events(events) {}

    // Runs inside DeviceValid, on the thread that opened the camera.
    std::function<void()> onValid;

    // Reads the count from what Release returns; the AddRef before it keeps that Release from
    // reaching zero and deleting the object.
    ULONG References() {
        AddRef();
        return Release();
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        // Both identifiers give the same pointer, as COM requires of IUnknown, and the caller
        // receives a reference of its own.
        if (riid == IID_IUnknown || riid == __uuidof(IQuorinGenICamConfigCallback)) {
            *ppv = static_cast<IQuorinGenICamConfigCallback*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is copied first because m_refs no longer exists after the delete.
        const ULONG count = --m_refs;
        if (count == 0)
            delete this;
        return count;
    }

    STDMETHODIMP DeviceValid(INT_PTR device) override {
        // Recorded before onValid runs, so that events caused from inside the callback come after
        // this one.
        Record("valid");
        m_events.validDevices.push_back(device);
        if (onValid)
            onValid();
        return S_OK;
    }
    STDMETHODIMP DeviceInvalid() override {
        Record("invalid");
        return S_OK;
    }

private:
    void Record(const char* what) {
        m_events.heard.push_back(m_name + ":" + what);
        m_events.threads.push_back(GetCurrentThreadId());
    }

    // Atomic because the filter also calls its clients from an SDK thread, so references may
    // change on more than one thread.
    std::atomic<ULONG> m_refs{1};
    const std::string m_name;
    Events& m_events;
};

// An object with nothing but IUnknown.
class PlainObject final : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = riid == IID_IUnknown ? this : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    // The object lives on a test's stack and must not delete itself, so the counts are constants
    // that never reach zero. That is also why QueryInterface can skip AddRef.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
};

// A null BSTR gives "(null)", so that it differs from an empty one; the length comes from the BSTR
// itself, not from a terminator.
std::wstring Text(BSTR text) {
    return text ? std::wstring(text, SysStringLen(text)) : L"(null)";
}

class ConfigChannel : public testing::Test {
protected:
    void SetUp() override {
        LoadCameras({{"QC-A", {"Mono8"}}, {"QC-B", {"Mono8"}}});
        ASSERT_EQ(SourceModule::Get().CreateFilter(&m_filter), S_OK);
        ASSERT_EQ(m_filter.As(&m_channel), S_OK);
        ASSERT_EQ(m_filter.As(&m_cameras), S_OK);
    }
    void TearDown() override {
        m_channel.Reset();
        m_cameras.Reset();
        m_filter.Reset();
        // Drops the test's own reference after the filter has been released, so the recorders are
        // still alive while the filter tells them DeviceInvalid on its way out.
        for (Recorder* recorder : m_recorders)
            recorder->Release();
        ResetCameras();
    }

    Recorder* NewRecorder(const std::string& name) {
        // m_recorders holds the initial reference; callers get a borrowed pointer that stays good
        // until TearDown.
        m_recorders.push_back(new Recorder(name, m_events));
        return m_recorders.back();
    }

    LONG Register(Recorder* recorder) {
        // Starts at -1 because 0 is a real cookie, the first one given out.
        LONG cookie = -1;
        EXPECT_EQ(m_channel->SetConfigCallback(recorder, &cookie), S_OK);
        return cookie;
    }

    HRESULT Select(const std::string& model) {
        const std::string name = EmulatedCamera(model, {}).FullName();
        // Widens the name character by character, which is enough for the ASCII names used here.
        BSTR identifier = SysAllocString(std::wstring(name.begin(), name.end()).c_str());
        const HRESULT hr = m_cameras->SelectCamera(identifier);
        SysFreeString(identifier);
        return hr;
    }

    INT_PTR ActiveDevice() {
        // The result code is ignored on purpose: without a camera the call fails but still writes
        // 0, which differs from the -1 set here.
        INT_PTR device = -1;
        m_channel->GetActiveDevice(&device);
        return device;
    }

    ScopedComInit m_com;
    ComPtr<IBaseFilter> m_filter;
    ComPtr<IQuorinGenICamConfigControl> m_channel;
    ComPtr<IQuorinGenICamSource> m_cameras;
    Events m_events;
    std::vector<Recorder*> m_recorders;
};

TEST_F(ConfigChannel, CookiesCountUpAndAreNeverReused) {
    Recorder* first = NewRecorder("a");
    Recorder* second = NewRecorder("b");
    EXPECT_EQ(Register(first), 0);
    EXPECT_EQ(Register(second), 1);
    EXPECT_EQ(m_channel->RemoveCallback(0), S_OK);
    EXPECT_EQ(m_channel->RemoveCallback(0), E_INVALIDARG);
    EXPECT_EQ(m_channel->RemoveCallback(7), E_INVALIDARG);
    // Cookie 0 is free again, but the client gets the next number, so an old cookie can never
    // remove somebody else's registration.
    EXPECT_EQ(Register(first), 2);

    // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so the check below proves that the
    // call wrote its output.
    VARIANT_BOOL set = 7;
    EXPECT_EQ(m_channel->IsConfigCallbackSet(0, &set), S_OK);
    EXPECT_EQ(set, VARIANT_FALSE);
    EXPECT_EQ(m_channel->IsConfigCallbackSet(1, &set), S_OK);
    EXPECT_EQ(set, VARIANT_TRUE);
    EXPECT_EQ(m_channel->IsConfigCallbackSet(1, nullptr), E_POINTER);

    // Refused registrations take no cookie.
    PlainObject plain;
    LONG cookie = -5;
    EXPECT_EQ(m_channel->SetConfigCallback(&plain, &cookie), E_FAIL);
    EXPECT_EQ(cookie, -5);
    EXPECT_EQ(m_channel->SetConfigCallback(nullptr, &cookie), E_POINTER);
    EXPECT_EQ(m_channel->SetConfigCallback(first, nullptr), E_POINTER);
    // 3 follows 2 although three registrations were refused in between. This client still holds
    // cookie 1, so one client can be registered twice.
    EXPECT_EQ(Register(second), 3);
    // Registering tells nothing: a client asks for the device itself.
    EXPECT_TRUE(m_events.heard.empty());
}

TEST_F(ConfigChannel, ActiveDeviceIsTheOpenCameraAndZeroWithoutOne) {
    // Nothing was selected in SetUp, so this is the camera that the filter opened by itself.
    EXPECT_NE(ActiveDevice(), 0);
    EXPECT_EQ(m_channel->GetActiveDevice(nullptr), E_POINTER);
    BSTR empty = SysAllocString(L"");
    m_cameras->SelectCamera(empty);
    SysFreeString(empty);
    // -1 shows that the output is set to 0 even though the call fails.
    INT_PTR device = -1;
    EXPECT_EQ(m_channel->GetActiveDevice(&device), E_FAIL);
    EXPECT_EQ(device, 0);
}

TEST_F(ConfigChannel, SelectionTellsInvalidThenValidInRegistrationOrder) {
    Register(NewRecorder("a"));
    Register(NewRecorder("b"));
    ASSERT_EQ(Select("QC-B"), S_OK);
    // Every client hears that the old device is gone before the first one hears of the new device.
    EXPECT_EQ(m_events.heard, (std::vector<std::string>{"a:invalid", "b:invalid", "a:valid", "b:valid"}));
    ASSERT_EQ(m_events.validDevices.size(), 2u);
    EXPECT_NE(m_events.validDevices[0], 0);
    EXPECT_EQ(m_events.validDevices[0], ActiveDevice());

    // A camera that cannot be opened: the old one is closed and no device becomes valid.
    m_events.heard.clear();
    // QC-A was closed when QC-B was selected, so the hold makes the next attempt to open it fail.
    veltotest::SetHeldByOtherApplication(EmulatedCamera("QC-A", {}).FullName(), true);
    EXPECT_EQ(Select("QC-A"), E_FAIL);
    veltotest::SetHeldByOtherApplication(EmulatedCamera("QC-A", {}).FullName(), false);
    // (The half-opened camera is released once more on the way out: told again.)
    ASSERT_GE(m_events.heard.size(), 2u);
    EXPECT_EQ(m_events.heard[0], "a:invalid");
    EXPECT_EQ(m_events.heard[1], "b:invalid");
    // substr(2) cuts off "a:" or "b:", which relies on names of one character.
    for (const std::string& event : m_events.heard)
        EXPECT_NE(event.substr(2), "valid");
    EXPECT_EQ(ActiveDevice(), 0);
}

TEST_F(ConfigChannel, UnplugTellsInvalidOnTheSdkThread) {
    Register(NewRecorder("a"));
    veltotest::Unplug(EmulatedCamera("QC-A", {}).FullName());
    // Read without waiting, so Unplug must return only after the clients have been told.
    EXPECT_EQ(m_events.heard, (std::vector<std::string>{"a:invalid"}));
    ASSERT_EQ(m_events.threads.size(), 1u);
    EXPECT_NE(m_events.threads[0], GetCurrentThreadId());
    EXPECT_EQ(ActiveDevice(), 0);
}

TEST_F(ConfigChannel, CallbackReachesTheFilterFromInsideDeviceValid) {
    Recorder* recorder = NewRecorder("a");
    INT_PTR seenDevice = 0;
    std::wstring seenCamera;
    // Raw pointers: the client must not keep the filter alive.
    IQuorinGenICamConfigControl* channel = m_channel.Get();
    IQuorinGenICamSource* cameras = m_cameras.Get();
    // Captures this test's locals by reference, so it must not run once the body has ended;
    // TearDown only destroys the filter, which tells DeviceInvalid.
    recorder->onValid = [&] {
        channel->GetActiveDevice(&seenDevice);
        BSTR selected = nullptr;
        cameras->GetSelectedCamera(&selected);
        seenCamera = Text(selected);
        SysFreeString(selected);
        LONG cookie = -1;
        // Changes the registrations while the filter is still telling its clients, so the filter
        // must cope with a list that changes underneath it and must not block calls that come back
        // in.
        channel->SetConfigCallback(recorder, &cookie);
        channel->RemoveCallback(cookie);
    };
    Register(recorder);
    ASSERT_EQ(Select("QC-B"), S_OK);
    EXPECT_NE(seenDevice, 0);
    EXPECT_EQ(seenDevice, ActiveDevice());
    EXPECT_EQ(seenCamera, L"QuorinGigE#QC-B#1");
}

TEST_F(ConfigChannel, DestructionTellsInvalidAndGivesEveryReferenceBack) {
    Recorder* kept = NewRecorder("a");
    Recorder* removed = NewRecorder("b");
    Register(kept);
    const LONG cookie = Register(removed);
    // One reference is the test's, the other the filter's registration.
    EXPECT_EQ(kept->References(), 2u);
    ASSERT_EQ(m_channel->RemoveCallback(cookie), S_OK);
    EXPECT_EQ(removed->References(), 1u);

    // All three pointers keep the filter alive, so it is destroyed only with the last of them.
    m_channel.Reset();
    m_cameras.Reset();
    m_filter.Reset();
    EXPECT_EQ(kept->References(), 1u);
    ASSERT_FALSE(m_events.heard.empty());
    // "b" was removed before the end and must hear nothing; how often "a" is told is left open.
    for (const std::string& event : m_events.heard)
        EXPECT_EQ(event, "a:invalid");
    EXPECT_EQ(SourceModule::Get().CanUnloadNow(), S_OK);
}

}  // namespace

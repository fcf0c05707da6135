// Unplugging and re-plugging: removal callbacks on the SDK's own thread, what a lost device still
// allows, and scripted unplugs.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/platform/velto/veltofixture.h"

namespace veltotests {
namespace {

using namespace Velto;

// Records removal callbacks: how often, on which thread, with which device.
class RemovalRecorder {
public:
    void OnDeviceRemoved(IVeltoDevice* device) {
        std::lock_guard lock(m_mutex);
        ++m_calls;
        m_device = device;
        m_threadId = GetCurrentThreadId();
        m_called.notify_all();
    }
    bool WaitForCall(int milliseconds) {
        std::unique_lock lock(m_mutex);
        return m_called.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_calls > 0; });
    }
    int Calls() {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    IVeltoDevice* Device() {
        std::lock_guard lock(m_mutex);
        return m_device;
    }
    DWORD ThreadId() {
        std::lock_guard lock(m_mutex);
        return m_threadId;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_called;
    int m_calls = 0;
    IVeltoDevice* m_device = nullptr;
    DWORD m_threadId = 0;
};

class RemovalTest : public VeltoTest {
protected:
    void SetUp() override {
        veltotest::LoadDescription(
            OneLayer(Camera("1", 16, 4, R"(["Mono8"])", R"("timing": {"lineTimeNs": 1000}, "chunkModeActive": true)") +
                     "," + Camera("2", 16, 4)));
    }

    static bool Listed(const std::string& fullName) {
        ITransportLayer* layer = LayerOf(fullName);
        if (layer)
            CTlFactory::GetInstance().ReleaseTl(layer);
        return layer != nullptr;
    }

    const std::string kName = FullName("QT-1", "1");
};

TEST_F(RemovalTest, TheCallbackRunsOnceOnAThreadOfTheSdk) {
    OpenedCamera camera(kName);
    RemovalRecorder recorder, deregistered;
    RegisterRemovalCallback(&camera.Device(), recorder, &RemovalRecorder::OnDeviceRemoved);
    const DeviceCallbackHandle handle =
        RegisterRemovalCallback(&camera.Device(), deregistered, &RemovalRecorder::OnDeviceRemoved);
    EXPECT_NE(handle, 0u);
    EXPECT_TRUE(camera.Device().DeregisterRemovalCallback(handle));
    EXPECT_FALSE(camera.Device().DeregisterRemovalCallback(handle));
    camera.Prepare(4);
    camera.Execute("AcquisitionStart");
    camera.Next();

    veltotest::Unplug(kName);
    EXPECT_EQ(recorder.Calls(), 1);  // Unplug returns after the callbacks
    EXPECT_EQ(recorder.Device(), &camera.Device());
    EXPECT_NE(recorder.ThreadId(), GetCurrentThreadId());
    EXPECT_EQ(deregistered.Calls(), 0);
    EXPECT_TRUE(camera.Device().IsRemoved());
    veltotest::Unplug(kName);  // already gone: nothing more
    EXPECT_EQ(recorder.Calls(), 1);
}

TEST_F(RemovalTest, ALostDeviceRefusesFeaturesButLetsTheClientCleanUp) {
    OpenedCamera camera(kName);
    GenApi::CIntegerPtr width = camera.Features()->GetNode("Width");
    camera.Prepare(4);
    camera.Execute("AcquisitionStart");
    camera.Next();
    veltotest::Unplug(kName);

    try {
        width->GetValue();
        FAIL() << "read a feature of a lost device";
    } catch (const GenICam::RuntimeException& e) {
        EXPECT_STREQ(e.GetDescription(), "Node 'Width': The device has been removed");
    }
    // A frame filled before the removal may still wait to be retrieved; none comes after it.
    Velto::GrabResult before;
    while (camera.Grabber().RetrieveResult(before)) {
    }
    EXPECT_FALSE(camera.Grabber().GetWaitObject().Wait(100));
    EXPECT_FALSE(veltotest::GetCameraState(kName).plugged);
    EXPECT_FALSE(Listed(kName));
    // The fixture's release (cancel, retrieve, deregister, finish, close, destroy) must not throw.
}

TEST_F(RemovalTest, AReplugedCameraNeedsANewDevice) {
    OpenedCamera old(kName);
    old.Set("Width", int64_t(8));
    veltotest::Unplug(kName);
    EXPECT_THROW(veltotest::InjectFault({.target = "Width", .scope = kName}), GenICam::InvalidArgumentException);
    veltotest::Replug(kName);
    EXPECT_TRUE(Listed(kName));
    EXPECT_TRUE(old.Device().IsRemoved());

    OpenedCamera fresh(kName);
    EXPECT_EQ(fresh.Integer("Width"), 16);  // back to its description's settings
    fresh.Prepare(2);
    fresh.Execute("AcquisitionStart");
    EXPECT_EQ(fresh.Next().Status(), Grabbed);
}

TEST_F(RemovalTest, OtherCamerasStayUntouched) {
    OpenedCamera first(kName), second(FullName("QT-1", "2"));
    RemovalRecorder recorder;
    RegisterRemovalCallback(&second.Device(), recorder, &RemovalRecorder::OnDeviceRemoved);
    veltotest::Unplug(kName);
    EXPECT_EQ(recorder.Calls(), 0);
    EXPECT_EQ(second.Integer("Width"), 16);
}

TEST_F(VeltoTest, AScriptedUnplugComesAfterItsFramesAndThePlugBackAfterItsDelay) {
    veltotest::LoadDescription(
        OneLayer(Camera("1", 16, 4, R"(["Mono8"])",
                        R"("timing": {"asFastAsPossible": true}, "unplugAfterFrames": 5, "replugAfterMs": 50)")));
    const std::string name = FullName("QT-1", "1");
    OpenedCamera camera(name);
    RemovalRecorder recorder;
    RegisterRemovalCallback(&camera.Device(), recorder, &RemovalRecorder::OnDeviceRemoved);
    camera.Prepare(8);
    camera.Execute("AcquisitionStart");
    ASSERT_TRUE(recorder.WaitForCall(5000));
    EXPECT_NE(recorder.ThreadId(), GetCurrentThreadId());

    int results = 0;
    GrabResult result;
    while (camera.Grabber().RetrieveResult(result))
        results += result.Status() == Grabbed;
    EXPECT_EQ(results, 5);

    bool back = false;
    for (int i = 0; i < 500 && !back; ++i) {
        back = veltotest::GetCameraState(name).plugged;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(back);
}

}  // namespace
}  // namespace veltotests

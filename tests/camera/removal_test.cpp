// Losing the camera: the unplugged frame, the configuration callbacks, the dropped device.
#include "tests/camera/camerafixture.h"

using namespace cameratest;
using Microsoft::WRL::ComPtr;

namespace {

using enum FormatIndex;

class RemovalTest : public CameraTest {
protected:
    static ComPtr<RecordingConfigCallback> Register(CQuorinCamera& camera) {
        ComPtr<RecordingConfigCallback> client(new RecordingConfigCallback);
        int32_t cookie = -1;
        EXPECT_EQ(camera.AddConfigCallback(client.Get(), &cookie), S_OK);
        return client;
    }

    static Velto::IVeltoDevice* ActiveDevice(CQuorinCamera& camera) {
        Velto::IVeltoDevice* device = nullptr;
        camera.GetActiveDevice(&device);
        return device;
    }
};

}  // namespace

TEST_F(RemovalTest, UnpluggingWhileStreamingHandsOverOneUnpluggedFrame) {
    const CameraSpec setup;
    Load(Description({setup}));
    CQuorinCamera camera;
    ASSERT_EQ(Select(camera, 0), S_OK);
    RecordingSampleCallback capture;
    RecordingSampleCallback preview;
    capture.KeepPixels();
    camera.AddSampleCallback(&capture);
    camera.AddSampleCallback(&preview);
    RecordingCameraEvents reports;
    camera.SetEventCallback(&reports);
    const ComPtr<RecordingConfigCallback> client = Register(camera);
    ASSERT_EQ(camera.PrepareAcquisition(), S_OK);
    ASSERT_EQ(camera.StartAcquisition(), S_OK);
    ASSERT_TRUE(capture.WaitForFrames(3, 5000));

    veltotest::Unplug(FullName(setup));
    EXPECT_EQ(reports.devicesLost, 1);
    const size_t delivered = capture.Frames().size();
    Sleep(200);
    ASSERT_EQ(capture.Frames().size(), delivered) << "no camera frame after the unplugged one";

    for (RecordingSampleCallback* callback : {&capture, &preview}) {
        const std::vector<RecordedFrame> frames = callback->Frames();
        const RecordedFrame& last = frames.back();
        EXPECT_EQ(last.width, 640u);
        EXPECT_EQ(last.height, 480);
        EXPECT_EQ(last.stride, 640 * 4);
        EXPECT_EQ(last.formatIndex, kRgb32);
        EXPECT_NE(last.threadId, frames.front().threadId) << "handed over on the SDK's removal thread";
        for (size_t i = 0; i + 1 < frames.size(); ++i)
            ASSERT_EQ(frames[i].formatIndex, kY800) << "only one unplugged frame";
    }
    const std::vector<uint8_t> picture = capture.Frames().back().pixels;
    EXPECT_NE(std::find(picture.begin(), picture.end(), 220), picture.end()) << "the text is drawn";

    EXPECT_EQ(client->Events().back(), kInvalidEvent);
    EXPECT_EQ(ActiveDevice(camera), nullptr);
    BSTR identifier = nullptr;
    EXPECT_EQ(camera.GetSelectedCameraID(&identifier), E_FAIL);
    EXPECT_EQ(std::wstring(UniqueBstr(identifier).get()), L"");

    // Plugged in again, it opens as any camera; the clients hear of the new device.
    veltotest::Replug(FullName(setup));
    ASSERT_EQ(Select(camera, 0), S_OK);
    const std::vector<std::string> events = client->Events();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
              (std::vector<std::string>{kInvalidEvent, kInvalidEvent, ValidEvent(ActiveDevice(camera))}));
}

TEST_F(RemovalTest, UnpluggingBeforePreparationHandsOverAnEmptyFrame) {
    const CameraSpec setup;
    Load(Description({setup}));
    CQuorinCamera camera;
    ASSERT_EQ(Select(camera, 0), S_OK);
    RecordingSampleCallback callback;
    camera.AddSampleCallback(&callback);
    veltotest::Unplug(FullName(setup));
    const std::vector<RecordedFrame> frames = callback.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].width, 0u);
    EXPECT_EQ(frames[0].height, 0);
    EXPECT_EQ(frames[0].stride, 0);
    EXPECT_EQ(frames[0].formatIndex, kRgb32);
}

TEST_F(RemovalTest, RemovalOfAnotherDeviceChangesNothing) {
    const CameraSpec first{.model = "QT-A"};
    const CameraSpec second{.model = "QT-B"};
    Load(Description({first, second}));
    CQuorinCamera one;
    CQuorinCamera two;
    ASSERT_EQ(Select(one, 0), S_OK);
    ASSERT_EQ(Select(two, 1), S_OK);
    RecordingSampleCallback frames;
    one.AddSampleCallback(&frames);
    RecordingCameraEvents events;
    one.SetEventCallback(&events);
    const ComPtr<RecordingConfigCallback> client = Register(one);
    Velto::IVeltoDevice* device = ActiveDevice(one);

    one.OnDeviceRemoved(ActiveDevice(two));
    veltotest::Unplug(FullName(second));
    EXPECT_EQ(ActiveDevice(two), nullptr) << "the other camera object lost its camera";

    EXPECT_EQ(ActiveDevice(one), device);
    EXPECT_TRUE(frames.Frames().empty());
    EXPECT_TRUE(client->Events().empty());
    EXPECT_EQ(events.devicesLost, 0);
    EXPECT_EQ(veltotest::GetCameraState(FullName(first)).openDevices, 1);
}

// The stream grabber's buffer life cycle and the chunk data of chunk mode.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "tests/platform/velto/veltofixture.h"

namespace veltotests {
namespace {

using namespace Velto;

class GrabberTest : public VeltoTest {
protected:
    void SetUp() override {
        veltotest::LoadDescription(
            OneLayer(Camera("1", 32, 8, R"(["Mono8", "BGR8Packed"])",
                            R"("timing": {"asFastAsPossible": true}, "chunkModeActive": true)")));
        m_camera = std::make_unique<OpenedCamera>(FullName("QT-1", "1"));
    }
    void TearDown() override {
        m_camera.reset();
        VeltoTest::TearDown();
    }

    IStreamGrabber& grabber() { return m_camera->grabber(); }
    void setLimits(int64_t maxSize, int64_t maxCount) {
        GenApi::CIntegerPtr(grabber().GetNodeMap()->GetNode("MaxBufferSize"))->SetValue(maxSize);
        GenApi::CIntegerPtr(grabber().GetNodeMap()->GetNode("MaxNumBuffer"))->SetValue(maxCount);
    }

    std::unique_ptr<OpenedCamera> m_camera;
};

TEST_F(GrabberTest, PayloadSizeCountsTheChunkData) {
    EXPECT_EQ(m_camera->integer("PayloadSize"), 32 * 8 + 40);
    m_camera->set("ChunkModeActive", false);
    EXPECT_EQ(m_camera->integer("PayloadSize"), 32 * 8);
    m_camera->set("PixelFormat", "BGR8Packed");
    m_camera->set("Width", int64_t(10));
    EXPECT_EQ(m_camera->integer("PayloadSize"), 10 * 3 * 8);
}

TEST_F(GrabberTest, ChunkFeaturesShowTheAttachedFrame) {
    GenApi::CIntegerPtr counter = m_camera->features()->GetNode("ChunkFrameCounter");
    GenApi::CIntegerPtr timestamp = m_camera->features()->GetNode("ChunkTimestamp");
    EXPECT_FALSE(GenApi::IsAvailable(counter));
    IChunkParser* parser = m_camera->device().CreateChunkParser();
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser, m_camera->device().CreateChunkParser());

    m_camera->prepare(3);
    m_camera->execute("AcquisitionStart");
    std::vector<uint8_t> kept;
    for (int frame = 0; frame < 5; ++frame) {
        const GrabResult result = m_camera->next();
        parser->AttachBuffer(result.Buffer(), result.GetPayloadSize());
        EXPECT_EQ(counter->GetValue(), int64_t(result.GetFrameNumber()));
        EXPECT_EQ(timestamp->GetValue(), int64_t(result.GetTimeStamp()));
        const auto* bytes = static_cast<const uint8_t*>(result.Buffer());
        kept.assign(bytes, bytes + result.GetPayloadSize());
        m_camera->requeue(result);
    }
    parser->DetachBuffer();
    EXPECT_FALSE(GenApi::IsAvailable(counter));

    // A payload without chunk data leaves the features unavailable; broken chunk data throws.
    parser->AttachBuffer(kept.data(), kept.size() - 40);
    EXPECT_FALSE(GenApi::IsAvailable(timestamp));
    kept[kept.size() - 4] = 0xFF;  // the timestamp chunk now claims more bytes than there are
    EXPECT_THROW(parser->AttachBuffer(kept.data(), kept.size()), GenICam::RuntimeException);
}

TEST_F(GrabberTest, RegistrationRespectsTheLimits) {
    std::vector<uint8_t> a(100), b(100), c(100), big(101);
    setLimits(100, 2);
    EXPECT_THROW(grabber().RegisterBuffer(big.data(), big.size()), GenICam::InvalidArgumentException);
    EXPECT_THROW(grabber().RegisterBuffer(nullptr, 10), GenICam::InvalidArgumentException);
    const StreamBufferHandle first = grabber().RegisterBuffer(a.data(), a.size());
    EXPECT_THROW(grabber().RegisterBuffer(a.data(), a.size()), GenICam::LogicalErrorException);
    grabber().RegisterBuffer(b.data(), b.size());
    EXPECT_THROW(grabber().RegisterBuffer(c.data(), c.size()), GenICam::InvalidArgumentException);
    EXPECT_EQ(grabber().DeregisterBuffer(first), a.data());
    EXPECT_THROW(grabber().DeregisterBuffer(first), GenICam::LogicalErrorException);
    EXPECT_NO_THROW(grabber().RegisterBuffer(c.data(), c.size()));
    const auto state = [] { return veltotest::GetCameraState(FullName("QT-1", "1")); };
    EXPECT_EQ(state().buffersRegistered, 2);

    grabber().PrepareGrab();
    EXPECT_THROW(grabber().PrepareGrab(), GenICam::LogicalErrorException);
    EXPECT_THROW(setLimits(200, 2), GenICam::AccessException);  // fixed while prepared
    EXPECT_EQ(state().grabsPrepared, 1u);
    EXPECT_EQ(state().grabsFinished, 0u);
    grabber().FinishGrab();
    grabber().FinishGrab();  // finishing again does nothing
    EXPECT_EQ(state().grabsFinished, 1u);
    EXPECT_NO_THROW(setLimits(200, 2));

    // Closing gives back the registrations and finishes a prepared grab.
    grabber().PrepareGrab();
    grabber().Close();
    EXPECT_EQ(state().buffersRegistered, 0);
    EXPECT_EQ(state().grabsPrepared, 2u);
    EXPECT_EQ(state().grabsFinished, 2u);
}

TEST_F(GrabberTest, ABufferIsOwnedByTheCameraFromQueueToRetrieve) {
    std::vector<uint8_t> memory(size_t(m_camera->integer("PayloadSize")));
    setLimits(int64_t(memory.size()), 4);
    const StreamBufferHandle handle = grabber().RegisterBuffer(memory.data(), memory.size());
    EXPECT_THROW(grabber().QueueBuffer(handle, nullptr), GenICam::LogicalErrorException);  // not prepared
    grabber().PrepareGrab();
    int context = 7;
    grabber().QueueBuffer(handle, &context);
    EXPECT_THROW(grabber().QueueBuffer(handle, nullptr), GenICam::LogicalErrorException);
    EXPECT_THROW(grabber().DeregisterBuffer(handle), GenICam::LogicalErrorException);
    EXPECT_THROW(grabber().QueueBuffer(reinterpret_cast<StreamBufferHandle>(&context), nullptr),
                 GenICam::LogicalErrorException);

    grabber().CancelGrab();
    GrabResult result;
    ASSERT_TRUE(grabber().RetrieveResult(result));
    EXPECT_EQ(result.Status(), Canceled);
    EXPECT_EQ(result.Handle(), handle);
    EXPECT_EQ(result.Context(), &context);
    EXPECT_FALSE(grabber().RetrieveResult(result));
    EXPECT_FALSE(grabber().GetWaitObject().Wait(0));
    EXPECT_EQ(grabber().DeregisterBuffer(handle), memory.data());
    grabber().FinishGrab();
}

TEST_F(GrabberTest, ATooSmallBufferGivesAFailedResult) {
    m_camera->prepare(1, size_t(m_camera->integer("PayloadSize")) - 1);
    m_camera->execute("AcquisitionStart");
    const GrabResult result = m_camera->next();
    EXPECT_EQ(result.Status(), Failed);
    EXPECT_STREQ(result.GetErrorDescription().c_str(),
                 "The buffer of 295 bytes is too small for a payload of 296 bytes");
    EXPECT_EQ(result.GetPayloadSize(), 0u);
}

TEST_F(GrabberTest, LayoutFeaturesAreFixedWhileAcquiring) {
    m_camera->execute("AcquisitionStart");
    for (const char* name : {"Width", "Height", "PixelFormat", "ChunkModeActive"})
        EXPECT_FALSE(GenApi::IsWritable(m_camera->features()->GetNode(name))) << name;
    EXPECT_THROW(m_camera->set("Width", int64_t(16)), GenICam::AccessException);
    EXPECT_TRUE(GenApi::IsWritable(m_camera->features()->GetNode("ExposureTimeAbs")));
    m_camera->execute("AcquisitionStop");
    EXPECT_NO_THROW(m_camera->set("Width", int64_t(16)));
}

TEST_F(VeltoTest, FramesWithoutABufferAreLostButCounted) {
    veltotest::LoadDescription(
        OneLayer(Camera("1", 16, 4, R"(["Mono8"])",
                        R"("timing": {"lineTimeNs": 1000}, "exposure": {"min": 1, "max": 100, "value": 1})")));
    OpenedCamera camera(FullName("QT-1", "1"));
    camera.set("AcquisitionFrameRateEnable", true);
    camera.set("AcquisitionFrameRateAbs", 500.0);
    camera.prepare(1);
    camera.execute("AcquisitionStart");
    const GrabResult first = camera.next();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // about 25 frames find no buffer
    camera.requeue(first);
    const GrabResult second = camera.next();
    const veltotest::CameraState state = veltotest::GetCameraState(FullName("QT-1", "1"));
    EXPECT_GT(second.GetFrameNumber(), first.GetFrameNumber() + 1);
    EXPECT_GE(state.framesLost, second.GetFrameNumber() - first.GetFrameNumber() - 1);
    EXPECT_EQ(state.resultsFilled, 2u);
}

TEST_F(VeltoTest, SingleFrameModeMakesOneFramePerStart) {
    veltotest::LoadDescription(OneLayer(Camera("1", 16, 4, R"(["Mono8"])", R"("timing": {"asFastAsPossible": true})")));
    OpenedCamera camera(FullName("QT-1", "1"));
    camera.set("AcquisitionMode", "SingleFrame");
    camera.prepare(3);
    camera.execute("AcquisitionStart");
    camera.next();
    EXPECT_FALSE(camera.grabber().GetWaitObject().Wait(100));
    camera.execute("AcquisitionStop");
    camera.execute("AcquisitionStart");
    camera.next();
    EXPECT_EQ(veltotest::GetCameraState(FullName("QT-1", "1")).framesMade, 2u);
}

}  // namespace
}  // namespace veltotests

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

    IStreamGrabber& Grabber() { return m_camera->Grabber(); }
    void SetLimits(int64_t maxSize, int64_t maxCount) {
        GenApi::CIntegerPtr(Grabber().GetNodeMap()->GetNode("MaxBufferSize"))->SetValue(maxSize);
        GenApi::CIntegerPtr(Grabber().GetNodeMap()->GetNode("MaxNumBuffer"))->SetValue(maxCount);
    }

    std::unique_ptr<OpenedCamera> m_camera;
};

TEST_F(GrabberTest, PayloadSizeCountsTheChunkData) {
    EXPECT_EQ(m_camera->Integer("PayloadSize"), 32 * 8 + 40);
    m_camera->Set("ChunkModeActive", false);
    EXPECT_EQ(m_camera->Integer("PayloadSize"), 32 * 8);
    m_camera->Set("PixelFormat", "BGR8Packed");
    m_camera->Set("Width", int64_t(10));
    EXPECT_EQ(m_camera->Integer("PayloadSize"), 10 * 3 * 8);
}

TEST_F(GrabberTest, ChunkFeaturesShowTheAttachedFrame) {
    GenApi::CIntegerPtr counter = m_camera->Features()->GetNode("ChunkFrameCounter");
    GenApi::CIntegerPtr timestamp = m_camera->Features()->GetNode("ChunkTimestamp");
    EXPECT_FALSE(GenApi::IsAvailable(counter));
    IChunkParser* parser = m_camera->Device().CreateChunkParser();
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser, m_camera->Device().CreateChunkParser());

    m_camera->Prepare(3);
    m_camera->Execute("AcquisitionStart");
    std::vector<uint8_t> kept;
    for (int frame = 0; frame < 5; ++frame) {
        const GrabResult result = m_camera->Next();
        parser->AttachBuffer(result.Buffer(), result.GetPayloadSize());
        EXPECT_EQ(counter->GetValue(), int64_t(result.GetFrameNumber()));
        EXPECT_EQ(timestamp->GetValue(), int64_t(result.GetTimeStamp()));
        const auto* bytes = static_cast<const uint8_t*>(result.Buffer());
        kept.assign(bytes, bytes + result.GetPayloadSize());
        m_camera->Requeue(result);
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
    SetLimits(100, 2);
    EXPECT_THROW(Grabber().RegisterBuffer(big.data(), big.size()), GenICam::InvalidArgumentException);
    EXPECT_THROW(Grabber().RegisterBuffer(nullptr, 10), GenICam::InvalidArgumentException);
    const StreamBufferHandle first = Grabber().RegisterBuffer(a.data(), a.size());
    EXPECT_THROW(Grabber().RegisterBuffer(a.data(), a.size()), GenICam::LogicalErrorException);
    Grabber().RegisterBuffer(b.data(), b.size());
    EXPECT_THROW(Grabber().RegisterBuffer(c.data(), c.size()), GenICam::InvalidArgumentException);
    EXPECT_EQ(Grabber().DeregisterBuffer(first), a.data());
    EXPECT_THROW(Grabber().DeregisterBuffer(first), GenICam::LogicalErrorException);
    EXPECT_NO_THROW(Grabber().RegisterBuffer(c.data(), c.size()));
    const auto state = [] { return veltotest::GetCameraState(FullName("QT-1", "1")); };
    EXPECT_EQ(state().buffersRegistered, 2);

    Grabber().PrepareGrab();
    EXPECT_THROW(Grabber().PrepareGrab(), GenICam::LogicalErrorException);
    EXPECT_THROW(SetLimits(200, 2), GenICam::AccessException);  // fixed while prepared
    EXPECT_EQ(state().grabsPrepared, 1u);
    EXPECT_EQ(state().grabsFinished, 0u);
    Grabber().FinishGrab();
    Grabber().FinishGrab();  // finishing again does nothing
    EXPECT_EQ(state().grabsFinished, 1u);
    EXPECT_NO_THROW(SetLimits(200, 2));

    // Closing gives back the registrations and finishes a prepared grab.
    Grabber().PrepareGrab();
    Grabber().Close();
    EXPECT_EQ(state().buffersRegistered, 0);
    EXPECT_EQ(state().grabsPrepared, 2u);
    EXPECT_EQ(state().grabsFinished, 2u);
}

TEST_F(GrabberTest, ABufferIsOwnedByTheCameraFromQueueToRetrieve) {
    std::vector<uint8_t> memory(size_t(m_camera->Integer("PayloadSize")));
    SetLimits(int64_t(memory.size()), 4);
    const StreamBufferHandle handle = Grabber().RegisterBuffer(memory.data(), memory.size());
    EXPECT_THROW(Grabber().QueueBuffer(handle, nullptr), GenICam::LogicalErrorException);  // not prepared
    Grabber().PrepareGrab();
    int context = 7;
    Grabber().QueueBuffer(handle, &context);
    EXPECT_THROW(Grabber().QueueBuffer(handle, nullptr), GenICam::LogicalErrorException);
    EXPECT_THROW(Grabber().DeregisterBuffer(handle), GenICam::LogicalErrorException);
    EXPECT_THROW(Grabber().QueueBuffer(reinterpret_cast<StreamBufferHandle>(&context), nullptr),
                 GenICam::LogicalErrorException);

    Grabber().CancelGrab();
    GrabResult result;
    ASSERT_TRUE(Grabber().RetrieveResult(result));
    EXPECT_EQ(result.Status(), Canceled);
    EXPECT_EQ(result.Handle(), handle);
    EXPECT_EQ(result.Context(), &context);
    EXPECT_FALSE(Grabber().RetrieveResult(result));
    EXPECT_FALSE(Grabber().GetWaitObject().Wait(0));
    EXPECT_EQ(Grabber().DeregisterBuffer(handle), memory.data());
    Grabber().FinishGrab();
}

TEST_F(GrabberTest, ATooSmallBufferGivesAFailedResult) {
    m_camera->Prepare(1, size_t(m_camera->Integer("PayloadSize")) - 1);
    m_camera->Execute("AcquisitionStart");
    const GrabResult result = m_camera->Next();
    EXPECT_EQ(result.Status(), Failed);
    EXPECT_STREQ(result.GetErrorDescription().c_str(),
                 "The buffer of 295 bytes is too small for a payload of 296 bytes");
    EXPECT_EQ(result.GetPayloadSize(), 0u);
}

TEST_F(GrabberTest, LayoutFeaturesAreFixedWhileAcquiring) {
    m_camera->Execute("AcquisitionStart");
    for (const char* name : {"Width", "Height", "PixelFormat", "ChunkModeActive"})
        EXPECT_FALSE(GenApi::IsWritable(m_camera->Features()->GetNode(name))) << name;
    EXPECT_THROW(m_camera->Set("Width", int64_t(16)), GenICam::AccessException);
    EXPECT_TRUE(GenApi::IsWritable(m_camera->Features()->GetNode("ExposureTimeAbs")));
    m_camera->Execute("AcquisitionStop");
    EXPECT_NO_THROW(m_camera->Set("Width", int64_t(16)));
}

TEST_F(VeltoTest, FramesWithoutABufferAreLostButCounted) {
    veltotest::LoadDescription(
        OneLayer(Camera("1", 16, 4, R"(["Mono8"])",
                        R"("timing": {"lineTimeNs": 1000}, "exposure": {"min": 1, "max": 100, "value": 1})")));
    OpenedCamera camera(FullName("QT-1", "1"));
    camera.Set("AcquisitionFrameRateEnable", true);
    camera.Set("AcquisitionFrameRateAbs", 500.0);
    camera.Prepare(1);
    camera.Execute("AcquisitionStart");
    const GrabResult first = camera.Next();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // about 25 frames find no buffer
    camera.Requeue(first);
    const GrabResult second = camera.Next();
    const veltotest::CameraState state = veltotest::GetCameraState(FullName("QT-1", "1"));
    EXPECT_GT(second.GetFrameNumber(), first.GetFrameNumber() + 1);
    EXPECT_GE(state.framesLost, second.GetFrameNumber() - first.GetFrameNumber() - 1);
    EXPECT_EQ(state.resultsFilled, 2u);
}

TEST_F(VeltoTest, SingleFrameModeMakesOneFramePerStart) {
    veltotest::LoadDescription(OneLayer(Camera("1", 16, 4, R"(["Mono8"])", R"("timing": {"asFastAsPossible": true})")));
    OpenedCamera camera(FullName("QT-1", "1"));
    camera.Set("AcquisitionMode", "SingleFrame");
    camera.Prepare(3);
    camera.Execute("AcquisitionStart");
    camera.Next();
    EXPECT_FALSE(camera.Grabber().GetWaitObject().Wait(100));
    camera.Execute("AcquisitionStop");
    camera.Execute("AcquisitionStart");
    camera.Next();
    EXPECT_EQ(veltotest::GetCameraState(FullName("QT-1", "1")).framesMade, 2u);
}

}  // namespace
}  // namespace veltotests

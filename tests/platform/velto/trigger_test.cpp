// Trigger mode: exactly one frame per trigger on the selected source, none otherwise.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/velto/veltofixture.h"

namespace veltotests {
namespace {

class TriggerTest : public VeltoTest {
protected:
    void SetUp() override {
        veltotest::LoadDescription(OneLayer(Camera("1", 16, 4, R"(["Mono8"])", R"("timing": {"lineTimeNs": 1000})")));
        m_camera = std::make_unique<OpenedCamera>(kName);
        m_camera->Set("TriggerMode", "On");
        m_camera->Prepare(8);
        m_camera->Execute("AcquisitionStart");
    }
    void TearDown() override {
        m_camera.reset();
        VeltoTest::TearDown();
    }

    bool AnotherFrame() { return m_camera->Grabber().GetWaitObject().Wait(100); }

    const std::string kName = FullName("QT-1", "1");
    std::unique_ptr<OpenedCamera> m_camera;
};

TEST_F(TriggerTest, OneFramePerSoftwareTrigger) {
    EXPECT_FALSE(AnotherFrame());
    for (int i = 0; i < 3; ++i)
        m_camera->Execute("TriggerSoftware");
    uint64_t previous = 0;
    for (int i = 0; i < 3; ++i) {
        const Velto::GrabResult result = m_camera->Next();
        EXPECT_EQ(result.GetFrameNumber(), uint64_t(i));
        if (i > 0) {  // triggers in quick succession still come one frame period apart
            const double period = 1e9 / m_camera->Floating("ResultingFrameRateAbs");
            EXPECT_GE(result.GetTimeStamp() - previous, uint64_t(std::llround(period)));
        }
        previous = result.GetTimeStamp();
        m_camera->Requeue(result);
    }
    EXPECT_FALSE(AnotherFrame());
}

TEST_F(TriggerTest, OnlyTheSelectedSourceTriggers) {
    m_camera->Set("TriggerSource", "Line1");
    m_camera->Execute("TriggerSoftware");
    veltotest::FireHardwareTrigger(kName, "Line2");
    EXPECT_FALSE(AnotherFrame());
    EXPECT_EQ(veltotest::GetCameraState(kName).triggersIgnored, 2u);

    veltotest::FireHardwareTrigger(kName, "Line1");
    m_camera->Next();
    EXPECT_FALSE(AnotherFrame());
}

TEST_F(TriggerTest, TriggersNeedTheCameraAcquiringInTriggerMode) {
    m_camera->Execute("AcquisitionStop");
    m_camera->Execute("TriggerSoftware");
    m_camera->Execute("AcquisitionStart");
    EXPECT_FALSE(AnotherFrame());  // a trigger before the start is not kept

    m_camera->Set("TriggerMode", "Off");
    EXPECT_TRUE(AnotherFrame());  // free-running again
}

}  // namespace
}  // namespace veltotests

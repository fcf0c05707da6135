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
        m_camera->set("TriggerMode", "On");
        m_camera->prepare(8);
        m_camera->execute("AcquisitionStart");
    }
    void TearDown() override {
        m_camera.reset();
        VeltoTest::TearDown();
    }

    bool anotherFrame() { return m_camera->grabber().GetWaitObject().Wait(100); }

    const std::string kName = FullName("QT-1", "1");
    std::unique_ptr<OpenedCamera> m_camera;
};

TEST_F(TriggerTest, OneFramePerSoftwareTrigger) {
    EXPECT_FALSE(anotherFrame());
    for (int i = 0; i < 3; ++i)
        m_camera->execute("TriggerSoftware");
    uint64_t previous = 0;
    for (int i = 0; i < 3; ++i) {
        const Velto::GrabResult result = m_camera->next();
        EXPECT_EQ(result.GetFrameNumber(), uint64_t(i));
        if (i > 0) {  // triggers in quick succession still come one frame period apart
            const double period = 1e9 / m_camera->floating("ResultingFrameRateAbs");
            EXPECT_GE(result.GetTimeStamp() - previous, uint64_t(std::llround(period)));
        }
        previous = result.GetTimeStamp();
        m_camera->requeue(result);
    }
    EXPECT_FALSE(anotherFrame());
}

TEST_F(TriggerTest, OnlyTheSelectedSourceTriggers) {
    m_camera->set("TriggerSource", "Line1");
    m_camera->execute("TriggerSoftware");
    veltotest::FireHardwareTrigger(kName, "Line2");
    EXPECT_FALSE(anotherFrame());
    EXPECT_EQ(veltotest::GetCameraState(kName).triggersIgnored, 2u);

    veltotest::FireHardwareTrigger(kName, "Line1");
    m_camera->next();
    EXPECT_FALSE(anotherFrame());
}

TEST_F(TriggerTest, TriggersNeedTheCameraAcquiringInTriggerMode) {
    m_camera->execute("AcquisitionStop");
    m_camera->execute("TriggerSoftware");
    m_camera->execute("AcquisitionStart");
    EXPECT_FALSE(anotherFrame());  // a trigger before the start is not kept

    m_camera->set("TriggerMode", "Off");
    EXPECT_TRUE(anotherFrame());  // free-running again
}

}  // namespace
}  // namespace veltotests

// Opening cameras: access modes, control held by another opener or application, and what needs
// the device open.
#include <gtest/gtest.h>

#include "tests/platform/velto/veltofixture.h"

namespace veltotests {
namespace {

using namespace Velto;

// Two device objects made for one camera compete for it, and the tests check which combinations of
// access modes are let through. The fixture creates the pair from a single device info, so what
// one object opens or closes is felt by the other through the camera they share. Results are read
// from the devices themselves and from the camera state that veltotest reports, which also lets a
// test play another application holding the camera. Contention is expected as AccessException,
// misuse of a device's own state as LogicalErrorException.
const std::string kCamera = "QuorinGigE#QC-1920C#40000001";

class AccessTest : public VeltoTest {
protected:
    // LayerOf returns the layer and fills m_info along the way, so it has to run before the
    // CreateDevice calls. A failed assertion leaves SetUp early, which keeps a null layer from
    // being dereferenced here.
    void SetUp() override {
        m_layer = LayerOf(kCamera, &m_info);
        ASSERT_NE(m_layer, nullptr);
        m_first = m_layer->CreateDevice(m_info);
        m_second = m_layer->CreateDevice(m_info);
    }
    void TearDown() override {
        // Several tests end with a device still open, so destruction has to cope with that. The
        // devices go back to the layer that made them before the layer is released, and the base
        // class tears down last.
        m_layer->DestroyDevice(m_first);
        m_layer->DestroyDevice(m_second);
        CTlFactory::GetInstance().ReleaseTl(m_layer);
        VeltoTest::TearDown();
    }

    CDeviceInfo m_info;
    ITransportLayer* m_layer = nullptr;
    IVeltoDevice* m_first = nullptr;
    IVeltoDevice* m_second = nullptr;
};

TEST_F(AccessTest, OneControllerAtATime) {
    const AccessModeSet all = Control | Stream | Event;
    m_first->Open(all);
    EXPECT_EQ(m_first->GetAccessMode(), all);
    veltotest::CameraState state = veltotest::GetCameraState(kCamera);
    EXPECT_EQ(state.openDevices, 1);
    EXPECT_EQ(state.controllerAccessBits, all.Bits());

    // Asking for control is enough to be refused, whatever else is requested; Exclusive is refused
    // as well. A refused open must leave the device closed, since the same object is opened with
    // Stream below.
    EXPECT_THROW(m_second->Open(Control | Stream), GenICam::AccessException);
    EXPECT_THROW(m_second->Open(Exclusive), GenICam::AccessException);
    EXPECT_FALSE(m_second->IsOpen());
    m_second->Open(Stream);  // a second opener without control
    EXPECT_EQ(veltotest::GetCameraState(kCamera).openDevices, 2);
    // Opening an object that is already open is misuse rather than contention, hence the other
    // exception type, even with the same modes.
    EXPECT_THROW(m_first->Open(all), GenICam::LogicalErrorException);

    m_first->Close();
    m_first->Close();  // closing twice does nothing
    m_second->Close();
    m_second->Open(all);  // control is free again
    EXPECT_EQ(veltotest::GetCameraState(kCamera).controllerAccessBits, all.Bits());
}

TEST_F(AccessTest, AnExclusiveOpenerKeepsEveryoneOut) {
    m_first->Open(Exclusive | Stream);
    EXPECT_THROW(m_second->Open(Stream), GenICam::AccessException);
    m_first->Close();
    m_second->Open(Stream);
    // Exclusion works in both directions: a mere Stream opener is already enough to refuse an
    // Exclusive one.
    EXPECT_THROW(m_first->Open(Exclusive), GenICam::AccessException);
}

TEST_F(AccessTest, ACameraHeldByAnotherApplicationCannotBeControlled) {
    veltotest::SetHeldByOtherApplication(kCamera, true);
    // The exception is caught by hand because its exact text is compared, including the camera's
    // full name.
    try {
        m_first->Open(Control | Stream | Event);
        FAIL() << "opened";
    } catch (const GenICam::AccessException& e) {
        EXPECT_STREQ(e.GetDescription(), ("The device " + kCamera + " is opened by another application").c_str());
    }
    EXPECT_TRUE(veltotest::GetCameraState(kCamera).heldByOtherApplication);
    m_second->Open(Stream);
    m_second->Close();

    veltotest::SetHeldByOtherApplication(kCamera, false);
    EXPECT_NO_THROW(m_first->Open(Control | Stream | Event));
}

TEST_F(AccessTest, FeaturesNeedTheDeviceOpenButTheTransportLayerSettingsDoNot) {
    EXPECT_THROW(m_first->GetNodeMap(), GenICam::LogicalErrorException);
    GenApi::CBooleanPtr migration = m_first->GetTLNodeMap()->GetNode("MigrationModeEnable");
    ASSERT_TRUE(migration.IsValid());
    migration->SetValue(true);
    EXPECT_TRUE(migration->GetValue());
    // The setting belongs to the device object, not to the camera: switched on through the first,
    // it still reads false through the second.
    EXPECT_FALSE(GenApi::CBooleanPtr(m_second->GetTLNodeMap()->GetNode("MigrationModeEnable"))->GetValue());

    m_first->Open(Control | Stream | Event);
    EXPECT_NE(m_first->GetNodeMap()->GetNode("Width"), nullptr);
    // Channels count from 0, so with a single channel index 1 is out of range and gives null
    // instead of an exception.
    EXPECT_EQ(m_first->GetStreamGrabber(1), nullptr);
    EXPECT_EQ(m_first->GetNumStreamGrabberChannels(), 1u);
}

TEST_F(AccessTest, StreamingNeedsStreamAccessAndTheOneChannel) {
    m_first->Open(Control | Event);
    EXPECT_THROW(m_first->GetStreamGrabber(0)->Open(), GenICam::AccessException);
    m_first->Close();

    m_first->Open(Control | Stream);
    // Both devices have stream access here, so the refusal below can only come from the channel
    // being taken.
    m_second->Open(Stream);
    m_first->GetStreamGrabber(0)->Open();
    EXPECT_TRUE(m_first->GetStreamGrabber(0)->IsOpen());
    EXPECT_THROW(m_second->GetStreamGrabber(0)->Open(), GenICam::AccessException);
    m_first->Close();  // closes its grabber too, which frees the channel
    EXPECT_FALSE(m_first->GetStreamGrabber(0)->IsOpen());
    EXPECT_NO_THROW(m_second->GetStreamGrabber(0)->Open());
}

TEST_F(AccessTest, ClosingTheControllerStopsTheAcquisition) {
    m_first->Open(Control | Stream);
    GenApi::CCommandPtr(m_first->GetNodeMap()->GetNode("AcquisitionStart"))->Execute();
    EXPECT_TRUE(veltotest::GetCameraState(kCamera).acquiring);
    m_first->Close();
    EXPECT_FALSE(veltotest::GetCameraState(kCamera).acquiring);
    // The reopened device must find Width writable, so nothing of the stopped acquisition may keep
    // it locked.
    m_first->Open(Control | Stream);
    EXPECT_TRUE(GenApi::IsWritable(m_first->GetNodeMap()->GetNode("Width")));
}

}  // namespace
}  // namespace veltotests

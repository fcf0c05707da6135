// Injected faults: SDK operations and feature accesses throwing, replaced grab results, buffer
// registration running out of memory, and the same faults from a description.
#include <gtest/gtest.h>

#include <functional>

#include "tests/platform/velto/veltofixture.h"

namespace veltotests {
namespace {

using namespace Velto;
using genapiimpl::FaultAccess;
using genapiimpl::FaultKind;

// Every camera-scoped row of kOperations keeps a pointer into this string through c_str(), so it
// must be defined before that table and never change.
const std::string kName = FullName("QT-1", "1");

// The SDK objects of one camera, brought up to a stage.
class Rig {
public:
    // The order matters: each stage includes the ones before it, and the constructor compares with
    // >=. Prepared, for example, also creates the device, opens it and opens its grabber.
    enum Stage { Layer, Device, Opened, Streaming, Prepared };

    // Runs the bring-up in the order the SDK needs and stops at the given stage. Members of later
    // stages stay null, so a test may use only what its stage has created.
    explicit Rig(Stage stage) {
        m_layer = LayerOf(kName, &m_info);
        if (stage >= Device)
            m_device = m_layer->CreateDevice(m_info);
        if (stage >= Opened)
            m_device->Open();
        if (stage >= Streaming)
            Grabber().Open();
        if (stage >= Prepared) {
            // The size limit is set before PrepareGrab and equals the size of the one buffer
            // registered below, here 104 bytes.
            GenApi::CIntegerPtr(Grabber().GetNodeMap()->GetNode("MaxBufferSize"))->SetValue(int64_t(m_memory.size()));
            Grabber().PrepareGrab();
            m_handle = Grabber().RegisterBuffer(m_memory.data(), m_memory.size());
        }
    }
    // Destroys the device before the layer that made it, and before m_memory goes, so a registered
    // buffer outlives its grabber. A destructor that throws ends the process, so a fault on
    // DestroyDevice must be used up by now. The row that makes DestroyDevice throw also relies on
    // that failed call leaving the device alive, because it is destroyed again here.
    ~Rig() {
        if (m_device)
            m_layer->DestroyDevice(m_device);
        CTlFactory::GetInstance().ReleaseTl(m_layer);
    }

    CTlFactory& Factory() { return CTlFactory::GetInstance(); }
    ITransportLayer& TransportLayer() { return *m_layer; }
    const CDeviceInfo& Info() const { return m_info; }
    IVeltoDevice& VeltoDevice() { return *m_device; }
    // Asks the device afresh on each use, so it needs at least the Device stage, and a fault on
    // GetStreamGrabber would strike here before the grabber's own operation runs.
    IStreamGrabber& Grabber() { return *m_device->GetStreamGrabber(0); }
    StreamBufferHandle Handle() const { return m_handle; }
    std::vector<uint8_t>& Memory() { return m_memory; }

private:
    CDeviceInfo m_info;
    ITransportLayer* m_layer = nullptr;
    IVeltoDevice* m_device = nullptr;
    // One byte for each of the 16 x 4 pixels and 40 more, 104 in all.
    std::vector<uint8_t> m_memory = std::vector<uint8_t>(16 * 4 + 40);
    StreamBufferHandle m_handle = nullptr;
};

// One row of the table: the operation to break, where to break it, how far to bring up the Rig
// first, and the call that must then throw. The operation's name serves as fault target, as part
// of the expected message and as the printed parameter.
struct OperationCase {
    const char* operation;
    const char* scope;  // a camera, a layer, or nothing
    Rig::Stage stage;
    std::function<void(Rig&)> call;
    // GoogleTest prints a parameter through this operator; without it a failing row would show up
    // as raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const OperationCase& c) { return out << c.operation; }
};

class OperationFaultTest : public VeltoTest, public ::testing::WithParamInterface<OperationCase> {
protected:
    void SetUp() override {
        veltotest::LoadDescription(OneLayer(Camera("1", 16, 4, R"(["Mono8"])", R"("chunkModeActive": true)")));
    }
};

// Checks that an injected fault reaches the caller with its kind and its text unchanged. The Rig
// comes first, so its own bring-up calls cannot spend the single fault, and the row's call is the
// one that meets it.
TEST_P(OperationFaultTest, ThrowsTheInjectedException) {
    const OperationCase& c = GetParam();
    Rig rig(c.stage);
    veltotest::InjectFault({.target = c.operation,
                            .scope = c.scope,
                            .description = std::string("injected ") + c.operation,
                            .kind = FaultKind::Timeout,
                            .count = 1});
    try {
        c.call(rig);
        // Reached only if the call returned normally. FAIL() records the failure and leaves the
        // test function.
        FAIL() << "no exception";
    } catch (const GenICam::GenericException& e) {
        // Catching the base class and testing the dynamic type turns a wrong exception kind into a
        // readable failure instead of an exception that escapes the test.
        EXPECT_NE(dynamic_cast<const GenICam::TimeoutException*>(&e), nullptr);
        // The text must match exactly: an operation fault adds no prefix, unlike a feature fault,
        // which puts the node's name in front.
        EXPECT_EQ(std::string(e.GetDescription()), std::string("injected ") + c.operation);
    }
}

// Factory rows come first, then layer rows scoped by "GigE", then rows scoped by the camera's full
// name. Each stage supplies the objects its call needs. Arguments need not make sense, since the
// injected exception is expected first: RegisterBuffer is offered one byte, and
// DeregisterRemovalCallback gets 1 although nothing was registered.
const OperationCase kOperations[] = {
    {"CTlFactory::EnumerateTls", "", Rig::Layer,
     [](Rig& r) {
         TlInfoList l;
         r.Factory().EnumerateTls(l);
     }},
    {"CTlFactory::CreateTl", "GigE", Rig::Layer,
     [](Rig& r) {
         // Enumerating is only the way to get a CTlInfo. The fault names CreateTl, so this step
         // passes, and as CreateTl throws there is no second layer to release.
         TlInfoList l;
         r.Factory().EnumerateTls(l);
         r.Factory().CreateTl(l[0]);
     }},
    {"ITransportLayer::EnumerateDevices", "GigE", Rig::Layer,
     [](Rig& r) {
         DeviceInfoList l;
         r.TransportLayer().EnumerateDevices(l);
     }},
    {"ITransportLayer::CreateDevice", "GigE", Rig::Layer, [](Rig& r) { r.TransportLayer().CreateDevice(r.Info()); }},
    {"ITransportLayer::DestroyDevice", "GigE", Rig::Device,
     [](Rig& r) { r.TransportLayer().DestroyDevice(&r.VeltoDevice()); }},
    {"IVeltoDevice::Open", kName.c_str(), Rig::Device, [](Rig& r) { r.VeltoDevice().Open(); }},
    {"IVeltoDevice::Close", kName.c_str(), Rig::Opened, [](Rig& r) { r.VeltoDevice().Close(); }},
    {"IVeltoDevice::GetNodeMap", kName.c_str(), Rig::Opened, [](Rig& r) { r.VeltoDevice().GetNodeMap(); }},
    {"IVeltoDevice::GetTLNodeMap", kName.c_str(), Rig::Device, [](Rig& r) { r.VeltoDevice().GetTLNodeMap(); }},
    {"IVeltoDevice::GetStreamGrabber", kName.c_str(), Rig::Device, [](Rig& r) { r.VeltoDevice().GetStreamGrabber(0); }},
    {"IVeltoDevice::CreateChunkParser", kName.c_str(), Rig::Opened,
     [](Rig& r) { r.VeltoDevice().CreateChunkParser(); }},
    {"IVeltoDevice::RegisterRemovalCallback", kName.c_str(), Rig::Device,
     [](Rig& r) { r.VeltoDevice().RegisterRemovalCallback([](IVeltoDevice*) {}); }},
    {"IVeltoDevice::DeregisterRemovalCallback", kName.c_str(), Rig::Device,
     [](Rig& r) { r.VeltoDevice().DeregisterRemovalCallback(1); }},
    {"IStreamGrabber::Open", kName.c_str(), Rig::Opened, [](Rig& r) { r.Grabber().Open(); }},
    {"IStreamGrabber::Close", kName.c_str(), Rig::Streaming, [](Rig& r) { r.Grabber().Close(); }},
    {"IStreamGrabber::GetNodeMap", kName.c_str(), Rig::Streaming, [](Rig& r) { r.Grabber().GetNodeMap(); }},
    {"IStreamGrabber::PrepareGrab", kName.c_str(), Rig::Streaming, [](Rig& r) { r.Grabber().PrepareGrab(); }},
    {"IStreamGrabber::RegisterBuffer", kName.c_str(), Rig::Streaming,
     [](Rig& r) { r.Grabber().RegisterBuffer(r.Memory().data(), 1); }},
    {"IStreamGrabber::DeregisterBuffer", kName.c_str(), Rig::Prepared,
     [](Rig& r) { r.Grabber().DeregisterBuffer(r.Handle()); }},
    {"IStreamGrabber::QueueBuffer", kName.c_str(), Rig::Prepared,
     [](Rig& r) { r.Grabber().QueueBuffer(r.Handle(), nullptr); }},
    {"IStreamGrabber::CancelGrab", kName.c_str(), Rig::Prepared, [](Rig& r) { r.Grabber().CancelGrab(); }},
    {"IStreamGrabber::RetrieveResult", kName.c_str(), Rig::Prepared,
     [](Rig& r) {
         GrabResult result;
         r.Grabber().RetrieveResult(result);
     }},
    {"IStreamGrabber::FinishGrab", kName.c_str(), Rig::Prepared, [](Rig& r) { r.Grabber().FinishGrab(); }},
    {"WaitObject::Wait", kName.c_str(), Rig::Prepared, [](Rig& r) { r.Grabber().GetWaitObject().Wait(0); }},
    {"IChunkParser::AttachBuffer", kName.c_str(), Rig::Opened,
     [](Rig& r) { r.VeltoDevice().CreateChunkParser()->AttachBuffer(r.Memory().data(), r.Memory().size()); }},
};

// Makes one test per row, so a new operation needs only a new row in the table.
INSTANTIATE_TEST_SUITE_P(EveryOperation, OperationFaultTest, ::testing::ValuesIn(kOperations));

class FaultTest : public VeltoTest {
protected:
    void SetUp() override {
        // The second camera is there to show that a fault scoped to one camera leaves the other
        // alone. The first delivers frames without waiting, which keeps the grab tests short.
        veltotest::LoadDescription(OneLayer(
            Camera("1", 16, 4, R"(["Mono8"])", R"("timing": {"asFastAsPossible": true})") + "," + Camera("2", 16, 4)));
    }
};

TEST_F(FaultTest, CountsAndScopesLimitAnOperationFault) {
    veltotest::InjectFault(
        {.target = "IVeltoDevice::Open", .scope = FullName("QT-1", "2"), .description = "busy", .count = 2});
    // Opening the other camera neither throws nor uses up one of the two faults.
    OpenedCamera unaffected(kName);
    // Each attempt creates a new device, which shows that the count belongs to the operation and
    // its scope, not to one device object.
    for (int attempt = 0; attempt < 2; ++attempt) {
        CDeviceInfo info;
        ITransportLayer* layer = LayerOf(FullName("QT-1", "2"), &info);
        IVeltoDevice* device = layer->CreateDevice(info);
        EXPECT_THROW(device->Open(), GenICam::GenericException);
        layer->DestroyDevice(device);
        CTlFactory::GetInstance().ReleaseTl(layer);
    }
    // The third open of the same camera succeeds because both faults are spent.
    EXPECT_NO_THROW(OpenedCamera(FullName("QT-1", "2")));
    // A misspelt operation is refused when it is injected, so a typing error cannot leave a test
    // running without its fault.
    EXPECT_THROW(veltotest::InjectFault({.target = "IVeltoDevice::Opne"}), GenICam::InvalidArgumentException);
}

TEST_F(FaultTest, FeatureFaultsHitTheChosenAccesses) {
    OpenedCamera camera(kName);
    veltotest::InjectFault({.target = "Width",
                            .scope = kName,
                            .description = "no width today",
                            .kind = FaultKind::Access,
                            .access = FaultAccess::Write,
                            .count = 1});
    try {
        camera.Set("Width", int64_t(8));
        FAIL() << "no exception";
    } catch (const GenICam::AccessException& e) {
        // A feature fault's message is the node's name followed by the injected text.
        EXPECT_STREQ(e.GetDescription(), "Node 'Width': no width today");
    }
    EXPECT_EQ(camera.Integer("Width"), 16);  // reads go on, and the write took nothing
    // The same write now succeeds, since the count of 1 was used by the first.
    camera.Set("Width", int64_t(8));

    // No count is given here, so the fault lasts until ClearFaults. The camera's scope covers its
    // grabber's node map too and, in the next injection, the transport layer's.
    veltotest::InjectFault({.target = "MaxBufferSize", .scope = kName, .description = "grabber"});
    EXPECT_THROW(GenApi::CIntegerPtr(camera.Grabber().GetNodeMap()->GetNode("MaxBufferSize"))->GetValue(),
                 GenICam::GenericException);
    veltotest::InjectFault({.target = "MigrationModeEnable", .scope = kName, .description = "layer"});
    EXPECT_THROW(GenApi::CBooleanPtr(camera.Device().GetTLNodeMap()->GetNode("MigrationModeEnable"))->GetValue(),
                 GenICam::GenericException);
    EXPECT_THROW(veltotest::InjectFault({.target = "Widht", .scope = kName}), GenICam::InvalidArgumentException);

    veltotest::ClearFaults();
    EXPECT_NO_THROW(GenApi::CIntegerPtr(camera.Grabber().GetNodeMap()->GetNode("MaxBufferSize"))->GetValue());
}

TEST_F(FaultTest, ChosenGrabResultsAreReplaced) {
    OpenedCamera camera(kName);
    camera.Prepare(2);
    // Results are numbered from 1 and the faults are set before AcquisitionStart, so no frame can
    // slip past them. With count 2, the fault at result 4 also covers result 5.
    veltotest::InjectGrabResultFault({.camera = kName, .result = 2, .errorDescription = "cable"});
    veltotest::InjectGrabResultFault({.camera = kName, .result = 3, .nullBuffer = true});
    veltotest::InjectGrabResultFault({.camera = kName, .result = 4, .count = 2, .status = Canceled});
    camera.Execute("AcquisitionStart");
    std::vector<int> statuses;
    for (int i = 0; i < 6; ++i) {
        const GrabResult result = camera.Next();
        statuses.push_back(result.Status());
        if (i == 1) {
            EXPECT_STREQ(result.GetErrorDescription().c_str(), "cable");
        }
        // Index 2 is the third result. It loses its buffer pointer but keeps its handle, so it can
        // still be requeued.
        EXPECT_EQ(result.Buffer() == nullptr, i == 2) << "result " << i + 1;
        EXPECT_NE(result.Handle(), nullptr);
        // Only two buffers exist for six results, so each must go back or the grab would run dry.
        camera.Requeue(result);
    }
    // The third result still says Grabbed although its buffer is null, so the status alone does
    // not prove that there is data.
    EXPECT_EQ(statuses, (std::vector<int>{Grabbed, Failed, Grabbed, Canceled, Canceled, Grabbed}));
}

TEST_F(FaultTest, RegistrationRunsOutOfMemoryAtTheLimit) {
    OpenedCamera camera(kName);
    std::vector<uint8_t> a(100), b(100), c(100);
    GenApi::CIntegerPtr(camera.Grabber().GetNodeMap()->GetNode("MaxBufferSize"))->SetValue(100);
    // The limit counts the sum of registered bytes: 100 and 200 fit within 250, while a third
    // buffer would make 300.
    veltotest::SetRegistrationMemoryLimit(kName, 250);
    camera.Grabber().RegisterBuffer(a.data(), a.size());
    camera.Grabber().RegisterBuffer(b.data(), b.size());
    EXPECT_THROW(camera.Grabber().RegisterBuffer(c.data(), c.size()), GenICam::BadAllocException);
    // Clearing the faults lifts the memory limit as well, so the refused buffer can now be
    // registered.
    veltotest::ClearFaults();
    EXPECT_NO_THROW(camera.Grabber().RegisterBuffer(c.data(), c.size()));
}

TEST_F(VeltoTest, ADescriptionScriptsTheSameFaults) {
    // Uses the plain fixture because it loads its own description. The open fault has a count and
    // passes after one try, while the Height fault has none and stays.
    veltotest::LoadDescription(OneLayer(Camera("1", 16, 4, R"(["Mono8"])", R"(
        "timing": {"asFastAsPossible": true},
        "registrationMemoryLimit": 10,
        "faults": [{"target": "IVeltoDevice::Open", "description": "first open fails", "kind": "Runtime", "count": 1},
                   {"target": "Height", "access": "write", "description": "fixed height"}],
        "grabResults": [{"result": 1, "status": 4, "errorDescription": "scripted"}])")));
    CDeviceInfo info;
    ITransportLayer* layer = LayerOf(kName, &info);
    IVeltoDevice* device = layer->CreateDevice(info);
    EXPECT_THROW(device->Open(), GenICam::RuntimeException);
    layer->DestroyDevice(device);
    CTlFactory::GetInstance().ReleaseTl(layer);

    // The one scripted open failure was spent above, so this second open goes through.
    OpenedCamera camera(kName);
    EXPECT_THROW(camera.Set("Height", int64_t(2)), GenICam::GenericException);
    std::vector<uint8_t> memory(64);
    GenApi::CIntegerPtr(camera.Grabber().GetNodeMap()->GetNode("MaxBufferSize"))->SetValue(64);
    // The 64 bytes exceed the scripted limit of 10.
    EXPECT_THROW(camera.Grabber().RegisterBuffer(memory.data(), memory.size()), GenICam::BadAllocException);
    // A limit of -1 means none, which Prepare needs in order to register its buffer.
    veltotest::SetRegistrationMemoryLimit(kName, -1);
    camera.Prepare(1);
    camera.Execute("AcquisitionStart");
    const GrabResult result = camera.Next();
    // The description gives the status as the number 4, which arrives as Failed.
    EXPECT_EQ(result.Status(), Failed);
    EXPECT_STREQ(result.GetErrorDescription().c_str(), "scripted");
}

}  // namespace
}  // namespace veltotests

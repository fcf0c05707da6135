// The GigE Vision transport against Debian's fake camera on 127.0.0.1 (with_fake_gige.sh runs it):
// discovery of the named target only, the camera's own features with the older names derived,
// control held by another client, streaming into registered buffers, the packet size, loss, and a
// relay that spoils part of the traffic.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/velto/gigepacketsize.h"
#include "platform/velto/velto.h"
#include "platform/velto/veltotest.h"
#include "platform/velto/vtlog.h"
#include "tests/platform/velto/gigemono8grab.h"
#include "tests/platform/velto/hostilegige.h"
#include "tests/platform/velto/udprelay.h"

namespace {

using namespace Velto;
using namespace std::chrono_literals;

const char* const kFake = "GigEVision#Fake#GV01";

// The helper's control folder as this Windows process sees it (Wine maps Z: to /).
std::string ControlFile(const char* name) {
    const char* folder = std::getenv("QUORIN_FAKE_GIGE_CONTROL");
    std::string path = std::string("Z:") + (folder ? folder : "") + "/" + name;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// Asks the helper to stop or start the fake and waits (bounded) until it says it did.
bool ControlFake(const char* request, const char* done) {
    std::ofstream(ControlFile(request)).put('\n');
    for (int i = 0; i < 100; ++i) {
        if (GetFileAttributesA(ControlFile(done).c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

struct Frame {
    EGrabStatus status;
    std::string error;
    std::vector<uint8_t> pixels;
};

// The fake's pattern is constant along each anti-diagonal, whatever frame it is: a packet put at
// the wrong place, or one missing from a frame called whole, breaks that.
bool PatternIsWhole(const std::vector<uint8_t>& pixels, size_t width, size_t height) {
    if (pixels.size() != width * height)
        return false;
    for (size_t y = 0; y + 1 < height; ++y)
        for (size_t x = 0; x + 1 < width; ++x)
            if (pixels[y * width + x + 1] != pixels[(y + 1) * width + x])
                return false;
    return true;
}

// A register of the fake as it reads now, asked on a socket of the test's own (reads need no control).
uint32_t ReadFakeRegister(uint32_t address) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    const DWORD timeoutMs = 500;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs), sizeof timeoutMs);
    sockaddr_in fake{};
    fake.sin_family = AF_INET;
    fake.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    fake.sin_port = htons(3956);
    // READREG of one address (request id 0x7E57), the address big-endian.
    uint8_t request[12] = {0x42, 0x01, 0x00, 0x80, 0x00, 0x04, 0x7E, 0x57};
    for (int i = 0; i < 4; ++i)
        request[8 + i] = uint8_t(address >> (24 - 8 * i));
    uint8_t answer[64];
    int size = 0;
    for (int attempt = 0; attempt < 4 && size < 12; ++attempt) {
        sendto(s, reinterpret_cast<const char*>(request), sizeof request, 0, reinterpret_cast<sockaddr*>(&fake),
               sizeof fake);
        size = recv(s, reinterpret_cast<char*>(answer), sizeof answer, 0);
    }
    closesocket(s);
    WSACleanup();
    EXPECT_GE(size, 12) << "the fake does not answer a register read";
    return size >= 12 ? uint32_t(answer[8]) << 24 | answer[9] << 16 | answer[10] << 8 | answer[11] : 0;
}

constexpr uint32_t kStreamPacketSize0 = 0x0D04;
constexpr uint32_t kFireTestPacket = 1u << 31;

// Streams Mono8 from the open device until `count` results came (bounded), with four buffers, in
// packets of `packetSize` bytes (0: the grabber's choice); `stopped` runs once the camera stopped,
// before the grab is cancelled. Frames are `side` x `side`, the fake's 512 x 512 again after.
std::vector<Frame> GrabFrames(IVeltoDevice* device, size_t count, int64_t packetSize = 0,
                              const std::function<void(IStreamGrabber*)>& stopped = {}, uint32_t side = 512) {
    GenApi::INodeMap* features = device->GetNodeMap();
    const auto setSide = [&](int64_t pixels) {
        GenApi::CIntegerPtr(features->GetNode("Width"))->SetValue(pixels);
        GenApi::CIntegerPtr(features->GetNode("Height"))->SetValue(pixels);
    };
    setSide(side);
    std::vector<Frame> frames;
    {
        GigeMono8Grab grab(device, packetSize, 50.0, 4);
        for (int i = 0; i < 100 && frames.size() < count; ++i) {
            if (!grab.Grabber()->GetWaitObject().Wait(1000))
                continue;
            GrabResult result;
            while (frames.size() < count && grab.Grabber()->RetrieveResult(result)) {
                const auto* data = static_cast<const uint8_t*>(result.Buffer());
                frames.push_back({result.Status(), result.GetErrorDescription().c_str(),
                                  std::vector<uint8_t>(data, data + result.GetPayloadSize())});
                EXPECT_EQ(result.GetPixelType(), PixelType_Mono8);
                EXPECT_EQ(result.GetSizeX(), side);
                EXPECT_EQ(result.GetSizeY(), side);
                grab.Grabber()->QueueBuffer(result.Handle());
            }
        }
        // Frames decided while `stopped` ran may have lost packets.
        for (EGrabStatus status : grab.Stop(stopped))
            EXPECT_TRUE(status == Canceled || status == Grabbed || (stopped && status == Failed)) << int(status);
    }
    setSide(512);
    return frames;
}

int64_t StreamCount(IStreamGrabber* grabber, const char* name) {
    GenApi::CIntegerPtr count = grabber->GetNodeMap()->GetNode(name);
    EXPECT_TRUE(count.IsValid()) << name;
    return count.IsValid() ? count->GetValue() : -1;
}

class GigeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("QUORIN_FAKE_GIGE_CONTROL"), nullptr) << "run through with_fake_gige.sh";
        TlInfoList layers;
        CTlFactory::GetInstance().EnumerateTls(layers);
        for (const CTlInfo& info : layers)
            if (info.GetDeviceClass() == "GigEVision")
                m_layer = CTlFactory::GetInstance().CreateTl(info);
        ASSERT_NE(m_layer, nullptr);
        DeviceInfoList devices;
        m_layer->EnumerateDevices(devices);
        ASSERT_EQ(devices.size(), 1u);
        m_info = devices[0];
    }
    void TearDown() override {
        CloseDevices();
        if (m_layer)
            CTlFactory::GetInstance().ReleaseTl(m_layer);
    }

    void CloseDevices() {
        _putenv("VELTO_GIGE=127.0.0.1");
        for (IVeltoDevice* device : m_devices)
            m_layer->DestroyDevice(device);
        m_devices.clear();
        m_relay.reset();  // after the devices, whose release of control passes it
    }

    IVeltoDevice* OpenDevice(AccessModeSet mode = Control | Stream | Event) {
        IVeltoDevice* device = m_layer->CreateDevice(m_info);
        EXPECT_NE(device, nullptr);
        m_devices.push_back(device);
        device->Open(mode);
        return device;
    }

    // The fake as a relay with these faults passes it on.
    IVeltoDevice* OpenThroughRelay(veltotests::UdpRelay::Faults faults) {
        m_relay = std::make_unique<veltotests::UdpRelay>(faults);
        _putenv(("VELTO_GIGE=127.0.0.1:" + std::to_string(m_relay->Port())).c_str());
        DeviceInfoList devices;
        m_layer->EnumerateDevices(devices);
        EXPECT_EQ(devices.size(), 1u);
        return OpenDevice();
    }

    VeltoAutoInitTerm m_sdk;
    ITransportLayer* m_layer = nullptr;
    CDeviceInfo m_info;
    std::vector<IVeltoDevice*> m_devices;
    std::unique_ptr<veltotests::UdpRelay> m_relay;
};

TEST_F(GigeTest, TheNamedTargetIsFoundAndNothingIsAskedWithoutOne) {
    EXPECT_EQ(m_info.GetFullName(), kFake);
    EXPECT_EQ(m_info.GetFriendlyName(), "Fake (GV01)");
    EXPECT_EQ(m_info.GetVendorName(), "Aravis");

    _putenv("VELTO_GIGE=");
    TlInfoList layers;
    CTlFactory::GetInstance().EnumerateTls(layers);
    DeviceInfoList devices;
    const int found = m_layer->EnumerateDevices(devices);
    _putenv("VELTO_GIGE=127.0.0.1");
    for (const CTlInfo& info : layers)
        EXPECT_NE(info.GetDeviceClass(), "GigEVision");
    EXPECT_EQ(found, 0);
}

TEST_F(GigeTest, FeaturesComeFromTheCamerasDescriptionWithTheOlderNamesDerived) {
    GenApi::INodeMap* features = OpenDevice()->GetNodeMap();
    GenApi::CIntegerPtr width = features->GetNode("Width");
    ASSERT_TRUE(width.IsValid());
    EXPECT_EQ(width->GetValue(), 512);
    width->SetValue(256);
    EXPECT_EQ(width->GetValue(false, true), 256);
    EXPECT_EQ(GenApi::CIntegerPtr(features->GetNode("PayloadSize"))->GetValue(), 256 * 512);
    width->SetValue(512);
    EXPECT_TRUE(GenApi::CEnumerationPtr(features->GetNode("PixelFormat"))->GetEntryByName("BayerRG8"));

    // The fake has ExposureTimeAbs, AcquisitionFrameRate and GainRaw but lacks these. It reports no
    // resulting rate, and none is made up from the rate it is set to.
    GenApi::CFloatPtr rateAbs = features->GetNode("AcquisitionFrameRateAbs");
    ASSERT_TRUE(rateAbs.IsValid());
    rateAbs->SetValue(20.0);
    EXPECT_DOUBLE_EQ(GenApi::CFloatPtr(features->GetNode("AcquisitionFrameRate"))->GetValue(false, true), 20.0);
    EXPECT_EQ(features->GetNode("ResultingFrameRateAbs"), nullptr);
    GenApi::CIntegerPtr exposureRaw = features->GetNode("ExposureTimeRaw");
    ASSERT_TRUE(exposureRaw.IsValid());
    exposureRaw->SetValue(5000);
    EXPECT_DOUBLE_EQ(GenApi::CFloatPtr(features->GetNode("ExposureTimeAbs"))->GetValue(false, true), 5000.0);
    EXPECT_TRUE(GenApi::CEnumerationPtr(features->GetNode("ExposureMode"))->GetEntryByName("Timed"));
    EXPECT_TRUE(GenApi::CEnumerationPtr(features->GetNode("GainSelector"))->GetEntryByName("All"));
    EXPECT_EQ(features->GetNode("ChunkModeActive"), nullptr);

    GenApi::NodeList_t categories;
    GenApi::CCategoryPtr(features->GetNode("Root"))->GetFeatures(categories);
    ASSERT_FALSE(categories.empty());
    EXPECT_EQ(categories[0]->GetName(), "DeviceControl");
}

TEST_F(GigeTest, ASecondControllerFindsTheCameraHeld) {
    OpenDevice();
    IVeltoDevice* second = m_layer->CreateDevice(m_info);
    m_devices.push_back(second);
    try {
        second->Open(Control | Stream | Event);
        FAIL() << "a second controller got control";
    } catch (const GenICam::AccessException& e) {
        EXPECT_NE(std::string(e.GetDescription()).find("another application"), std::string::npos) << e.GetDescription();
    }
    EXPECT_FALSE(second->IsOpen());
}

TEST_F(GigeTest, FramesArriveInTheRegisteredBuffersAndMove) {
    const std::vector<Frame> frames = GrabFrames(OpenDevice(), 6);
    ASSERT_EQ(frames.size(), 6u);
    for (const Frame& frame : frames) {
        EXPECT_EQ(frame.status, Grabbed) << frame.error;
        EXPECT_TRUE(PatternIsWhole(frame.pixels, 512, 512));
    }
    EXPECT_NE(frames[0].pixels, frames[5].pixels) << "the pattern does not move";
}

TEST_F(GigeTest, ThePacketSizeIsTheOneSetOrElseTheLargestThatArrives) {
    // The fake starts at 1400 bytes, keeps whatever it is given and fires no test packets. Through the
    // relay the path carries 4000 bytes at most, and test packets are fired where asked.
    const veltotests::UdpRelay::Faults narrow{.pathCarries = 4000};
    const veltotests::UdpRelay::Faults narrowFiring{.pathCarries = 4000, .fireTestPackets = true};
    struct Case {
        const char* path;
        std::optional<veltotests::UdpRelay::Faults> relay;  // none: straight to the fake
        int64_t set;
        uint32_t atLeast, atMost;  // the size the device is left with
        bool whole;                // else every frame is marked incomplete
        const char* logged;        // of the size chosen
    };
    const Case cases[] = {
        {"straight", {}, 9000, 9000, 9000, true, nullptr},
        {"straight", {}, 1400, 1400, 1400, true, nullptr},
        {"straight", {}, 0, 1401, 16384, true, "unconfirmed: the device fires no test packets"},
        {"4000 bytes, test packets", narrowFiring, 0, 4000, 4000, true, "confirmed by a test packet"},
        // A size set is used as it is.
        {"4000 bytes, test packets", narrowFiring, 9000, 9000, 9000, false, nullptr},
        // Nothing tells the SDK that the path is narrower than the interface: its frames are lost,
        // but never called whole, and the log says the size is unconfirmed.
        {"4000 bytes", narrow, 0, 4001, 16384, false, "unconfirmed: the device fires no test packets"},
    };
    vtlog::LogEnable(true);
    IVeltoDevice* device = OpenDevice();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + ", set " + std::to_string(c.set));
        if (c.relay) {
            CloseDevices();
            device = OpenThroughRelay(*c.relay);
        }
        veltotest::ClearLog();
        const std::vector<Frame> frames = GrabFrames(device, 3, c.set);
        ASSERT_EQ(frames.size(), 3u);
        for (const Frame& frame : frames) {
            if (c.whole) {
                EXPECT_EQ(frame.status, Grabbed) << frame.error;
                EXPECT_TRUE(PatternIsWhole(frame.pixels, 512, 512));
            } else {
                EXPECT_EQ(frame.status, Failed);
                EXPECT_NE(frame.error.find("incomplete"), std::string::npos) << frame.error;
            }
        }
        const uint32_t held = ReadFakeRegister(kStreamPacketSize0);
        EXPECT_EQ(held & kFireTestPacket, 0u) << "the device is left firing test packets";
        EXPECT_GE(held & 0xFFFF, c.atLeast);
        EXPECT_LE(held & 0xFFFF, c.atMost);
        if (c.logged) {
            const std::vector<veltotest::LogRecord> records = veltotest::LogRecords();
            EXPECT_TRUE(std::any_of(
                records.begin(), records.end(),
                [&](const veltotest::LogRecord& record) { return record.text.find(c.logged) != std::string::npos; }))
                << "no log of the size chosen says \"" << c.logged << '"';
        }
    }
}

// Devices as `keep` sees them: what each reads back after a size is written (0: refused).
TEST(GigePacketSize, TheLargestSizeTheDeviceKeepsIsFoundAndLeftWithIt) {
    struct Case {
        const char* device;
        uint32_t limit;
        std::function<uint32_t(uint32_t)> answer;
        uint32_t expected;
    };
    const Case cases[] = {
        {"keeps any size", 16384, [](uint32_t size) { return size; }, 16384},
        {"keeps any size, the path carries less", 1500, [](uint32_t size) { return size; }, 1500},
        {"refuses more than 9000", 16384, [](uint32_t size) { return size <= 9000 ? size : 0; }, 9000},
        {"rounds down to 8 bytes", 9003, [](uint32_t size) { return size & ~7u; }, 9000},
        {"rounds down to 8 bytes, refuses more than 9000", 16384,
         [](uint32_t size) { return size <= 9000 ? size & ~7u : 0; }, 9000},
        {"clamps to 8192", 16384, [](uint32_t size) { return std::min(size, 8192u); }, 8192},
        {"reads back more than written", 16384, [](uint32_t size) { return size + 4; }, 0},
        {"refuses every size", 16384, [](uint32_t) { return 0u; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        uint32_t held = 0;
        int writes = 0;
        const uint32_t found = veltoimpl::LargestKeptPacketSize(c.limit, 36, [&](uint32_t size) {
            ++writes;
            EXPECT_GT(size, 36u);
            EXPECT_LE(size, c.limit);
            held = c.answer(size);
            return held;
        });
        EXPECT_EQ(found, c.expected);
        if (found != 0) {
            EXPECT_EQ(held, found) << "the device is left with another size";
        }
        EXPECT_LE(writes, 17);
    }
}

// Devices and paths as `fire` sees them: the size the device fires at (it may round), and whether
// that test packet arrives.
TEST(GigePacketSize, TheLargestSizeWhoseTestPacketArrivesIsConfirmed) {
    struct Case {
        const char* path;
        uint32_t kept;
        bool fires;
        uint32_t carries;
        uint32_t roundTo;
        veltoimpl::PathCheck expected;
    };
    const Case cases[] = {
        {"carries what the device keeps", 9000, true, 9000, 1, {9000, true}},
        {"a switch without jumbo frames", 9000, true, 1500, 1, {1500, true}},
        {"carries 4003, the device rounds to 8 bytes", 16384, true, 4003, 8, {4000, true}},
        {"carries only the small size", 16384, true, 576, 1, {576, true}},
        {"no test packets", 16384, false, 16384, 1, {16384, false}},
        {"no test packets, the device keeps less than the small size", 500, false, 500, 1, {500, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        int fired = 0;
        const veltoimpl::PathCheck found = veltoimpl::ConfirmedPacketSize(c.kept, [&](uint32_t size) -> uint32_t {
            ++fired;
            EXPECT_GT(size, 36u);
            EXPECT_LE(size, c.kept) << "a size the device does not keep is tried";
            const uint32_t held = size / c.roundTo * c.roundTo;
            return c.fires && held <= c.carries ? held : 0;
        });
        EXPECT_EQ(found.size, c.expected.size);
        EXPECT_EQ(found.confirmed, c.expected.confirmed);
        EXPECT_LE(fired, c.fires ? 18 : 1) << "every wait for a packet that does not come costs time";
    }
}

TEST_F(GigeTest, CommandsThatAreLostOnTheWayAreSentAgain) {
    // Every seventh datagram either way, reading the description included.
    IVeltoDevice* device = OpenThroughRelay({.dropCommandEvery = 7});
    GenApi::CIntegerPtr width = device->GetNodeMap()->GetNode("Width");
    for (int64_t value = 100; value < 105; ++value) {
        width->SetValue(value);
        EXPECT_EQ(width->GetValue(false, true), value);
    }
    width->SetValue(512);
    EXPECT_GT(m_relay->CommandsDropped(), 5);
}

TEST_F(GigeTest, ACommandTheDeviceSaysIsPendingIsWaitedForNotRepeated) {
    // Every fifth command's answer comes 350 ms late, after a PENDING_ACK that promises 500 ms.
    IVeltoDevice* device = OpenThroughRelay({.pendingEvery = 5});
    GenApi::CIntegerPtr width = device->GetNodeMap()->GetNode("Width");
    for (int64_t value = 100; value < 105; ++value) {
        width->SetValue(value);
        EXPECT_EQ(width->GetValue(false, true), value);
    }
    width->SetValue(512);
    EXPECT_EQ(m_relay->CommandsRepeated(), 0);
}

TEST_F(GigeTest, ASpoiledStreamGivesWholeFramesOrOnesMarkedIncomplete) {
    // 512 x 512 Mono8 in 1400-byte packets: 191 packets a frame, so about every third frame loses one.
    const std::vector<Frame> frames = GrabFrames(
        OpenThroughRelay({.dropPacketEvery = 500, .duplicatePacketEvery = 97, .swapPacketEvery = 89}), 16, 1400);
    ASSERT_EQ(frames.size(), 16u);
    int whole = 0, incomplete = 0;
    for (const Frame& frame : frames) {
        if (frame.status == Grabbed) {
            ++whole;
            EXPECT_TRUE(PatternIsWhole(frame.pixels, 512, 512)) << "a frame called whole is not";
        } else {
            ++incomplete;
            EXPECT_EQ(frame.status, Failed);
            EXPECT_NE(frame.error.find("incomplete"), std::string::npos) << frame.error;
        }
    }
    EXPECT_GT(whole, 0);
    EXPECT_GT(incomplete, 0);
    EXPECT_GT(m_relay->PacketsDropped(), 0);
}

TEST_F(GigeTest, PacketsLostOnTheWayAreAskedForAgainWhereTheDeviceResends) {
    // Block ids start near the end of their range, so that they begin again at 1 on the way.
    const std::vector<Frame> frames =
        GrabFrames(OpenThroughRelay({.dropPacketEvery = 300, .firstBlockId = 65530, .resend = true}), 12, 1400);
    ASSERT_EQ(frames.size(), 12u);
    for (const Frame& frame : frames) {
        EXPECT_EQ(frame.status, Grabbed) << frame.error;
        EXPECT_TRUE(PatternIsWhole(frame.pixels, 512, 512));
    }
    EXPECT_GT(m_relay->PacketsResent(), 0);
    EXPECT_TRUE(m_relay->BlockIdsWrapped());
}

TEST_F(GigeTest, ACameraThatStopsAnsweringIsRemoved) {
    IVeltoDevice* device = OpenDevice();
    GenApi::INodeMap* features = device->GetNodeMap();
    HANDLE removed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    device->RegisterRemovalCallback([removed](IVeltoDevice*) { SetEvent(removed); });

    ASSERT_TRUE(ControlFake("stop", "stopped"));
    // Twice the fake's heartbeat time-out of 3 s.
    EXPECT_EQ(WaitForSingleObject(removed, 6000), WAIT_OBJECT_0);
    CloseHandle(removed);
    EXPECT_TRUE(device->IsRemoved());
    try {
        GenApi::CIntegerPtr(features->GetNode("Width"))->GetValue(false, true);
        FAIL() << "a removed camera answered";
    } catch (const GenICam::RuntimeException& e) {
        EXPECT_STREQ(e.GetDescription(), "The device has been removed");
    }
    ASSERT_TRUE(ControlFake("start", "started"));
}

TEST_F(GigeTest, TheStreamsStatisticsCountWhatTheRelayDid) {
    // 128 x 128 Mono8 in 1400-byte packets: 13 payload packets a frame, a burst small enough that
    // no socket on the way overflows, so that every loss is one of the relay's. Leaders and
    // trailers are spared for the same reason.
    struct Case {
        const char* path;
        veltotests::UdpRelay::Faults faults;
    };
    const Case cases[] = {
        {"dropped, duplicated, reordered",
         {.dropPacketEvery = 37, .duplicatePacketEvery = 11, .swapPacketEvery = 17, .spareLeadersAndTrailers = true}},
        {"dropped and resent", {.dropPacketEvery = 29, .resend = true, .spareLeadersAndTrailers = true}},
        {"copies from another port", {.spareLeadersAndTrailers = true, .foreignPacketEvery = 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CloseDevices();
        IVeltoDevice* device = OpenThroughRelay(c.faults);
        const auto decided = [](IStreamGrabber* grabber) {
            return StreamCount(grabber, "StreamDeliveredFrameCount") +
                   StreamCount(grabber, "StreamIncompleteFrameCount") +
                   StreamCount(grabber, "StreamBufferUnderrunCount");
        };
        // Once the relay has passed nothing for a while, what it passed is decided before the grab
        // ends (bounded).
        const std::vector<Frame> frames = GrabFrames(
            device, 30, 1400,
            [&](IStreamGrabber* grabber) {
                int quiet = 0;
                for (int i = 0, before = -1; i < 100; ++i, std::this_thread::sleep_for(50ms)) {
                    const int passed = m_relay->BlocksPassed() + m_relay->PacketsForeign();
                    quiet = passed == before ? quiet + 1 : 0;
                    before = passed;
                    if (quiet >= 4 && decided(grabber) == m_relay->BlocksPassed() &&
                        StreamCount(grabber, "StreamForeignPacketCount") == m_relay->PacketsForeign())
                        break;
                }
            },
            128);
        ASSERT_EQ(frames.size(), 30u);
        IStreamGrabber* grabber = device->GetStreamGrabber(0);
        const veltotests::UdpRelay& relay = *m_relay;
        EXPECT_EQ(decided(grabber), relay.BlocksPassed());
        EXPECT_EQ(StreamCount(grabber, "StreamMissedPacketCount"), relay.PacketsDropped() - relay.PacketsResent());
        EXPECT_EQ(StreamCount(grabber, "StreamResentPacketCount"), relay.PacketsResent());
        EXPECT_EQ(StreamCount(grabber, "StreamResendRequestCount"), relay.ResendRequests());
        EXPECT_EQ(StreamCount(grabber, "StreamForeignPacketCount"), relay.PacketsForeign());
        const int64_t incomplete = StreamCount(grabber, "StreamIncompleteFrameCount");
        const int64_t underruns = StreamCount(grabber, "StreamBufferUnderrunCount");
        // A block that found no buffer is no incomplete frame, though it may have lost packets.
        const int unrecovered = c.faults.resend ? 0 : relay.BlocksSpoiled();
        EXPECT_LE(incomplete, unrecovered);
        EXPECT_GE(incomplete + underruns, unrecovered);
        int failed = 0;
        for (const Frame& frame : frames) {
            if (frame.status != Grabbed)
                ++failed;
            else
                EXPECT_TRUE(PatternIsWhole(frame.pixels, 128, 128)) << "a frame called whole is not";
        }
        EXPECT_LE(failed, incomplete);
        if (c.faults.dropPacketEvery) {
            EXPECT_GT(relay.PacketsDropped(), 0);
            EXPECT_GT(c.faults.resend ? relay.PacketsResent() : relay.BlocksSpoiled(), 0);
        }
        if (c.faults.foreignPacketEvery) {
            EXPECT_GT(relay.PacketsForeign(), 0);
            EXPECT_EQ(failed, 0) << "packets from another port spoiled a frame";
        }
    }
}

// Devices that answer late, never or with nonsense: each ends in its error within its bound, and
// the good device opens after it. A description-borne case is a row whose device serves the
// description it is given (HostileGige::Description(nodes) is the smallest that works).
TEST_F(GigeTest, HostileDevicesEndInTheirErrorWithinTheirBoundAndTheNextGoodOneOpens) {
    using Hostile = veltotests::HostileGige;
    enum Step { Opening, ReadingTheDescription, ReadingTheFeature, Done };
    struct Case {
        const char* device;
        Hostile::Behaviour behaviour;
        Step failsAt;
        const char* error;  // a part of the error's text
        std::chrono::seconds within;
        const char* feature = "Width";
        const char* fullName = nullptr;  // where it matters
    };
    const std::string farRegister = R"(<IntReg Name="Far"><Address>0x7FFFFFFFFFFFFFFC</Address><Length>8</Length>
        <AccessMode>RO</AccessMode><pPort>Device</pPort><Endianess>BigEndian</Endianess></IntReg>)";
    const auto knife = [](const std::string& formula) {
        return Hostile::Description(R"(<IntSwissKnife Name="PayloadSize"><pVariable Name="W">Width</pVariable>
            <Formula>)" + formula + "</Formula></IntSwissKnife>");
    };
    // The range of Limited reads K0, and each K reads the next twice: 2^24 reads without a bound
    // on the work of one access.
    std::string twiceEach = R"(<Integer Name="Limited"><Value>1</Value><pMax>K0</pMax></Integer>)";
    for (int i = 0; i < 24; ++i)
        twiceEach += "<IntSwissKnife Name=\"K" + std::to_string(i) + "\"><pVariable Name=\"A\">K" +
                     std::to_string(i + 1) + "</pVariable><Formula>A + A</Formula></IntSwissKnife>";
    twiceEach += R"(<Integer Name="K24"><Value>1</Value></Integer>)";
    const Case cases[] = {
        {"a PENDING_ACK of 65 535 ms to every command, then nothing",
         {.answers = Hostile::Answers::PendingForever},
         Opening,
         "opening it took longer than 10 s",
         12s},
        {"only every fourth try answered, a description of 64 MiB",
         {.answers = Hostile::Answers::OnTheFourthTry, .url = "Local:big.xml;10000;4000000"},
         ReadingTheDescription,
         "reading its description took longer than 30 s",
         33s},
        {"a description address with a sign",
         {.url = "Local:file.xml;-100;200"},
         ReadingTheDescription,
         "'Local:file.xml;-100;200' is malformed",
         3s},
        {"a register near 2^63",
         {.description = Hostile::Description(farRegister)},
         ReadingTheFeature,
         "outside the device's address space",
         3s,
         "Far"},
        {"'#' and control bytes in its names",
         {.model = "A#B", .serial = "C\x01\xFF"},
         Done,
         nullptr,
         3s,
         "Width",
         "GigEVision#A%23B#C%01%FF"},
        {"a formula nesting too deep",
         {.description = knife(std::string(2000, '(') + "W" + std::string(2000, ')'))},
         ReadingTheDescription,
         "the camera's description is not usable: the formula of PayloadSize nests too deep",
         3s,
         "PayloadSize"},
        {"400 000 unary minus signs",
         {.description = knife(std::string(400000, '-') + "W")},
         ReadingTheDescription,
         "the camera's description is not usable: the formula of PayloadSize is longer than",
         10s,
         "PayloadSize"},
        {"a node available only when it is itself",
         {.description = Hostile::Description(R"(<Integer Name="Loop"><Value>1</Value>
             <pIsAvailable>Loop</pIsAvailable></Integer>)")},
         ReadingTheFeature,
         "Loop",
         3s,
         "Loop"},
        {"24 nodes each reading the next twice, through pMax",
         {.description = Hostile::Description(twiceEach)},
         ReadingTheFeature,
         "the camera's description is not usable: using Limited takes more work than",
         3s,
         "Limited"},
        {"2**200, saturated", {.description = knife("2**200")}, Done, nullptr, 3s, "PayloadSize"},
        {"the root of a negative number",
         {.description = knife("SQRT(0-W)")},
         ReadingTheFeature,
         "the camera's description is not usable: the formula of PayloadSize gives no number",
         3s,
         "PayloadSize"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        {
            Hostile hostile(c.behaviour);
            _putenv(("VELTO_GIGE=127.0.0.1:" + std::to_string(hostile.Port())).c_str());
            DeviceInfoList devices;
            m_layer->EnumerateDevices(devices);
            ASSERT_EQ(devices.size(), 1u);
            if (c.fullName) {
                EXPECT_EQ(devices[0].GetFullName(), c.fullName);
            }
            Step step = Opening;
            std::string error;
            const auto start = std::chrono::steady_clock::now();
            try {
                IVeltoDevice* device = m_layer->CreateDevice(devices[0]);
                ASSERT_NE(device, nullptr);
                m_devices.push_back(device);
                device->Open(Control | Stream);
                step = ReadingTheDescription;
                GenApi::INodeMap* features = device->GetNodeMap();
                step = ReadingTheFeature;
                GenApi::CIntegerPtr feature = features->GetNode(c.feature);
                ASSERT_TRUE(feature.IsValid()) << c.feature;
                feature->GetValue();
                feature->GetMax();
                step = Done;
            } catch (const GenICam::GenericException& e) {
                error = e.GetDescription();
            }
            const auto took = std::chrono::steady_clock::now() - start;
            EXPECT_EQ(step, c.failsAt) << error;
            if (c.error) {
                EXPECT_NE(error.find(c.error), std::string::npos) << error;
            }
            EXPECT_LE(took, c.within);
            CloseDevices();
        }
        // The good device, as before.
        DeviceInfoList devices;
        m_layer->EnumerateDevices(devices);
        ASSERT_EQ(devices.size(), 1u);
        EXPECT_EQ(GenApi::CIntegerPtr(OpenDevice()->GetNodeMap()->GetNode("Width"))->GetValue(), 512);
        CloseDevices();
    }
}

}  // namespace

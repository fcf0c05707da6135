// The capture pin's capability list beyond the camera's own formats: converted entries chosen with
// SetFormat, unconnected and connected, the common 16:9 sizes, and the two names of YUV 4:2:2, each
// streamed and checked against the emulated pattern.
#include <windows.h>
#include <dshow.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dshow/mediatype.h"
#include "platform/dshow/mediatypes.h"
#include "tests/graph/emulatedpattern.h"
#include "tests/pins/pinfixture.h"

using Microsoft::WRL::ComPtr;

namespace {

using enum FormatIndex;

FormatIndex IndexOf(const AM_MEDIA_TYPE& type) {
    static CFormatConverter converter;
    return converter.IndexFromMediaType(&type);
}

struct Capability {
    FormatIndex format;
    LONG width;
    LONG height;
    CMediaType type;
    bool spansGrid;  // the entry names every size of the sensor's grid
};

std::vector<Capability> CapabilitiesOf(IAMStreamConfig* config) {
    std::vector<Capability> capabilities;
    int count = 0, size = 0;
    EXPECT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* handedOut = nullptr;
        VIDEO_STREAM_CONFIG_CAPS caps = {};
        EXPECT_EQ(config->GetStreamCaps(i, &handedOut, reinterpret_cast<BYTE*>(&caps)), S_OK);
        if (!handedOut)
            break;
        const CMediaType type = AdoptMediaType(handedOut);
        const BITMAPINFOHEADER* header = BitmapHeaderOf(type);
        capabilities.push_back(
            {IndexOf(type), header->biWidth, header->biHeight, type, caps.MinOutputSize.cx != caps.MaxOutputSize.cx});
    }
    return capabilities;
}

// The media type of the entry with that subtype and size; the test fails without one.
CMediaType EntryOf(IAMStreamConfig* config, FormatIndex format, LONG width, LONG height) {
    for (Capability& capability : CapabilitiesOf(config)) {
        if (capability.format == format && capability.width == width && capability.height == height) {
            return capability.type;
        }
    }
    ADD_FAILURE() << "no capability of format " << RowOf(format) << " at " << width << "x" << height;
    return CMediaType();
}

struct Format {
    FormatIndex index = kNone;
    LONG width = 0;
    LONG height = 0;
};

Format DescribedBy(const AM_MEDIA_TYPE& type) {
    const BITMAPINFOHEADER* header = BitmapHeaderOf(type);
    if (!header)
        return {};
    return {IndexOf(type), header->biWidth, std::abs(header->biHeight)};
}

class CapabilityTest : public PinTest {
protected:
    ComPtr<IAMStreamConfig> StreamConfig() {
        ComPtr<IAMStreamConfig> config;
        EXPECT_EQ(m_capture.As(&config), S_OK);
        return config;
    }

    Format CameraFormat() {
        AM_MEDIA_TYPE* type = nullptr;
        EXPECT_EQ(StreamConfig()->GetFormat(&type), S_OK);
        if (!type)
            return {};
        return DescribedBy(AdoptMediaType(type));
    }

    // A sink that takes the first type it is offered, as FFmpeg's does, or one of `subtypes`.
    ComPtr<CTestSinkFilter> Connect(std::optional<std::vector<GUID>> subtypes = std::nullopt) {
        SinkOptions options;
        options.acceptedSubtypes = std::move(subtypes);
        options.keepData = true;
        auto sink = CTestSinkFilter::Create(options);
        EXPECT_EQ(m_graph.Add(sink.Get(), nullptr), S_OK);
        EXPECT_EQ(m_graph.Graph()->ConnectDirect(m_capture.Get(), &sink->Input(), nullptr), S_OK);
        return sink;
    }

    // Runs until one sample arrived and checks it against the pattern of the camera's
    // `pixelFormat` at `width` x `height`, converted into the connection type.
    void ExpectPattern(CTestSinkFilter* sink, const std::string& pixelFormat, int width, int height) {
        CMediaType connection;
        ASSERT_EQ(m_capture->ConnectionMediaType(&connection), S_OK);
        sink->Log().Clear();
        ASSERT_EQ(m_graph.RunUntilSamples(sink->Log(), 1), S_OK);
        std::vector<BYTE> data = sink->Log().Samples()[0].data;
        // The connection announces the length every sample has.
        EXPECT_EQ(sink->Log().Samples()[0].actualLength, long(BitmapHeaderOf(connection)->biSizeImage));
        ASSERT_EQ(m_graph.Stop(), S_OK);
        ASSERT_GE(data.size(), BitmapHeaderOf(connection)->biSizeImage);
        data.resize(BitmapHeaderOf(connection)->biSizeImage);
        EXPECT_TRUE(MatchingPatternFrame(pixelFormat, width, height, connection, data).has_value())
            << pixelFormat << " " << width << "x" << height;
    }
};

// A 1920x1200 camera on `pixelFormat` at 30 frames per second.
EmulatedCamera LargeCamera(const char* pixelFormat) {
    EmulatedCamera camera("QC-1920", {pixelFormat});
    camera.width = 1920;
    camera.height = 1200;
    camera.frameRate = 30;
    return camera;
}

struct ConvertedCase {
    std::vector<std::string> pixelFormats;  // the first is current
    FormatIndex chosen;                     // the converted entry's format index
    const char* source;                     // the camera format it is delivered from
};

void PrintTo(const ConvertedCase& c, std::ostream* out) {
    *out << c.pixelFormats[0] << " " << RowOf(c.chosen);
}

class ConvertedEntry : public CapabilityTest, public testing::WithParamInterface<ConvertedCase> {};

TEST_P(ConvertedEntry, PutsTheCameraOnItsSourceFormatAndConnectsWithTheChosenSubtype) {
    const ConvertedCase& c = GetParam();
    CreateSource(c.pixelFormats);
    CMediaType chosen = EntryOf(StreamConfig().Get(), c.chosen, 40, 30);
    ASSERT_EQ(StreamConfig()->SetFormat(&chosen), S_OK);

    // GetFormat tells what the camera stands on; the pin connects with what was chosen.
    const Format camera = CameraFormat();
    EXPECT_EQ(camera.index, FormatIndexOfPixelFormat(c.source));
    EXPECT_EQ(camera.width, 40);
    EXPECT_EQ(camera.height, 30);
    auto sink = Connect();
    CMediaType connection;
    ASSERT_EQ(m_capture->ConnectionMediaType(&connection), S_OK);
    const Format connected = DescribedBy(connection);
    EXPECT_EQ(connected.index, c.chosen);
    EXPECT_EQ(connected.width, 40);
    EXPECT_EQ(connected.height, 30);
    ExpectPattern(sink.Get(), c.source, 40, 30);
}

INSTANTIATE_TEST_SUITE_P(Cameras, ConvertedEntry,
                         testing::Values(
                             // Converted from the camera's other format: the camera switches to it.
                             ConvertedCase{{"BayerRG8", "YUV422Packed"}, kYuy2, "YUV422Packed"},
                             ConvertedCase{{"BayerRG8"}, kRgb24, "BayerRG8"},
                             ConvertedCase{{"BayerRG8"}, kI420, "BayerRG8"}),
                         [](const testing::TestParamInfo<ConvertedCase>& info) {
                             return info.param.pixelFormats[0] + "To" + std::to_string(RowOf(info.param.chosen)) +
                                    "From" + info.param.source;
                         });

TEST_F(CapabilityTest, ConvertedEntryWhileConnectedKeepsThePixelFormatAndReconnects) {
    CreateSource({"BayerRG8", "YUV422Packed"});
    auto sink = Connect(std::vector<GUID>{MEDIASUBTYPE_RGB24, MEDIASUBTYPE_YUY2});
    // YUY2 is listed as a conversion of YUV422Packed, but a connected pin fixes the camera's
    // pixel format: only the conversion and the size change.
    CMediaType chosen = EntryOf(StreamConfig().Get(), kYuy2, 40, 30);
    ASSERT_EQ(StreamConfig()->SetFormat(&chosen), S_OK);
    CMediaType connection;
    ASSERT_EQ(m_capture->ConnectionMediaType(&connection), S_OK);
    EXPECT_EQ(DescribedBy(connection).index, kYuy2);
    EXPECT_EQ(DescribedBy(connection).width, 40);
    EXPECT_EQ(CameraFormat().index, kByrg);
    ExpectPattern(sink.Get(), "BayerRG8", 40, 30);

    // The choice holds for a host that connects again without a type.
    ASSERT_EQ(m_graph.Graph()->RemoveFilter(sink.Get()), S_OK);
    Connect();
    ASSERT_EQ(m_capture->ConnectionMediaType(&connection), S_OK);
    EXPECT_EQ(DescribedBy(connection).index, kYuy2);
}

TEST_F(CapabilityTest, LargeSensorListsTheCommonSizesLargestFirstAndStreamsThem) {
    CreateSource(LargeCamera("Mono8"));
    std::vector<std::pair<LONG, LONG>> own;
    for (const Capability& capability : CapabilitiesOf(StreamConfig().Get())) {
        if (capability.format == kY800 && !capability.spansGrid)
            own.emplace_back(capability.width, capability.height);
    }
    EXPECT_EQ(own, (std::vector<std::pair<LONG, LONG>>{{1920, 1200},
                                                       {1920, 1080},
                                                       {1600, 1200},
                                                       {1280, 960},
                                                       {1280, 720},
                                                       {1024, 768},
                                                       {960, 540},
                                                       {800, 600},
                                                       {720, 576},
                                                       {720, 480},
                                                       {640, 480},
                                                       {640, 360},
                                                       {320, 240},
                                                       {160, 120},
                                                       {80, 60},
                                                       {40, 30}}));

    for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{1280, 720}}) {
        SCOPED_TRACE(width);
        CMediaType entry = EntryOf(StreamConfig().Get(), kY800, width, height);
        ASSERT_EQ(StreamConfig()->SetFormat(&entry), S_OK);
        auto sink = Connect(std::vector<GUID>{entry.subtype});
        ExpectPattern(sink.Get(), "Mono8", width, height);
        ASSERT_EQ(m_graph.Graph()->RemoveFilter(sink.Get()), S_OK);
    }
}

TEST_F(CapabilityTest, AnySizeOnTheSensorsGridStreamsAtThatSize) {
    CreateSource(LargeCamera("BayerRG8"));
    // The entry spanning the grid, with a size no fixed entry lists, as hosts that honour ranges
    // write it.
    const std::vector<Capability> capabilities = CapabilitiesOf(StreamConfig().Get());
    const auto range = std::find_if(capabilities.begin(), capabilities.end(),
                                    [](const Capability& c) { return c.spansGrid && c.format == kRgb24; });
    ASSERT_NE(range, capabilities.end());
    CMediaType chosen = range->type;
    BITMAPINFOHEADER* header = BitmapHeaderOf(chosen);
    header->biWidth = 1000;
    header->biHeight = 700;
    ASSERT_EQ(StreamConfig()->SetFormat(&chosen), S_OK);
    EXPECT_EQ(CameraFormat().index, kByrg);
    EXPECT_EQ(CameraFormat().width, 1000);
    auto sink = Connect();
    CMediaType connection;
    ASSERT_EQ(m_capture->ConnectionMediaType(&connection), S_OK);
    EXPECT_EQ(DescribedBy(connection).index, kRgb24);
    EXPECT_EQ(BitmapHeaderOf(connection)->biSizeImage, 1000u * 700 * 3);
    ExpectPattern(sink.Get(), "BayerRG8", 1000, 700);
}

TEST_F(CapabilityTest, YuvUnderTheUsbNameOnAnotherDeviceClassStreams) {
    CreateSource({"YCbCr422_8"});
    ASSERT_EQ(CameraFormat().index, kYuy2);
    auto sink = Connect(std::vector<GUID>{MEDIASUBTYPE_YUY2});
    ExpectPattern(sink.Get(), "YCbCr422_8", kCameraWidth, kCameraHeight);
}

}  // namespace

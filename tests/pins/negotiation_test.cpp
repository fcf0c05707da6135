// Media types the pins offer and accept, the allocator they ask for, and the capture pin's stream
// configuration, through the pins' COM interfaces in a real graph.
#include <windows.h>
#include <dshow.h>
#include <dvdmedia.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "platform/dshow/mediatype.h"
#include "platform/dshow/mediatypes.h"
#include "tests/pins/pinfixture.h"

using Microsoft::WRL::ComPtr;

namespace {

using enum FormatIndex;

struct OfferCase {
    const char* pixelFormat;
    std::vector<FormatIndex> formats;  // each offered with VIDEOINFOHEADER, then VIDEOINFOHEADER2
};

void PrintTo(const OfferCase& c, std::ostream* out) {
    *out << c.pixelFormat;
}

// The rows of the table up to RGB8 except NV12 and the camera's own row.
GUID SubtypeOf(FormatIndex index) {
    return reinterpret_cast<const GUID&>(Descriptor(index).subtype);
}

std::vector<FormatIndex> CommonTargetsWithout(FormatIndex own) {
    std::vector<FormatIndex> targets;
    for (FormatIndex row : kEveryFormat) {
        if (row <= kRgb8 && row != kNv12 && row != own)
            targets.push_back(row);
    }
    return targets;
}

std::vector<FormatIndex> Offer(FormatIndex own, std::vector<FormatIndex> targets) {
    targets.insert(targets.begin(), own);
    return targets;
}

// A camera format hosts cannot decode: its decodable conversion first, then itself, then the rest.
std::vector<FormatIndex> OfferDecodableFirst(FormatIndex decodable, FormatIndex own, std::vector<FormatIndex> targets) {
    std::erase(targets, decodable);
    targets.insert(targets.begin(), {decodable, own});
    return targets;
}

// The type with another size in its bitmap header, as hosts that take a range entry write it.
CMediaType WithSize(CMediaType type, LONG width, LONG height) {
    BITMAPINFOHEADER* header = BitmapHeaderOf(type);
    header->biWidth = width;
    header->biHeight = height;
    header->biSizeImage = 0;
    return type;
}

CMediaType WithImageSize(CMediaType type, DWORD imageSize) {
    BitmapHeaderOf(type)->biSizeImage = imageSize;
    return type;
}

CMediaType WithoutFrameRate(CMediaType type) {
    reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame = 0;
    return type;
}

class OfferedTypes : public PinTest, public testing::WithParamInterface<OfferCase> {};

TEST_P(OfferedTypes, FollowTheCameraFormatThenEveryTargetWithBothHeaders) {
    CreateSource({GetParam().pixelFormat});
    const std::vector<FormatIndex>& formats = GetParam().formats;
    for (IPin* pin : {m_capture.Get(), m_preview.Get()}) {
        const std::vector<CMediaType> types = TypesOfferedBy(pin);
        ASSERT_EQ(types.size(), 2 * formats.size());
        for (size_t i = 0; i < types.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(types[i].majortype, MEDIATYPE_Video);
            EXPECT_EQ(IndexOf(types[i]), formats[i / 2]);
            EXPECT_EQ(types[i].formattype, i % 2 == 0 ? FORMAT_VideoInfo : FORMAT_VideoInfo2);
            const BITMAPINFOHEADER* header = BitmapHeaderOf(types[i]);
            ASSERT_NE(header, nullptr);
            EXPECT_GE(header->biWidth, kCameraWidth);
            EXPECT_EQ(std::abs(header->biHeight), kCameraHeight);
            EXPECT_EQ(AvgTimePerFrameOf(types[i]), AvgTimePerFrameOf(types[0]));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cameras, OfferedTypes,
                         testing::Values(OfferCase{"Mono8", Offer(kY800, CommonTargetsWithout(kY800))},
                                         OfferCase{"BayerRG8",
                                                   OfferDecodableFirst(kRgb24, kByrg, CommonTargetsWithout(kNone))},
                                         OfferCase{"BayerBG8",
                                                   [] {
                                                       auto formats = OfferDecodableFirst(kRgb24, kBybg,
                                                                                          CommonTargetsWithout(kNone));
                                                       formats.push_back(kDkby);
                                                       return formats;
                                                   }()}),
                         [](const testing::TestParamInfo<OfferCase>& info) { return info.param.pixelFormat; });

TEST_F(PinTest, TypeEnumerationEndsAfterTheLastOfferedType) {
    CreateSource({"Mono8"});
    ComPtr<IEnumMediaTypes> enumerator;
    ASSERT_EQ(m_capture->EnumMediaTypes(&enumerator), S_OK);
    EXPECT_EQ(enumerator->Skip(36), S_OK);
    AM_MEDIA_TYPE* type = nullptr;
    EXPECT_EQ(enumerator->Next(1, &type, nullptr), S_FALSE);
    EXPECT_EQ(type, nullptr);
}

TEST_F(PinTest, UnconnectedPinAcceptsWhatTheCameraCanBeSetTo) {
    CreateSource({"Mono8", "BayerRG8"});
    struct Case {
        const char* what;
        CMediaType type;
        HRESULT accepted;
    };
    CMediaType audio(MEDIATYPE_Audio);
    CMediaType noFormatBlock = VideoType(kRgb24, kCameraWidth, kCameraHeight);
    noFormatBlock.ResetFormatBuffer();
    const Case cases[] = {
        {"a converted subtype", VideoType(kRgb24, kCameraWidth, kCameraHeight), S_OK},
        {"VIDEOINFOHEADER2", VideoType(kYuy2, 32, 32, 100, true), S_OK},
        // Nothing above the sensor or off its grid: the camera could not deliver it.
        {"larger than the sensor", VideoType(kRgb32, 4000, 3000), S_FALSE},
        {"wider than the sensor", VideoType(kY800, 72, kCameraHeight), S_FALSE},
        {"off the sensor's grid", WithSize(VideoType(kY800, 36, 32), 33, 32), S_FALSE},
        {"a size on the grid", VideoType(kY800, 34, 32), S_OK},
        // The connection would announce a length no sample has.
        {"another size's biSizeImage", WithImageSize(VideoType(kY800, kCameraWidth, kCameraHeight), 640 * 480),
         S_FALSE},
        {"no frame rate", WithoutFrameRate(VideoType(kI420, kCameraWidth, kCameraHeight)), S_OK},
        // Without a pixel-format change the Mono8 camera cannot give Bayer data.
        {"another camera format", VideoType(kByrg, kCameraWidth, kCameraHeight), S_FALSE},
        {"not video", audio, S_FALSE},
        {"no format block", noFormatBlock, S_FALSE},
    };
    ComPtr<IAMStreamConfig> config;
    ASSERT_EQ(m_capture.As(&config), S_OK);
    AM_MEDIA_TYPE* handedOut = nullptr;
    ASSERT_EQ(config->GetFormat(&handedOut), S_OK);
    const CMediaType before = AdoptMediaType(handedOut);
    for (const Case& c : cases) {
        EXPECT_EQ(m_capture->QueryAccept(&c.type), c.accepted) << c.what;
    }
    // Nor does a connection with a larger type come about.
    auto sink = CTestSinkFilter::Create({});
    ASSERT_EQ(m_graph.Add(sink.Get(), nullptr), S_OK);
    CMediaType larger = VideoType(kY800, 2 * kCameraWidth, 2 * kCameraHeight);
    EXPECT_TRUE(FAILED(m_graph.Graph()->ConnectDirect(m_capture.Get(), &sink->Input(), &larger)));
    // Testing a type leaves the camera as it was.
    ASSERT_EQ(config->GetFormat(&handedOut), S_OK);
    EXPECT_TRUE(before == AdoptMediaType(handedOut));
}

TEST_F(PinTest, ConnectedPinAcceptsOnlyItsConnectionTypeAndTheOtherOnlyConversions) {
    CreateSource({"Mono8", "BayerRG8"});
    auto sink = ConnectSink(m_capture.Get(), MEDIASUBTYPE_RGB24);
    CMediaType connection;
    ASSERT_EQ(m_capture->ConnectionMediaType(&connection), S_OK);
    EXPECT_EQ(IndexOf(connection), kRgb24);

    const CMediaType otherSize = VideoType(kRgb24, 32, 32);
    const CMediaType conversion = VideoType(kRgb32, 32, 32);
    const CMediaType bayer = VideoType(kByrg, kCameraWidth, kCameraHeight);
    EXPECT_EQ(m_capture->QueryAccept(&connection), S_OK);
    EXPECT_EQ(m_capture->QueryAccept(&otherSize), S_FALSE);
    EXPECT_EQ(m_preview->QueryAccept(&conversion), S_OK);
    // The camera offers BayerRG8, but its pixel format is fixed while a pin is connected.
    EXPECT_EQ(m_preview->QueryAccept(&bayer), S_FALSE);
}

TEST_F(PinTest, AllocatorHasThreeBuffersOfTheImageSize) {
    // The pin's own allocator, or the one of a sink that insists on its own.
    for (bool sinkAllocator : {false, true}) {
        SCOPED_TRACE(sinkAllocator);
        CreateSource({"Mono8"});
        SinkOptions options;
        options.ownAllocator = sinkAllocator;
        auto sink = ConnectSink(m_capture.Get(), MEDIASUBTYPE_RGB24, options);
        ComPtr<IMemAllocator> allocator = sink->Input().NotifiedAllocator();
        ASSERT_NE(allocator, nullptr);
        if (sinkAllocator) {
            EXPECT_TRUE(SameObject(allocator.Get(), sink->Input().OwnAllocator().Get()));
        }
        ALLOCATOR_PROPERTIES properties = {};
        ASSERT_EQ(allocator->GetProperties(&properties), S_OK);
        EXPECT_EQ(properties.cBuffers, 3);
        EXPECT_GE(properties.cbBuffer, kCameraWidth * kCameraHeight * 3);
        m_graph.Clear();
    }
}

TEST_F(PinTest, StreamConfigDescribesTheCameraNotTheConnection) {
    CreateSource({"Mono8", "BayerRG8"});
    auto sink = ConnectSink(m_capture.Get(), MEDIASUBTYPE_RGB24);
    ComPtr<IAMStreamConfig> config;
    ASSERT_EQ(m_capture.As(&config), S_OK);
    AM_MEDIA_TYPE* handedOut = nullptr;
    ASSERT_EQ(config->GetFormat(&handedOut), S_OK);
    const CMediaType format = AdoptMediaType(handedOut);
    EXPECT_EQ(IndexOf(format), kY800);
    EXPECT_EQ(format.formattype, FORMAT_VideoInfo);
    EXPECT_EQ(config->GetFormat(nullptr), E_INVALIDARG);
}

struct CapsEntry {
    FormatIndex format;
    LONG width;
    LONG height;
    bool spansGrid;
    bool operator==(const CapsEntry&) const = default;
};

void PrintTo(const CapsEntry& e, std::ostream* out) {
    *out << RowOf(e.format) << "@" << e.width << "x" << e.height << (e.spansGrid ? "+" : "");
}

struct CapsOrderCase {
    const char* name;
    std::vector<std::string> pixelFormats;
    std::vector<CapsEntry> expected;
};

// The registered subtypes of the conversion table in row order, and the aliases after them.
const std::vector<FormatIndex> kRegistered = {kUyvy, kYuy2, kYvyu, kYv12, kI420, kY41p, kRgb32, kRgb24, kY800, kRgb8};
const std::vector<FormatIndex> kAliases = {kUynv, kY422, kYuyv, kYunv, kIyuv, kArgb32, kY8, kGrey};

// The camera's sizes (its largest and the one standard size below it), each with the subtypes not
// listed yet at that size: the registered ones first, then the aliases.
std::vector<CapsEntry> ConvertedAtEachSize(std::initializer_list<CapsEntry> before, std::vector<CapsEntry> ranges) {
    std::vector<CapsEntry> entries = before;
    for (const auto& [width, height] : {std::pair{64, 48}, std::pair{40, 30}}) {
        for (const std::vector<FormatIndex>* rows : {&kRegistered, &kAliases}) {
            for (FormatIndex row : *rows) {
                const CapsEntry entry = {row, width, height, false};
                if (std::find(before.begin(), before.end(), entry) == before.end())
                    entries.push_back(entry);
            }
        }
    }
    entries.insert(entries.end(), ranges.begin(), ranges.end());
    return entries;
}

class CapabilityOrder : public PinTest, public testing::WithParamInterface<CapsOrderCase> {};

TEST_P(CapabilityOrder, DecodableFirstThenOwnThenRegisteredBeforeAliasesThenTheGrid) {
    CreateSource(GetParam().pixelFormats);
    ComPtr<IAMStreamConfig> config;
    ASSERT_EQ(m_capture.As(&config), S_OK);
    int count = 0, size = 0;
    ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
    EXPECT_EQ(size, static_cast<int>(sizeof(VIDEO_STREAM_CONFIG_CAPS)));
    EXPECT_EQ(config->GetNumberOfCapabilities(nullptr, &size), E_POINTER);

    std::vector<CapsEntry> listed;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        AM_MEDIA_TYPE* handedOut = nullptr;
        VIDEO_STREAM_CONFIG_CAPS caps = {};
        ASSERT_EQ(config->GetStreamCaps(i, &handedOut, reinterpret_cast<BYTE*>(&caps)), S_OK);
        const CMediaType type = AdoptMediaType(handedOut);
        const BITMAPINFOHEADER* header = BitmapHeaderOf(type);
        ASSERT_NE(header, nullptr);
        const bool spansGrid = caps.MinOutputSize.cx != caps.MaxOutputSize.cx;
        listed.push_back({IndexOf(type), header->biWidth, header->biHeight, spansGrid});
        EXPECT_EQ(type.formattype, FORMAT_VideoInfo);
        EXPECT_EQ(caps.guid, FORMAT_VideoInfo);
        EXPECT_EQ(caps.InputSize.cx, header->biWidth);
        EXPECT_EQ(caps.MaxOutputSize.cx, header->biWidth);
        EXPECT_EQ(caps.MaxOutputSize.cy, header->biHeight);
        if (spansGrid) {
            // From the sensor's smallest size in its steps of 2: 16x16 to 64x48.
            EXPECT_EQ(caps.MinOutputSize.cx, 16);
            EXPECT_EQ(caps.MinOutputSize.cy, 16);
            EXPECT_EQ(caps.OutputGranularityX, 2);
            EXPECT_EQ(caps.OutputGranularityY, 2);
        } else {
            EXPECT_EQ(caps.MinOutputSize.cy, header->biHeight);
            EXPECT_EQ(caps.OutputGranularityX, header->biWidth);
        }
        EXPECT_EQ(caps.MinFrameInterval, AvgTimePerFrameOf(type));
        EXPECT_EQ(caps.MaxFrameInterval, 10000000);
    }
    EXPECT_EQ(listed, GetParam().expected);

    AM_MEDIA_TYPE* type = nullptr;
    VIDEO_STREAM_CONFIG_CAPS caps;
    for (int index : {-1, count}) {
        EXPECT_EQ(config->GetStreamCaps(index, &type, reinterpret_cast<BYTE*>(&caps)), E_INVALIDARG);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, CapabilityOrder,
    testing::Values(
        // Raw Bayer first: RGB24 of it is capability 0, the Bayer entries follow.
        CapsOrderCase{"Bayer",
                      {"BayerRG8"},
                      ConvertedAtEachSize({{kRgb24, 64, 48, false}, {kByrg, 64, 48, false}, {kByrg, 40, 30, false}},
                                          {{kRgb24, 64, 48, true}, {kByrg, 64, 48, true}})},
        CapsOrderCase{"Mono8",
                      {"Mono8"},
                      ConvertedAtEachSize({{kY800, 64, 48, false}, {kY800, 40, 30, false}}, {{kY800, 64, 48, true}})},
        CapsOrderCase{
            "BGR8",
            {"BGR8Packed"},
            ConvertedAtEachSize({{kRgb24, 64, 48, false}, {kRgb24, 40, 30, false}}, {{kRgb24, 64, 48, true}})},
        // Mono8 is the first catalogue format and decodable: the own entries in catalogue order.
        CapsOrderCase{
            "BayerAndMono8",
            {"BayerRG8", "Mono8"},
            ConvertedAtEachSize(
                {{kY800, 64, 48, false}, {kY800, 40, 30, false}, {kByrg, 64, 48, false}, {kByrg, 40, 30, false}},
                {{kY800, 64, 48, true}, {kRgb24, 64, 48, true}, {kByrg, 64, 48, true}})}),
    [](const testing::TestParamInfo<CapsOrderCase>& info) { return info.param.name; });

TEST_F(PinTest, SetFormatWhileUnconnectedMayChangeThePixelFormatAndNullResets) {
    CreateSource({"Mono8", "BayerRG8"});
    ComPtr<IAMStreamConfig> config;
    ASSERT_EQ(m_capture.As(&config), S_OK);

    // A raw entry chosen: it is offered first, though hosts do not decode it.
    CMediaType bayer = VideoType(kByrg, 32, 32);
    ASSERT_EQ(config->SetFormat(&bayer), S_OK);
    std::vector<CMediaType> offered = TypesOfferedBy(m_capture.Get());
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(IndexOf(offered[0]), kByrg);
    EXPECT_EQ(BitmapHeaderOf(offered[0])->biWidth, 32);
    // A size on the sensor's grid that no fixed entry lists; one off the grid or above the sensor
    // is refused and leaves the camera as it was.
    CMediaType onGrid = VideoType(kRgb24, 48, 40);
    ASSERT_EQ(config->SetFormat(&onGrid), S_OK);
    offered = TypesOfferedBy(m_capture.Get());
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(IndexOf(offered[0]), kRgb24);
    EXPECT_EQ(BitmapHeaderOf(offered[0])->biWidth, 48);
    EXPECT_EQ(BitmapHeaderOf(offered[0])->biHeight, 40);
    for (CMediaType refused :
         {WithSize(VideoType(kY800, 52, 40), 51, 40), VideoType(kY800, 66, 48), VideoType(kY800, 64, 50)}) {
        EXPECT_EQ(config->SetFormat(&refused), VFW_E_INVALIDMEDIATYPE);
    }
    EXPECT_EQ(BitmapHeaderOf(TypesOfferedBy(m_capture.Get())[0])->biWidth, 48);

    // Null: the first catalogue format at its largest size.
    ASSERT_EQ(config->SetFormat(nullptr), S_OK);
    AM_MEDIA_TYPE* handedOut = nullptr;
    VIDEO_STREAM_CONFIG_CAPS caps;
    ASSERT_EQ(config->GetFormat(&handedOut), S_OK);
    const CMediaType current = AdoptMediaType(handedOut);
    ASSERT_EQ(config->GetStreamCaps(0, &handedOut, reinterpret_cast<BYTE*>(&caps)), S_OK);
    const CMediaType first = AdoptMediaType(handedOut);
    // (The frame rate it then reaches is the camera's business.)
    EXPECT_EQ(IndexOf(current), IndexOf(first));
    EXPECT_EQ(BitmapHeaderOf(current)->biWidth, BitmapHeaderOf(first)->biWidth);
    EXPECT_EQ(BitmapHeaderOf(current)->biHeight, BitmapHeaderOf(first)->biHeight);
}

TEST_F(PinTest, SetFormatIsRefusedWhileRunning) {
    CreateSource({"Mono8"});
    auto sink = ConnectSink(m_capture.Get(), MEDIASUBTYPE_RGB24);
    ComPtr<IAMStreamConfig> config;
    ASSERT_EQ(m_capture.As(&config), S_OK);
    ASSERT_EQ(m_graph.Run(), S_OK);
    CMediaType type = VideoType(kRgb24, 32, 32);
    EXPECT_EQ(config->SetFormat(&type), VFW_E_NOT_STOPPED);
    ASSERT_EQ(m_graph.Stop(), S_OK);
}

TEST_F(PinTest, SetFormatWhileConnectedReconnectsWithTheNewType) {
    CreateSource({"Mono8"});
    auto sink = ConnectSink(m_capture.Get(), MEDIASUBTYPE_RGB24);
    ComPtr<IAMStreamConfig> config;
    ASSERT_EQ(m_capture.As(&config), S_OK);
    const auto graphReferences = [&] {
        m_graph.Graph()->AddRef();
        return m_graph.Graph()->Release();
    };
    const ULONG referencesBefore = graphReferences();
    CMediaType smaller = VideoType(kRgb24, 32, 32);
    ASSERT_EQ(config->SetFormat(&smaller), S_OK);
    // The reconnection gives back the graph reference it asked for.
    EXPECT_EQ(graphReferences(), referencesBefore);
    CMediaType connection;
    ASSERT_EQ(m_capture->ConnectionMediaType(&connection), S_OK);
    EXPECT_EQ(BitmapHeaderOf(connection)->biWidth, 32);
    EXPECT_EQ(std::abs(BitmapHeaderOf(connection)->biHeight), 32);
    // And it streams at that size.
    sink->Log().Clear();
    ASSERT_EQ(m_graph.RunUntilSamples(sink->Log(), 1), S_OK);
    EXPECT_EQ(sink->Log().Samples()[0].actualLength, 32 * 32 * 3);
    ASSERT_EQ(m_graph.Stop(), S_OK);
}

TEST_F(PinTest, SetFormatWhileConnectedMayChangeThePixelFormatWhenEveryPeerTakesIt) {
    CreateSource({"Mono8", "BayerRG8"});
    SinkOptions options;
    options.acceptedSubtypes = std::vector<GUID>{SubtypeOf(kY800), SubtypeOf(kByrg)};
    auto sink = CTestSinkFilter::Create(options);
    ASSERT_EQ(m_graph.Add(sink.Get(), nullptr), S_OK);
    CMediaType grey = VideoType(kY800, 40, 30);
    ASSERT_EQ(m_graph.Graph()->ConnectDirect(m_capture.Get(), &sink->Input(), &grey), S_OK);
    ComPtr<IAMStreamConfig> config;
    ASSERT_EQ(m_capture.As(&config), S_OK);

    // A peer that refuses the other format keeps every connection as it was.
    CMediaType bayer = VideoType(kByrg, kCameraWidth, kCameraHeight);
    {
        auto rgbSink = ConnectSink(m_preview.Get(), MEDIASUBTYPE_RGB24);
        EXPECT_EQ(config->SetFormat(&bayer), VFW_E_INVALIDMEDIATYPE);
        CMediaType connection;
        ASSERT_EQ(m_preview->ConnectionMediaType(&connection), S_OK);
        EXPECT_EQ(IndexOf(connection), kRgb24);
        ASSERT_EQ(m_graph.Graph()->RemoveFilter(rgbSink.Get()), S_OK);
    }

    // Downstream takes the Bayer type, so the pin is connected again on it and the camera follows.
    ASSERT_EQ(sink->Input().QueryAccept(&bayer), S_OK);
    ASSERT_EQ(config->SetFormat(&bayer), S_OK);
    CMediaType connection;
    ASSERT_EQ(m_capture->ConnectionMediaType(&connection), S_OK);
    EXPECT_EQ(IndexOf(connection), kByrg);
    AM_MEDIA_TYPE* camera = nullptr;
    ASSERT_EQ(config->GetFormat(&camera), S_OK);
    EXPECT_EQ(IndexOf(AdoptMediaType(camera)), kByrg);
    sink->Log().Clear();
    ASSERT_EQ(m_graph.RunUntilSamples(sink->Log(), 1), S_OK);
    EXPECT_EQ(sink->Log().Samples()[0].actualLength, kCameraWidth * kCameraHeight);
    ASSERT_EQ(m_graph.Stop(), S_OK);
}

}  // namespace

// Cameras with pixel formats above 8 bits or in R, G, B order, each alone on an emulated camera:
// it opens, lists its own format first and the targets it converts into, and streams through a
// real graph into 8-bit grey or RGB24 (the picture of the 8-bit counterpart of its pattern) and,
// for mono, into 16-bit grey with every value of the pattern at full depth. The packed formats
// also stream at widths whose rows end inside a byte or a pixel group.
#include <windows.h>
#include <dshow.h>
#include <qedit.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "conversion/formatconverter.h"
#include "platform/dshow/mediatypes.h"
#include "tests/graph/emulatedpattern.h"
#include "tests/graph/samplegrabber.h"
#include "tests/module/emulatedcameras.h"
#include "tests/module/sourcemodule.h"
#include "tests/support/cominit.h"
#include "tests/support/systemfilters.h"
#include "tests/support/testgraph.h"

using Microsoft::WRL::ComPtr;

namespace {

using enum FormatIndex;

constexpr int kWidth = 64;
constexpr int kHeight = 48;

struct DeepFormat {
    std::string pixelFormat;
    FormatIndex formatIndex;  // the row that carries it unconverted
    std::string eightBit;     // the camera format of the same picture at 8 bits
    int bits;                 // 0 for the R-first formats
};

std::vector<DeepFormat> DeepFormats() {
    std::vector<DeepFormat> formats = {
        {"Mono16", kY16, "Mono8", 16},
        {"Mono10", kY10, "Mono8", 10},
        {"Mono12", kY12, "Mono8", 12},
        {"Mono10p", kY10p, "Mono8", 10},
        {"Mono12p", kY12p, "Mono8", 12},
        {"Mono10Packed", kY10g, "Mono8", 10},
        {"Mono12Packed", kY12g, "Mono8", 12},
        {"RGB8Packed", kRgb8Packed, "BGR8Packed", 0},
        {"RGBA8Packed", kRgba8Packed, "BGR8Packed", 0},
    };
    const char* const patterns[] = {"BG", "GB", "RG", "GR"};  // in the order of their rows
    const struct {
        const char* suffix;
        FormatIndex firstRow;
        int bits;
    } depths[] = {{"10", kBg10, 10}, {"12", kBg12, 12}, {"16", kBg16, 16}, {"10p", kBg10p, 10}, {"12p", kBg12p, 12}};
    for (const auto& depth : depths) {
        for (int32_t i = 0; i < 4; ++i) {
            const std::string pattern = patterns[i];
            formats.push_back({"Bayer" + pattern + depth.suffix, FormatIndexOfRow(RowOf(depth.firstRow) + i),
                               "Bayer" + pattern + "8", depth.bits});
        }
    }
    return formats;
}

bool IsMono(const DeepFormat& format) {
    return format.eightBit == "Mono8";
}

GUID SubtypeOf(FormatIndex formatIndex) {
    return reinterpret_cast<const GUID&>(Descriptor(formatIndex).subtype);
}

// The 16-bit grey of the pattern's mono sample at full depth (veltotest.h), scaled to 16 bits.
uint16_t Grey16At(int x, int y, uint64_t n, int bits) {
    const int r = static_cast<int>((y + 2 * n) % 256);
    const int low = bits - 8;
    const int value = ((x + r) % 256) * (1 << low) + (x ^ (2 * r)) % (1 << low);
    return static_cast<uint16_t>(value * (1 << (16 - bits)) + (value >> (2 * bits - 16)));
}

// `width` pixels of every row of a sample of the connection type `delivered`, whose rows may be
// longer.
bool IsGrey16Frame(const std::vector<uint8_t>& bytes, const AM_MEDIA_TYPE& delivered, int width, int bits) {
    const size_t stride = CFormatConverter().GetStride(kY16, BitmapHeaderOf(delivered)->biWidth);
    if (bytes.size() != stride * kHeight)
        return false;
    for (uint64_t n = 0; n < 128; ++n) {
        bool all = true;
        for (int y = 0; y < kHeight && all; ++y) {
            for (int x = 0; x < width && all; ++x) {
                const size_t at = size_t(y) * stride + size_t(x) * 2;
                all = (bytes[at] | bytes[at + 1] << 8) == Grey16At(x, y, n, bits);
            }
        }
        if (all)
            return true;
    }
    return false;
}

struct DeepCase {
    DeepFormat format;
    FormatIndex target;
    int width = kWidth;
};

void PrintTo(const DeepCase& c, std::ostream* out) {
    *out << c.format.pixelFormat << " to format " << RowOf(c.target) << " at width " << c.width;
}

class DeepFormatCamera : public testing::TestWithParam<DeepCase> {
protected:
    void SetUp() override {
        ASSERT_EQ(m_graph.Result(), S_OK);
        EmulatedCamera camera("QC-64", {GetParam().format.pixelFormat});
        camera.width = GetParam().width;
        camera.widthIncrement = 1;
        LoadCameras({camera});
        ASSERT_EQ(SourceModule::Get().CreateFilter(&m_source), S_OK);
        ASSERT_EQ(m_graph.Add(m_source.Get(), L"Source"), S_OK);
    }
    void TearDown() override {
        m_graph.Clear();
        ResetCameras();
    }

    ScopedComInit m_com;
    TestGraph m_graph;
    ComPtr<IBaseFilter> m_source;
};

TEST_P(DeepFormatCamera, ListsItsFormatsAndStreamsThePattern) {
    const DeepCase& c = GetParam();
    ComPtr<IPin> capture;
    ASSERT_EQ(m_source->FindPin(L"Capture", &capture), S_OK);
    ComPtr<IAMStreamConfig> config;
    ASSERT_EQ(capture.As(&config), S_OK);
    int count = 0, size = 0;
    ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
    std::vector<GUID> listed;
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* type = nullptr;
        VIDEO_STREAM_CONFIG_CAPS caps = {};
        ASSERT_EQ(config->GetStreamCaps(i, &type, reinterpret_cast<BYTE*>(&caps)), S_OK);
        listed.push_back(type->subtype);
        CoTaskMemFree(type->pbFormat);
        CoTaskMemFree(type);
    }
    ASSERT_FALSE(listed.empty());
    // Hosts decode none of these: the decodable conversion comes first, the camera's own format next.
    ASSERT_GE(listed.size(), 2u);
    EXPECT_EQ(listed[0], SubtypeOf(IsMono(c.format) ? kY800 : kRgb24));
    EXPECT_EQ(listed[1], SubtypeOf(c.format.formatIndex));
    EXPECT_NE(std::find(listed.begin(), listed.end(), SubtypeOf(c.target)), listed.end());

    ComPtr<IBaseFilter> grabberFilter;
    ComPtr<ISampleGrabber> grabber;
    ASSERT_EQ(AddBufferingGrabber(m_graph, SubtypeOf(c.target), &grabberFilter, &grabber), S_OK);
    ASSERT_EQ(m_graph.RenderCapture(m_source.Get(), nullptr, grabberFilter.Get()), S_OK);
    AM_MEDIA_TYPE connected = {};
    ASSERT_EQ(grabber->GetConnectedMediaType(&connected), S_OK);
    EXPECT_EQ(connected.subtype, SubtypeOf(c.target));

    ASSERT_EQ(m_graph.Run(), S_OK);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WaitForGrabbedSample(grabber.Get(), bytes));
    if (c.target == kY16) {
        EXPECT_TRUE(IsGrey16Frame(bytes, connected, c.width, c.format.bits)) << "no frame of the pattern at full depth";
    } else {
        EXPECT_TRUE(MatchingPatternFrame(c.format.eightBit, c.width, kHeight, connected, bytes).has_value())
            << "not the picture of " << c.format.eightBit;
    }
    CoTaskMemFree(connected.pbFormat);
    EXPECT_EQ(m_graph.Stop(), S_OK);
}

// Rows of the packed formats at these widths end inside a byte (10 bits at 65 and 66 pixels, 12
// at 65) and inside a pixel group (4 pixels in 5 bytes, 2 in 3).
struct NarrowRow {
    const char* pixelFormat;
    int width;
};
constexpr NarrowRow kNarrowRows[] = {
    {"Mono10p", 66},      {"Mono10p", 65},    {"Mono12p", 65},    {"Mono10Packed", 65},
    {"Mono12Packed", 65}, {"BayerGB10p", 66}, {"BayerRG12p", 65},
};

std::vector<DeepCase> AllCases() {
    std::vector<DeepCase> cases;
    for (const DeepFormat& format : DeepFormats()) {
        cases.push_back({format, IsMono(format) ? kY800 : kRgb24});
        if (IsMono(format))
            cases.push_back({format, kY16});
        for (const NarrowRow& narrow : kNarrowRows) {
            if (format.pixelFormat != narrow.pixelFormat)
                continue;
            cases.push_back({format, IsMono(format) ? kY800 : kRgb24, narrow.width});
            if (IsMono(format))
                cases.push_back({format, kY16, narrow.width});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cameras, DeepFormatCamera, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<DeepCase>& info) {
                             const DeepCase& c = info.param;
                             return c.format.pixelFormat + "To" + std::to_string(RowOf(c.target)) +
                                    (c.width == kWidth ? "" : "At" + std::to_string(c.width));
                         });

}  // namespace

// Every supported cell of the conversion table, through Convert, against the independent pixel
// model: a random frame converted to the target and, where the table has a way back, back again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "conversion/formatconverter.h"
#include "conversion/primitives.h"
#include "tests/conversion/pixelmodel.h"

namespace {

using enum FormatIndex;

constexpr uint8_t kUntouched = 0xA5;

struct Sweep {
    const char* name;
    int32_t width, height;
    int32_t sourcePadding;  // bytes past each packed source row
    bool topDownRgb;        // negative destination heights
    int32_t level;          // 0 must match exactly; the vector levels may differ by one in colour
};

std::string Name(const CFormatConverter& converter, FormatIndex index) {
    char name[16] = {};
    converter.GetFormatName(index, name, sizeof name);
    return name;
}

bool IsPlanar(FormatIndex format) {
    return Descriptor(format).isPlanar != 0;
}

// The model numbers formats by their rows.
int32_t ModelFormat(FormatIndex format) {
    return static_cast<int32_t>(RowOf(format));
}

model::Frame Source(const CFormatConverter& converter, FormatIndex format, const Sweep& sweep, std::mt19937& random) {
    model::Frame frame{ModelFormat(format), sweep.width, sweep.height, 0, {}};
    frame.stride = IsPlanar(format)
                       ? sweep.width
                       : static_cast<int32_t>(converter.GetStride(format, sweep.width)) + sweep.sourcePadding;
    frame.bytes.resize(model::FrameSize(frame.format, frame.width, frame.height, frame.stride));
    for (uint8_t& byte : frame.bytes) {
        byte = static_cast<uint8_t>(random());
    }
    return frame;
}

// Laid out as a pin lays out a sample: GetStride of the format at the frame width.
model::Frame Destination(const CFormatConverter& converter, FormatIndex format, const Sweep& sweep) {
    const bool topDown = sweep.topDownRgb && !Descriptor(format).isFourcc;
    model::Frame frame{ModelFormat(format),
                       sweep.width,
                       topDown ? -sweep.height : sweep.height,
                       static_cast<int32_t>(converter.GetStride(format, sweep.width)),
                       {}};
    frame.bytes.assign(model::FrameSize(frame.format, frame.width, frame.height, frame.stride), kUntouched);
    return frame;
}

HRESULT ConvertFrame(CFormatConverter& converter, const model::Frame& source, model::Frame& target) {
    return converter.Convert(source.bytes.data(), static_cast<int32_t>(source.bytes.size()), source.width,
                             source.height, source.stride, FormatIndexOfRow(source.format), target.bytes.data(),
                             static_cast<int32_t>(target.bytes.size()), target.width, target.height, target.stride,
                             FormatIndexOfRow(target.format));
}

// First difference beyond the tolerance, or "" when there is none.
std::string Difference(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected, int tolerance) {
    if (actual.size() != expected.size()) {
        return "sizes differ";
    }
    for (size_t i = 0; i < actual.size(); ++i) {
        if (std::abs(actual[i] - expected[i]) > tolerance) {
            return "byte " + std::to_string(i) + " is " + std::to_string(actual[i]) + ", expected " +
                   std::to_string(expected[i]);
        }
    }
    return "";
}

// Group pairs whose round trip gives the source frame back unchanged.
bool IsLossless(FormatIndex source, FormatIndex target) {
    const FormatIndex s = Descriptor(source).group, t = Descriptor(target).group;
    const std::set<FormatIndex> packed422 = {kUyvy, kYuy2, kYvyu};
    const std::set<FormatIndex> planar = {kYv12, kI420};
    if (s == t) {
        return s != kRgb32;  // a copy, except that the alpha of 32-bit RGB may not survive other paths
    }
    if (packed422.count(s) && packed422.count(t)) {
        return true;
    }
    if (s == kY41p && packed422.count(t)) {
        return true;  // Y41P chroma is repeated into every pair, and the first pairs give it back
    }
    if (planar.count(s) && (packed422.count(t) || planar.count(t))) {
        return true;  // 4:2:0 chroma is repeated into both rows, and the first row gives it back
    }
    if (s == kY800 || s == kRgb8) {
        return true;  // grey survives every layout
    }
    return s == kRgb24 && t == kRgb32;
}

// The pixel bytes of two frames of one format; packed rows are compared up to the narrower stride.
bool SamePicture(const model::Frame& a, const model::Frame& b) {
    if (IsPlanar(FormatIndexOfRow(a.format))) {
        return a.bytes == b.bytes;
    }
    const ptrdiff_t rowBytes = std::min(a.stride, b.stride);
    for (int32_t y = 0; y < a.height; ++y) {
        const auto rowA = a.bytes.begin() + static_cast<ptrdiff_t>(y) * a.stride;
        const auto rowB = b.bytes.begin() + static_cast<ptrdiff_t>(y) * b.stride;
        if (!std::equal(rowA, rowA + rowBytes, rowB)) {
            return false;
        }
    }
    return true;
}

class ConversionSweep : public ::testing::TestWithParam<Sweep> {
protected:
    void SetUp() override {
        if (GetParam().level > ProcessorLevel()) {
            GTEST_SKIP() << "this processor does not run level " << GetParam().level;
        }
        m_level.emplace(GetParam().level);
    }

    static int32_t ProcessorLevel() { return prim::ProcessorLevel(); }

    // Converts and compares; returns the converted frame.
    model::Frame Check(const model::Frame& source, FormatIndex targetFormat, const std::string& what) {
        model::Frame target = Destination(m_converter, targetFormat, GetParam());
        const model::Expected expected = model::Convert(source, target);
        EXPECT_EQ(ConvertFrame(m_converter, source, target), S_OK) << what;
        const int tolerance = GetParam().level > 0 && expected.arithmetic ? 1 : 0;
        const std::string difference = Difference(target.bytes, expected.bytes, tolerance);
        EXPECT_EQ(difference, "") << what;
        return target;
    }

    std::optional<prim::ScopedDispatchLevel> m_level;
    CFormatConverter m_converter;
};

TEST_P(ConversionSweep, EverySupportedCellMatchesThePixelModel) {
    std::mt19937 random(20261222);
    int cells = 0;
    for (FormatIndex s : kEveryFormat) {
        for (FormatIndex t : kEveryFormat) {
            if (!m_converter.CanConvert(s, t)) {
                continue;
            }
            ++cells;
            const std::string cell = Name(m_converter, s) + " -> " + Name(m_converter, t);
            const model::Frame source = Source(m_converter, s, GetParam(), random);
            model::Frame converted = Check(source, t, cell);
            if (!m_converter.CanConvert(t, s)) {
                continue;
            }
            // Back again, from what the library produced, read as a frame with positive height.
            converted.height = std::abs(converted.height);
            const model::Frame back = Check(converted, s, cell + " -> back");
            if (!GetParam().topDownRgb && IsLossless(s, t)) {
                EXPECT_TRUE(SamePicture(source, back)) << cell << ": the round trip changed the frame";
            }
        }
    }
    // The whole support matrix, copies included: 421 among the 8-bit rows, 582 from the deeper
    // and R-first ones.
    EXPECT_EQ(cells, 1003);
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, ConversionSweep,
    ::testing::Values(Sweep{"PaddedSourceLevel0", 16, 4, 4, false, 0}, Sweep{"TopDownRgbLevel0", 24, 6, 0, true, 0},
                      Sweep{"PaddedSourceLevel1", 32, 4, 8, false, 1}, Sweep{"TopDownRgbLevel1", 40, 6, 0, true, 1},
                      Sweep{"PaddedSourceLevel2", 48, 4, 4, false, 2}, Sweep{"TopDownRgbLevel2", 56, 6, 0, true, 2},
                      Sweep{"PaddedSourceLevel3", 64, 4, 12, false, 3}, Sweep{"TopDownRgbLevel3", 72, 6, 0, true, 3},
                      Sweep{"PaddedSourceLevel4", 80, 4, 8, false, 4}, Sweep{"TopDownRgbLevel4", 88, 6, 0, true, 4},
                      // Wide enough for the two-step chains to run in several bands of rows.
                      Sweep{"SeveralBandsLevel0", 1032, 22, 4, false, 0},
                      Sweep{"SeveralBandsTopDownLevel3", 1040, 22, 0, true, 3},
                      Sweep{"SeveralBandsTopDownLevel4", 1048, 22, 0, true, 4}),
    [](const ::testing::TestParamInfo<Sweep>& info) { return std::string(info.param.name); });

}  // namespace

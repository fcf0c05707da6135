// The test pattern of every pixel format, recomputed from the formula in veltotest.h, with line
// padding, and moving from frame to frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tests/platform/velto/veltofixture.h"

namespace veltotests {
namespace {

// ---- The documented formula, written out again independently of the SDK -------------------------

struct Rgb {
    // In the 4:2:2 and 4:1:1 formats r serves as Y, g as U and b as V. Mono formats use r alone.
    uint8_t r, g, b;
};

Rgb SamplesAt(uint32_t x, uint32_t y, uint64_t n) {
    const uint32_t r = uint32_t((y + 2 * n) % 256);
    return {uint8_t((x + r) % 256), uint8_t((x % 256) ^ r), uint8_t((x + 256 - r) % 256)};
}

// The filter colour at (x, y) for a Bayer pattern named by its first line, e.g. "RG".
uint8_t BayerAt(const std::string& firstLine, uint32_t x, uint32_t y, uint64_t n) {
    const std::string secondLine = firstLine == "RG"   ? "GB"
                                   : firstLine == "BG" ? "GR"
                                   : firstLine == "GR" ? "BG"
                                                       : "RG";
    const char site = (y % 2 ? secondLine : firstLine)[x % 2];
    const Rgb s = SamplesAt(x, y, n);
    return site == 'R' ? s.r : site == 'G' ? s.g : s.b;
}

// The bits are those stored per pixel, unused ones included: Mono10 takes 16, Mono10Packed 12 and
// Mono10p 10.
struct Format {
    const char* name;
    uint32_t bits;
};

// Formats above 8 bits: their depth and how the values are stored, read from the name.
struct Deep {
    uint32_t bits = 0;  // 0: not a deeper format
    // Words gives each value two bytes, low byte first. BitStream runs the values together with no
    // gaps. PairsIn3 puts two values into three bytes.
    enum { Words, BitStream, PairsIn3 } packing = Words;
};

Deep DeepOf(const std::string& format) {
    const size_t digits = format.find_first_of("0123456789");
    if (digits == std::string::npos || format.substr(digits, 1) == "8" || format.rfind("YUV", 0) == 0 ||
        format.rfind("YCbCr", 0) == 0 || format.find("8Packed") != std::string::npos)
        return {};
    Deep deep{uint32_t(std::stoi(format.substr(digits, 2)))};
    const std::string suffix = format.substr(digits + 2);
    deep.packing = suffix == "p" ? Deep::BitStream : suffix == "Packed" ? Deep::PairsIn3 : Deep::Words;
    return deep;
}

// A line of deep values as the format stores them.
std::vector<uint8_t> PackedLine(const std::vector<uint32_t>& values, const Deep& deep) {
    std::vector<uint8_t> line;
    if (deep.packing == Deep::Words) {
        for (uint32_t v : values)
            line.insert(line.end(), {uint8_t(v & 0xFF), uint8_t(v >> 8)});
    } else if (deep.packing == Deep::BitStream) {
        uint64_t pending = 0;
        uint32_t pendingBits = 0;
        for (uint32_t v : values) {
            pending |= uint64_t(v) << pendingBits;
            for (pendingBits += deep.bits; pendingBits >= 8; pendingBits -= 8, pending >>= 8)
                line.push_back(uint8_t(pending));
        }
        if (pendingBits)
            line.push_back(uint8_t(pending));
    } else {
        const uint32_t low = deep.bits - 8;
        for (size_t i = 0; i < values.size(); i += 2) {
            const uint32_t a = values[i], b = i + 1 < values.size() ? values[i + 1] : 0;
            line.insert(line.end(),
                        {uint8_t(a >> low), uint8_t((a % (1u << low)) + (b % (1u << low)) * 16), uint8_t(b >> low)});
        }
    }
    return line;
}

// One line of `pixels` pixels of which the first `width` are the image.
std::vector<uint8_t> ExpectedLine(const std::string& format, uint32_t width, uint32_t pixels, uint32_t y, uint64_t n) {
    std::vector<uint8_t> line;
    const auto in = [width](uint32_t x) { return x < width; };
    const auto sample = [&](uint32_t x) { return in(x) ? SamplesAt(x, y, n) : Rgb{0, 0, 0}; };
    const bool bayer = format.rfind("Bayer", 0) == 0;
    if (const Deep deep = DeepOf(format); deep.bits) {
        const uint32_t r = uint32_t((y + 2 * n) % 256);
        std::vector<uint32_t> values;
        for (uint32_t x = 0; x < pixels; ++x) {
            const uint32_t high = bayer ? BayerAt(format.substr(5, 2), x, y, n) : sample(x).r;
            values.push_back(in(x) ? high * (1u << (deep.bits - 8)) + (x ^ (2 * r)) % (1u << (deep.bits - 8)) : 0);
        }
        return PackedLine(values, deep);
    }
    for (uint32_t x = 0; x < pixels; ++x) {
        const Rgb s = sample(x);
        if (format == "Mono8")
            line.push_back(s.r);
        else if (bayer)
            line.push_back(in(x) ? BayerAt(format.substr(5, 2), x, y, n) : 0);
        else if (format == "RGB8Packed" || format == "YUV444Packed")
            line.insert(line.end(), {s.r, s.g, s.b});
        else if (format == "BGR8Packed")
            line.insert(line.end(), {s.b, s.g, s.r});
        else if (format == "RGBA8Packed")
            line.insert(line.end(), {s.r, s.g, s.b, uint8_t(in(x) ? 255 : 0)});
        else if (format == "BGRA8Packed")
            line.insert(line.end(), {s.b, s.g, s.r, uint8_t(in(x) ? 255 : 0)});
        else if (format == "YUV422Packed" && x % 2 == 0)
            line.insert(line.end(), {s.g, s.r, s.b, sample(x + 1).r});
        else if ((format == "YUV422_YUYV_Packed" || format == "YCbCr422_8") && x % 2 == 0)
            line.insert(line.end(), {s.r, s.g, sample(x + 1).r, s.b});
        else if (format == "YUV411Packed" && x % 8 == 0) {
            const Rgb second = sample(x + 4);
            line.insert(line.end(),
                        {s.g, s.r, s.b, sample(x + 1).r, second.g, sample(x + 2).r, second.b, sample(x + 3).r,
                         sample(x + 4).r, sample(x + 5).r, sample(x + 6).r, sample(x + 7).r});
        }
    }
    return line;
}

struct PatternCase {
    Format format;
    uint32_t padding;
    friend std::ostream& operator<<(std::ostream& out, const PatternCase& c) {
        return out << c.format.name << " padding " << c.padding;
    }
};

class PatternTest : public VeltoTest, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(PatternTest, EveryByteFollowsTheFormula) {
    const PatternCase& c = GetParam();
    const uint32_t width = 36, height = 10;
    veltotest::LoadDescription(OneLayer(
        Camera("1", width, height, std::string("[\"") + c.format.name + "\"]",
               R"("linePadding": )" + std::to_string(c.padding) + R"(, "timing": {"asFastAsPossible": true})")));
    OpenedCamera camera(FullName("QT-1", "1"));
    const uint32_t pixels = width + c.padding;
    const size_t lineBytes = (size_t(pixels) * c.format.bits + 7) / 8;  // lines end on whole bytes
    EXPECT_EQ(camera.Integer("PayloadSize"), int64_t(lineBytes * height));
    camera.Prepare(2);
    camera.Execute("AcquisitionStart");

    std::vector<uint8_t> previous;
    for (int frame = 0; frame < 3; ++frame) {
        const Velto::GrabResult result = camera.Next();
        ASSERT_EQ(result.Status(), Velto::Grabbed);
        EXPECT_EQ(Velto::BitPerPixel(result.GetPixelType()), c.format.bits);
        EXPECT_EQ(result.GetPaddingX(), c.padding);
        EXPECT_EQ(result.GetSizeX(), width);
        EXPECT_EQ(result.GetSizeY(), height);
        ASSERT_EQ(result.GetPayloadSize(), lineBytes * height);
        const auto* bytes = static_cast<const uint8_t*>(result.Buffer());
        for (uint32_t y = 0; y < height; ++y) {
            std::vector<uint8_t> expected = ExpectedLine(c.format.name, width, pixels, y, result.GetFrameNumber());
            expected.resize(lineBytes);  // a 4:1:1 line ends after its bytes, mid-group
            ASSERT_EQ(std::vector<uint8_t>(bytes + y * lineBytes, bytes + (y + 1) * lineBytes), expected)
                << "line " << y << " of frame " << result.GetFrameNumber();
        }
        std::vector<uint8_t> image(bytes, bytes + result.GetPayloadSize());
        EXPECT_NE(image, previous);  // the pattern moves
        previous = std::move(image);
        camera.Requeue(result);
    }
}

// The bits given here feed the expected payload size, so they must be the stored size and not the
// depth. Odd paddings give odd pixel counts, which end a line within a pair or a group.
INSTANTIATE_TEST_SUITE_P(
    EveryFormat, PatternTest,
    ::testing::Values(PatternCase{{"Mono8", 8}, 0}, PatternCase{{"Mono8", 8}, 3}, PatternCase{{"Mono10", 16}, 0},
                      PatternCase{{"Mono12", 16}, 0}, PatternCase{{"Mono16", 16}, 2}, PatternCase{{"BayerRG8", 8}, 0},
                      PatternCase{{"BayerGR8", 8}, 0}, PatternCase{{"BayerGB8", 8}, 0}, PatternCase{{"BayerBG8", 8}, 2},
                      PatternCase{{"BayerRG12", 16}, 0}, PatternCase{{"BayerGB10", 16}, 1},
                      PatternCase{{"BayerBG16", 16}, 0}, PatternCase{{"Mono10p", 10}, 0},
                      PatternCase{{"Mono10p", 10}, 1}, PatternCase{{"Mono12p", 12}, 1}, PatternCase{{"Mono12p", 12}, 4},
                      PatternCase{{"BayerGR10p", 10}, 4}, PatternCase{{"BayerRG12p", 12}, 0},
                      PatternCase{{"Mono10Packed", 12}, 0}, PatternCase{{"Mono10Packed", 12}, 1},
                      PatternCase{{"Mono12Packed", 12}, 2}, PatternCase{{"RGB8Packed", 24}, 0},
                      PatternCase{{"BGR8Packed", 24}, 1}, PatternCase{{"RGBA8Packed", 32}, 0},
                      PatternCase{{"BGRA8Packed", 32}, 2}, PatternCase{{"YUV411Packed", 12}, 0},
                      PatternCase{{"YUV411Packed", 12}, 3}, PatternCase{{"YUV422Packed", 16}, 0},
                      PatternCase{{"YUV422Packed", 16}, 1}, PatternCase{{"YUV444Packed", 24}, 0},
                      PatternCase{{"YUV422_YUYV_Packed", 16}, 2}, PatternCase{{"YCbCr422_8", 16}, 0}));

TEST_F(VeltoTest, AFrameIsOneCopyAndTheSameNumberGivesTheSameImage) {
    // The pattern repeats every 128 frames: frame n and frame n + 128 are equal.
    veltotest::LoadDescription(
        OneLayer(Camera("1", 16, 300, R"(["Mono8"])", R"("timing": {"asFastAsPossible": true})")));
    OpenedCamera camera(FullName("QT-1", "1"));
    camera.Prepare(2);
    camera.Execute("AcquisitionStart");
    std::vector<std::vector<uint8_t>> images;
    for (int frame = 0; frame <= 128; ++frame) {
        const Velto::GrabResult result = camera.Next();
        ASSERT_EQ(result.GetFrameNumber(), uint64_t(frame));
        const auto* bytes = static_cast<const uint8_t*>(result.Buffer());
        if (frame == 0 || frame == 1 || frame == 128)
            images.emplace_back(bytes, bytes + result.GetPayloadSize());
        camera.Requeue(result);
    }
    EXPECT_NE(images[0], images[1]);
    EXPECT_EQ(images[0], images[2]);
}

// Light samples scale with exposure and gain and clip at 255; YUV chroma stays. Cases start from
// the described 10000 us and gain 0.
TEST_F(VeltoTest, ExposureAndGainScaleTheLight) {
    struct Case {
        const char* format;
        double exposureUs;
        int64_t gain;
        double factor;
        bool chromaAtEvenBytes;  // U Y V Y: the even bytes carry no light
    };
    const Case cases[] = {
        {"Mono8", 20000.0, 0, 2.0, false},
        {"RGB8Packed", 10000.0, 100, 2.0, false},
        {"Mono8", 10000.0, 250, std::exp2(2.5), false},
        {"YUV422Packed", 5000.0, 0, 0.5, true},
    };
    const uint32_t width = 40, height = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        veltotest::LoadDescription(OneLayer(Camera("1", width, height, std::string("[\"") + c.format + "\"]",
                                                   R"("timing": {"asFastAsPossible": true})")));
        OpenedCamera camera(FullName("QT-1", "1"));
        camera.Set("ExposureTimeAbs", c.exposureUs);
        camera.Set("GainRaw", c.gain);
        camera.Prepare(2);
        camera.Execute("AcquisitionStart");
        const Velto::GrabResult result = camera.Next();
        ASSERT_EQ(result.Status(), Velto::Grabbed);
        const auto* bytes = static_cast<const uint8_t*>(result.Buffer());
        const size_t lineBytes = result.GetPayloadSize() / height;
        for (uint32_t y = 0; y < height; ++y) {
            std::vector<uint8_t> expected = ExpectedLine(c.format, width, width, y, result.GetFrameNumber());
            for (size_t i = 0; i < expected.size(); ++i) {
                if (!(c.chromaAtEvenBytes && i % 2 == 0))
                    expected[i] = uint8_t(std::min(255.0, std::round(expected[i] * c.factor)));
            }
            ASSERT_EQ(std::vector<uint8_t>(bytes + y * lineBytes, bytes + (y + 1) * lineBytes), expected)
                << "line " << y;
        }
    }
}

TEST_F(VeltoTest, AnExposureChangeWhileAcquiringReachesTheNextFrames) {
    // 256 pixels a line hold every sample once: every frame has the same sum.
    veltotest::LoadDescription(
        OneLayer(Camera("1", 256, 2, R"(["Mono8"])", R"("timing": {"asFastAsPossible": true})")));
    OpenedCamera camera(FullName("QT-1", "1"));
    camera.Prepare(2);
    camera.Execute("AcquisitionStart");
    const auto sum = [](const Velto::GrabResult& result) {
        const auto* bytes = static_cast<const uint8_t*>(result.Buffer());
        uint64_t total = 0;
        for (size_t i = 0; i < result.GetPayloadSize(); ++i)
            total += bytes[i];
        return total;
    };
    Velto::GrabResult result = camera.Next();
    const uint64_t before = sum(result);
    camera.Requeue(result);
    camera.Set("ExposureTimeAbs", 2500.0);
    // At most the frames already made come out as before.
    uint64_t after = before;
    for (int frame = 0; frame < 4 && after * 2 > before; ++frame) {
        result = camera.Next();
        after = sum(result);
        camera.Requeue(result);
    }
    EXPECT_EQ(before, 2u * 255 * 256 / 2);
    EXPECT_LT(after * 3, before);
}

}  // namespace
}  // namespace veltotests

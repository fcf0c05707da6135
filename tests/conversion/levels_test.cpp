// Every vector level against level 0: byte-moving primitives and the demosaic give the same
// bytes, colour primitives stay within one per channel, and all leave the same bytes untouched
// and return the same status. Frames are random, of odd and even sizes, with padded strides of
// either sign, each in a heap block of exactly the bytes it spans so that the sanitizers see any
// access outside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "conversion/cpuinfo.h"
#include "conversion/primitives.h"

namespace {

using Table = prim::PrimitiveTable;

// Rows of rowBytes bytes, |step| apart; a negative step starts at the last row in memory.
class Plane {
public:
    // The last row carries no padding: 10-byte rows, 3 of them, pad 4, give a stride of 14 and 2 *
    // 14 + 10 = 38 bytes. Zero widths and heights are raised to 1, so a chroma plane of a
    // one-pixel frame still has a byte to point at. m_bytes must stay declared after m_rows and
    // m_stride, because its size is computed from them.
    Plane(int32_t rowBytes, int32_t rows, int32_t pad, bool upward, std::mt19937& rng)
        : m_rows(std::max(rows, 1)),
          m_stride(std::max(rowBytes, 1) + pad),
          m_upward(upward),
          m_bytes(static_cast<size_t>(m_rows - 1) * m_stride + std::max(rowBytes, 1)) {
        // Padding gets random bytes too, so a write into it changes something that a comparison
        // can notice.
        for (auto& b : m_bytes) {
            b = static_cast<uint8_t>(rng());
        }
    }
    // In the 38-byte block of three 14-byte strides, an upward plane starts at byte 28 and steps
    // by -14, so its third row lands on byte 0. Row0 and Step must be used together; the pointer
    // belongs to this object, and a copied Plane has its own block and its own Row0.
    uint8_t* Row0() { return m_bytes.data() + (m_upward ? static_cast<size_t>(m_rows - 1) * m_stride : 0); }
    int32_t Step() const { return m_upward ? -m_stride : m_stride; }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    int32_t m_rows, m_stride;
    bool m_upward;
    std::vector<uint8_t> m_bytes;
};

struct Size {
    int32_t width, height;
};

// Around the vector block widths (16 pixels) and the 2 x 2 minimum of the planar primitives, and
// widths whose last vector block of a packed 10- or 12-bit row reads up to the row's last byte.
constexpr Size kSizes[] = {{1, 1},  {2, 2},  {3, 1},  {5, 3},   {8, 2},   {15, 2},  {16, 1},  {16, 4},  {17, 5},
                           {18, 3}, {19, 4}, {31, 3}, {32, 2},  {33, 7},  {47, 6},  {48, 2},  {63, 5},  {64, 3},
                           {65, 4}, {69, 3}, {97, 9}, {130, 4}, {131, 5}, {133, 2}, {257, 3}, {1031, 2}};

std::string Describe(const char* name, const Size& size, int seed) {
    return std::string(name) + " " + std::to_string(size.width) + "x" + std::to_string(size.height) + " seed " +
           std::to_string(seed);
}

// Runs `call(table, outputs)` with level 0 twice, on outputs prefilled two different ways to
// learn which bytes it writes, then with the active level; checks the level's result byte by byte.
template <typename Call>
void ExpectLikeLevel0(const std::string& what, std::vector<Plane> outputs, int tolerance, Call call) {
    // Each run works on its own copy of the planes, so a call must take its output pointers from
    // the vector it is handed, never from planes captured earlier.
    std::vector<Plane> first = outputs, second = outputs, level = outputs;
    for (auto& plane : second) {
        for (auto& b : plane.Bytes()) {
            // XOR with a nonzero constant changes every byte, for example 0x10 to 0xB5. A byte the
            // primitive leaves alone therefore differs between the two level 0 runs, while one
            // computed from a separate source comes out equal in both.
            b ^= 0xA5;
        }
    }
    const int32_t expected = call(prim::kLevel0, first);
    // Without two equal level 0 runs there is no reference, so this is an ASSERT. It leaves only
    // this helper; the calling test goes on with its next case.
    ASSERT_EQ(call(prim::kLevel0, second), expected) << what;
    EXPECT_EQ(call(prim::Active(), level), expected) << what << ": status";
    for (size_t p = 0; p < outputs.size(); ++p) {
        const auto& ref = first[p].Bytes();
        const auto& alt = second[p].Bytes();
        const auto& got = level[p].Bytes();
        for (size_t i = 0; i < ref.size(); ++i) {
            // This holds only when the output does not depend on the prefill. A primitive that
            // reads its own destination can make written bytes look untouched, and these are then
            // compared exactly.
            const bool written = ref[i] == alt[i];
            const int diff = std::abs(int(got[i]) - int(ref[i]));
            // The tolerance applies to written bytes alone. With tolerance 1 and a reference of
            // 100, a written 101 passes, but an untouched byte must be exactly 100, so a stray
            // write off by one is still caught.
            if (written ? diff > tolerance : diff != 0) {
                ADD_FAILURE() << what << ": plane " << p << " byte " << i << (written ? " written " : " untouched ")
                              << int(got[i]) << ", level 0 " << int(ref[i]);
                // One report per case is enough; a broken primitive would otherwise fail on
                // thousands of bytes.
                return;
            }
        }
    }
}

// The parameter is the vector level under test. The fixture holds that level active for the whole
// test body, while the reference is called directly through prim::kLevel0 and so does not depend
// on it.
class Levels : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override {
        if (prim::ProcessorLevel() < GetParam()) {
            GTEST_SKIP() << "this processor does not reach level " << GetParam();
        }
        // The level is set only after the processor check, which is why the member is optional: in
        // a skipped test it stays empty.
        m_level.emplace(GetParam());
    }

    // Calls body(size, seed, rng) for every size with a few random stride layouts each.
    template <typename Body>
    void ForEachFrame(Body body) {
        for (const Size& size : kSizes) {
            for (int seed = 0; seed < 3; ++seed) {
                // The generator is seeded from the size and the seed number alone, so the case
                // named in a failure message can be run again: 16x4 with seed 1 starts from
                // 545621. The primitives of one body share the generator, so a new table entry
                // changes the random frames of the entries after it.
                std::mt19937 rng(static_cast<uint32_t>(size.width * 7919 + size.height * 104729 + seed));
                body(size, seed, rng);
            }
        }
    }

    // Pads run from 0 to 23 bytes, which gives both tightly packed rows and rows whose start
    // alignment changes from one to the next.
    static int32_t Pad(std::mt19937& rng) { return static_cast<int32_t>(rng() % 24); }
    static bool Upward(std::mt19937& rng) { return rng() % 3 == 0; }

private:
    std::optional<prim::ScopedDispatchLevel> m_level;
};

// ---- Packed to packed ---------------------------------------------------------------------

struct PackedPrimitive {
    const char* name;
    // A pointer to a table member lets one entry select the same primitive from the level 0 table
    // and from the active one.
    prim::PackedFn Table::*fn;
    // The row size is width * bytes / 8, rounded down: 5 pixels of a 12-byte format give 7 bytes.
    // A figure too small here makes a correct primitive run out of its block; one too large only
    // adds bytes that must stay untouched.
    int32_t srcBytes, dstBytes;  // per 8 pixels, so that Y41P's 12 fits
    int tolerance;
};

constexpr PackedPrimitive kPacked[] = {
    {"UyvyToRgb", &Table::UyvyToRgb, 16, 24, 1},         {"Yuy2ToBgr", &Table::Yuy2ToBgr, 16, 24, 1},
    {"BgrToYuy2", &Table::BgrToYuy2, 24, 16, 1},         {"BgraToYuy2", &Table::BgraToYuy2, 32, 16, 1},
    {"BgrToUyvy", &Table::BgrToUyvy, 24, 16, 1},         {"BgraToUyvy", &Table::BgraToUyvy, 32, 16, 1},
    {"BgrToYvyu", &Table::BgrToYvyu, 24, 16, 1},         {"BgraToYvyu", &Table::BgraToYvyu, 32, 16, 1},
    {"BgrToGray", &Table::BgrToGray, 24, 8, 1},          {"BgraToGray", &Table::BgraToGray, 32, 8, 1},
    {"CopyPlane", &Table::CopyPlane, 8, 8, 0},           {"SwapPairs", &Table::SwapPairs, 16, 16, 0},
    {"UyvyToYvyu", &Table::UyvyToYvyu, 16, 16, 0},       {"YvyuToUyvy", &Table::YvyuToUyvy, 16, 16, 0},
    {"SwapChroma", &Table::SwapChroma, 16, 16, 0},       {"UyvyToY41p", &Table::UyvyToY41p, 16, 12, 0},
    {"Yuy2ToY41p", &Table::Yuy2ToY41p, 16, 12, 0},       {"YvyuToY41p", &Table::YvyuToY41p, 16, 12, 0},
    {"GrayToY41p", &Table::GrayToY41p, 8, 12, 0},        {"Y41pToUyvy", &Table::Y41pToUyvy, 12, 16, 0},
    {"Y41pToYuy2", &Table::Y41pToYuy2, 12, 16, 0},       {"Y41pToYvyu", &Table::Y41pToYvyu, 12, 16, 0},
    {"Y41pToGray", &Table::Y41pToGray, 12, 8, 0},        {"OddBytes", &Table::OddBytes, 16, 8, 0},
    {"EvenBytes", &Table::EvenBytes, 16, 8, 0},          {"GrayToUyvy", &Table::GrayToUyvy, 8, 16, 0},
    {"GrayToYuy2", &Table::GrayToYuy2, 8, 16, 0},        {"GrayToBgra32", &Table::GrayToBgra32, 8, 32, 0},
    {"Bgr24ToBgra32", &Table::Bgr24ToBgra32, 24, 32, 0}, {"Bgra32ToBgr24", &Table::Bgra32ToBgr24, 32, 24, 0},
    {"RgbToBgr24", &Table::RgbToBgr24, 24, 24, 0},       {"RgbToBgra32", &Table::RgbToBgra32, 24, 32, 0},
    {"RgbaToBgra32", &Table::RgbaToBgra32, 32, 32, 0},   {"RgbaToBgr24", &Table::RgbaToBgr24, 32, 24, 0},
};

TEST_P(Levels, PackedPrimitivesMatchLevel0) {
    ForEachFrame([&](const Size& size, int seed, std::mt19937& rng) {
        for (const auto& p : kPacked) {
            // The source is built once per primitive and captured by reference, so all three runs
            // inside ExpectLikeLevel0 read the same bytes with the same layout.
            Plane src(size.width * p.srcBytes / 8, size.height, Pad(rng), Upward(rng), rng);
            const std::vector<Plane> dst{Plane(size.width * p.dstBytes / 8, size.height, Pad(rng), Upward(rng), rng)};
            ExpectLikeLevel0(
                Describe(p.name, size, seed), dst, p.tolerance, [&](const Table& t, std::vector<Plane>& out) {
                    return (t.*p.fn)(src.Row0(), src.Step(), out[0].Row0(), out[0].Step(), size.width, size.height);
                });
        }
    });
}

// The deeper layouts at each depth they serve; random bytes also set the bits above a word's depth.
struct DepthPrimitive {
    const char* name;
    prim::DepthFn Table::*fn;
    // The depth handed to the primitive is kept apart from the storage size, because they differ:
    // a 10-bit sample takes 16 bits in a word layout and 12 bits in a pair layout, and only in the
    // bit stream do the two agree.
    int32_t bits;
    int32_t srcBits, dstBits;  // per pixel
};

constexpr DepthPrimitive kDepth[] = {
    {"NarrowWords", &Table::NarrowWords, 10, 16, 8},
    {"NarrowWords", &Table::NarrowWords, 12, 16, 8},
    {"NarrowWords", &Table::NarrowWords, 16, 16, 8},
    {"NarrowBitStream", &Table::NarrowBitStream, 10, 10, 8},
    {"NarrowBitStream", &Table::NarrowBitStream, 12, 12, 8},
    {"NarrowPairs", &Table::NarrowPairs, 10, 12, 8},
    {"NarrowPairs", &Table::NarrowPairs, 12, 12, 8},
    {"WidenWords", &Table::WidenWords, 10, 16, 16},
    {"WidenWords", &Table::WidenWords, 12, 16, 16},
    {"WidenBitStream", &Table::WidenBitStream, 10, 10, 16},
    {"WidenBitStream", &Table::WidenBitStream, 12, 12, 16},
    {"WidenPairs", &Table::WidenPairs, 10, 12, 16},
    {"WidenPairs", &Table::WidenPairs, 12, 12, 16},
    {"NarrowWordsToBgr24", &Table::NarrowWordsToBgr24, 10, 16, 24},
    {"NarrowWordsToBgr24", &Table::NarrowWordsToBgr24, 12, 16, 24},
    {"NarrowWordsToBgr24", &Table::NarrowWordsToBgr24, 16, 16, 24},
};

TEST_P(Levels, DepthPrimitivesMatchLevel0) {
    ForEachFrame([&](const Size& size, int seed, std::mt19937& rng) {
        for (const auto& p : kDepth) {
            // Packed rows need not end on a byte boundary, so the size is rounded up: 5 pixels at
            // 10 bits are 50 bits, or 7 bytes. The destination needs no rounding, since every
            // dstBits in the table is a multiple of 8.
            Plane src((size.width * p.srcBits + 7) / 8, size.height, Pad(rng), Upward(rng), rng);
            const std::vector<Plane> dst{Plane(size.width * p.dstBits / 8, size.height, Pad(rng), Upward(rng), rng)};
            const std::string what = Describe(p.name, size, seed) + " at " + std::to_string(p.bits) + " bits";
            ExpectLikeLevel0(what, dst, 0, [&](const Table& t, std::vector<Plane>& out) {
                return (t.*p.fn)(src.Row0(), src.Step(), out[0].Row0(), out[0].Step(), size.width, size.height, p.bits);
            });
        }
    });
}

struct AlphaPrimitive {
    const char* name;
    prim::PackedAlphaFn Table::*fn;
};

TEST_P(Levels, BgraDecodersMatchLevel0) {
    constexpr AlphaPrimitive kDecoders[] = {{"UyvyToBgra", &Table::UyvyToBgra}, {"Yuy2ToBgra", &Table::Yuy2ToBgra}};
    ForEachFrame([&](const Size& size, int seed, std::mt19937& rng) {
        for (const auto& p : kDecoders) {
            Plane src(size.width * 2, size.height, Pad(rng), Upward(rng), rng);
            const std::vector<Plane> dst{Plane(size.width * 4, size.height, Pad(rng), Upward(rng), rng)};
            // The alpha is random, so a decoder that ignores the argument and writes a constant
            // would show up. It is drawn before the runs, which all have to receive the same
            // value.
            const auto alpha = static_cast<uint8_t>(rng());
            ExpectLikeLevel0(Describe(p.name, size, seed), dst, 1, [&](const Table& t, std::vector<Plane>& out) {
                return (t.*p.fn)(src.Row0(), src.Step(), out[0].Row0(), out[0].Step(), size.width, size.height, alpha);
            });
        }
    });
}

// ---- Planar operands ----------------------------------------------------------------------

// A luma plane and two chroma planes of half width and height, each in its own block.
std::vector<Plane> Planes420(const Size& size, std::mt19937& rng, bool upward) {
    std::vector<Plane> planes;
    planes.emplace_back(size.width, size.height, static_cast<int32_t>(rng() % 24), upward, rng);
    for (int i = 0; i < 2; ++i) {
        // Halves are rounded down, so a 5x3 frame gets 2x1 chroma planes and a 1x1 frame gets 0x0,
        // which Plane raises to one byte. Every plane draws its own pad, so a primitive cannot get
        // by with deriving the chroma step from the luma step; only the direction is shared.
        planes.emplace_back(size.width / 2, size.height / 2, static_cast<int32_t>(rng() % 12), upward, rng);
    }
    return planes;
}

struct ToPackedPrimitive {
    const char* name;
    prim::PlanarToPackedFn Table::*fn;
    int32_t dstBytes;  // per 8 pixels
    int tolerance;
};

TEST_P(Levels, PlanarToPackedMatchesLevel0) {
    constexpr ToPackedPrimitive kPrimitives[] = {{"I420ToBgr", &Table::I420ToBgr, 24, 1},
                                                 {"PlanarToUyvy", &Table::PlanarToUyvy, 16, 0},
                                                 {"PlanarToYuy2", &Table::PlanarToYuy2, 16, 0},
                                                 {"PlanarToYvyu", &Table::PlanarToYvyu, 16, 0},
                                                 {"PlanarToY41p", &Table::PlanarToY41p, 12, 0}};
    ForEachFrame([&](const Size& size, int seed, std::mt19937& rng) {
        for (const auto& p : kPrimitives) {
            std::vector<Plane> src = Planes420(size, rng, Upward(rng));
            const uint8_t* planes[3] = {src[0].Row0(), src[1].Row0(), src[2].Row0()};
            const int32_t steps[3] = {src[0].Step(), src[1].Step(), src[2].Step()};
            const std::vector<Plane> dst{Plane(size.width * p.dstBytes / 8, size.height, Pad(rng), Upward(rng), rng)};
            ExpectLikeLevel0(Describe(p.name, size, seed), dst, p.tolerance,
                             [&](const Table& t, std::vector<Plane>& out) {
                                 return (t.*p.fn)(planes, steps, out[0].Row0(), out[0].Step(), size.width, size.height);
                             });
        }
        // I420ToBgra is called outside the table because its extra alpha argument gives it a
        // different function type.
        std::vector<Plane> src = Planes420(size, rng, Upward(rng));
        const uint8_t* planes[3] = {src[0].Row0(), src[1].Row0(), src[2].Row0()};
        const int32_t steps[3] = {src[0].Step(), src[1].Step(), src[2].Step()};
        const auto alpha = static_cast<uint8_t>(rng());
        ExpectLikeLevel0(
            Describe("I420ToBgra", size, seed), {Plane(size.width * 4, size.height, Pad(rng), Upward(rng), rng)}, 1,
            [&](const Table& t, std::vector<Plane>& out) {
                return t.I420ToBgra(planes, steps, out[0].Row0(), out[0].Step(), size.width, size.height, alpha);
            });
    });
}

struct ToPlanarPrimitive {
    const char* name;
    prim::PackedToPlanarFn Table::*fn;
    int32_t srcBytes;  // per 8 pixels
    int tolerance;
};

TEST_P(Levels, PackedToPlanarMatchesLevel0) {
    constexpr ToPlanarPrimitive kPrimitives[] = {
        {"BgrToI420", &Table::BgrToI420, 24, 1},       {"BgraToI420", &Table::BgraToI420, 32, 1},
        {"BgrToYv12", &Table::BgrToYv12, 24, 1},       {"BgraToYv12", &Table::BgraToYv12, 32, 1},
        {"UyvyToPlanar", &Table::UyvyToPlanar, 16, 0}, {"Yuy2ToPlanar", &Table::Yuy2ToPlanar, 16, 0},
        {"YvyuToPlanar", &Table::YvyuToPlanar, 16, 0}, {"Y41pToPlanar", &Table::Y41pToPlanar, 12, 0}};
    ForEachFrame([&](const Size& size, int seed, std::mt19937& rng) {
        for (const auto& p : kPrimitives) {
            Plane src(size.width * p.srcBytes / 8, size.height, Pad(rng), Upward(rng), rng);
            // The three output planes are separate blocks, and ExpectLikeLevel0 checks each of
            // them, so a failure names the plane: 0 is luma, 1 and 2 are the chroma planes in the
            // order the primitive receives them.
            ExpectLikeLevel0(Describe(p.name, size, seed), Planes420(size, rng, Upward(rng)), p.tolerance,
                             [&](const Table& t, std::vector<Plane>& out) {
                                 // The pointers are collected anew inside the call, because every
                                 // run writes to its own copy of the planes.
                                 uint8_t* const planes[3] = {out[0].Row0(), out[1].Row0(), out[2].Row0()};
                                 const int32_t steps[3] = {out[0].Step(), out[1].Step(), out[2].Step()};
                                 return (t.*p.fn)(src.Row0(), src.Step(), planes, steps, size.width, size.height);
                             });
        }
    });
}

// ---- Fill, interleave, in-place swap ------------------------------------------------------

TEST_P(Levels, FillAndInterleaveMatchLevel0) {
    ForEachFrame([&](const Size& size, int seed, std::mt19937& rng) {
        const auto value = static_cast<uint8_t>(rng());
        ExpectLikeLevel0(Describe("FillPlane", size, seed),
                         {Plane(size.width, size.height, Pad(rng), Upward(rng), rng)}, 0,
                         [&](const Table& t, std::vector<Plane>& out) {
                             return t.FillPlane(value, out[0].Row0(), out[0].Step(), size.width, size.height);
                         });

        // The planes share one step, as the primitive takes one.
        const int32_t pad = Pad(rng);
        const bool upward = Upward(rng);
        std::vector<Plane> grey;
        for (int i = 0; i < 4; ++i) {
            // The planes differ in content, so an interleave that takes a byte from the wrong
            // plane is caught; the case with one repeated plane could not show that.
            grey.emplace_back(size.width, size.height, pad, upward, rng);
        }
        // Four planes, and one plane passed four times as the chains do.
        const uint8_t* distinct[4] = {grey[0].Row0(), grey[1].Row0(), grey[2].Row0(), grey[3].Row0()};
        const uint8_t* same[4] = {grey[0].Row0(), grey[0].Row0(), grey[0].Row0(), grey[0].Row0()};
        for (const uint8_t* const* planes : {distinct, same}) {
            // Both arrays decay to pointers in the loop, so comparing addresses tells which of the
            // two is being run.
            const std::string kind = planes == same ? " one plane" : "";
            // The three-byte interleave receives the same array of four pointers as the four-byte
            // one; only the output row size differs.
            ExpectLikeLevel0(Describe("InterleaveGray3", size, seed) + kind,
                             {Plane(size.width * 3, size.height, Pad(rng), Upward(rng), rng)}, 0,
                             [&](const Table& t, std::vector<Plane>& out) {
                                 return t.InterleaveGray3(planes, grey[0].Step(), out[0].Row0(), out[0].Step(),
                                                          size.width, size.height);
                             });
            ExpectLikeLevel0(Describe("InterleaveGray4", size, seed) + kind,
                             {Plane(size.width * 4, size.height, Pad(rng), Upward(rng), rng)}, 0,
                             [&](const Table& t, std::vector<Plane>& out) {
                                 return t.InterleaveGray4(planes, grey[0].Step(), out[0].Row0(), out[0].Step(),
                                                          size.width, size.height);
                             });
        }
    });
}

TEST_P(Levels, SwapRedBlueMatchesLevel0InPlace) {
    const int32_t order[3] = {2, 1, 0};
    ForEachFrame([&](const Size& size, int seed, std::mt19937& rng) {
        Plane reference(size.width * 3, size.height, Pad(rng), false, rng);
        // The copy has to be taken before level 0 runs, since the swap overwrites its input.
        // ExpectLikeLevel0 does not suit this primitive: with source and destination the same, a
        // changed prefill would change the input as well.
        Plane level = reference;
        const int32_t expected =
            prim::kLevel0.SwapRedBlue(reference.Row0(), reference.Step(), size.width, size.height, order);
        EXPECT_EQ(prim::Active().SwapRedBlue(level.Row0(), level.Step(), size.width, size.height, order), expected);
        // The whole blocks are compared, padding included, with no tolerance.
        EXPECT_EQ(level.Bytes(), reference.Bytes()) << Describe("SwapRedBlue", size, seed);
    });
}

// ---- Large frames: the cache-bypassing paths ------------------------------------------------

// Above the streaming thresholds (memcpy's and memset's own for copy and fill; 512 KiB and the largest cache for
// interleave and demosaic), from several destination alignments, with and without row padding.
TEST_P(Levels, LargeFramesMatchLevel0) {
    // One byte above the larger of the two limits. If the cache size is reported below 512 KiB,
    // the fixed figure decides.
    const uint32_t streamingBytes = std::max<uint32_t>(cpu::LargestCacheSize(), 524288) + 1;
    const int32_t width = 1021;
    // The division rounds down and the added row makes up for it. When the cache is 1 MiB or
    // smaller, 1048577 / 1021 is 1027, so the frame has 1028 rows and 1049588 bytes. The width is
    // odd and no multiple of a vector block, so every row also has a tail to handle.
    const int32_t height = static_cast<int32_t>(std::max<uint32_t>(1048577, streamingBytes) / width + 1);
    std::mt19937 rng(7);
    for (int32_t offset = 0; offset < 4; ++offset) {
        // At offset 0, pad 0 makes the rows contiguous with a step of 1021, so their alignment
        // drifts from row to row, while pad 3 makes the step 1024 and keeps the alignment of the
        // first row throughout.
        for (int32_t pad : {0, 3}) {
            const std::string what = "offset " + std::to_string(offset) + " pad " + std::to_string(pad);
            Plane src(width, height, pad, false, rng);
            // The rows are widened by the offset because writing starts that many bytes in. With
            // offset 2 a row is 1023 bytes and the copy fills bytes 2 to 1022, so the last row
            // still ends inside the block, and the two leading bytes must stay untouched.
            ExpectLikeLevel0("CopyPlane " + what, {Plane(width + offset, height, pad, false, rng)}, 0,
                             [&](const Table& t, std::vector<Plane>& out) {
                                 return t.CopyPlane(src.Row0(), src.Step(), out[0].Row0() + offset, out[0].Step(),
                                                    width, height);
                             });
            ExpectLikeLevel0("FillPlane " + what, {Plane(width + offset, height, pad, false, rng)}, 0,
                             [&](const Table& t, std::vector<Plane>& out) {
                                 return t.FillPlane(0x3C, out[0].Row0() + offset, out[0].Step(), width, height);
                             });
            // Here the threshold is measured in output bytes, four per pixel. For 524289 bytes the
            // division gives 128, so 129 rows are used, 526836 bytes in all.
            const int32_t greyHeight = static_cast<int32_t>(streamingBytes / (4 * width) + 1);
            Plane grey(width, greyHeight, pad, false, rng);
            const uint8_t* planes[4] = {grey.Row0(), grey.Row0(), grey.Row0(), grey.Row0()};
            ExpectLikeLevel0("InterleaveGray4 " + what, {Plane(4 * width + offset, greyHeight, 4 * pad, false, rng)}, 0,
                             [&](const Table& t, std::vector<Plane>& out) {
                                 return t.InterleaveGray4(planes, grey.Step(), out[0].Row0() + offset, out[0].Step(),
                                                          width, greyHeight);
                             });
            // Written upward, as Convert hands the demosaic its RGB destinations.
            const int32_t bayerHeight = static_cast<int32_t>(streamingBytes / (3 * width) + 1);
            // Three output bytes per pixel need more rows for the same threshold: 524289 / 3063 is
            // 171, so 172 rows.
            Plane raw(width, bayerHeight, pad, false, rng);
            ExpectLikeLevel0("BayerToBgr24 " + what, {Plane(3 * width + offset, bayerHeight, pad, true, rng)}, 0,
                             [&](const Table& t, std::vector<Plane>& out) {
                                 // The last argument is the phase. Reusing the offset for it
                                 // covers all four phases without another loop, each at a
                                 // different destination alignment.
                                 return t.BayerToBgr24(raw.Row0(), raw.Step(), out[0].Row0() + offset, out[0].Step(),
                                                       width, bayerHeight, offset);
                             });
        }
    }
}

// Overlapping rows are copied byte by byte in increasing order, which repeats a pattern when the
// destination runs ahead of the source; a block copy would not.
TEST_P(Levels, OverlappingCopyMatchesLevel0) {
    std::mt19937 rng(11);
    // A shift of 1 spreads the first byte along the whole row, and a shift of 5 repeats the first
    // five. Shifts of 16 and 17 sit at and just past a 16-byte block, where single blocks no
    // longer overlap but the 100-byte rows still do.
    for (int32_t shift : {1, 5, 16, 17}) {
        // A copied row reaches at most byte 117 of a step of at least 141, so a row overlaps only
        // itself and never its neighbours.
        const int32_t width = 100, height = 3, step = 140;
        const std::vector<Plane> buffer{Plane(step + shift, height, 0, false, rng)};
        // Source and destination lie in the same buffer, so the altered prefill alters the source
        // too, and copied bytes may count as untouched in ExpectLikeLevel0. The check is still
        // exact, because with tolerance 0 both kinds of byte must match.
        ExpectLikeLevel0("overlap " + std::to_string(shift), buffer, 0, [&](const Table& t, std::vector<Plane>& out) {
            uint8_t* base = out[0].Row0();
            return t.CopyPlane(base, out[0].Step(), base + shift, out[0].Step(), width, height);
        });
    }
}

// ---- Decoders over every sample combination -----------------------------------------------

// Every (Y, U, V): one frame per U, whose row r has V = r and whose pixel x has Y = x.
TEST_P(Levels, DecodersStayWithinOneForEverySample) {
    constexpr int32_t kWidth = 256, kRows = 256;
    std::vector<uint8_t> packed(kWidth * 2 * kRows), luma(kWidth * 2 * kRows), cb(kWidth / 2 * kRows),
        cr(kWidth / 2 * kRows);
    // Sized for the largest output, four bytes per pixel over 512 rows. The smaller pictures use
    // only the front part, which is why compare takes a byte count.
    std::vector<uint8_t> expected(kWidth * 4 * kRows * 2), got(expected.size());
    for (int32_t x = 0; x < kWidth * 2 * kRows; ++x) {
        luma[x] = static_cast<uint8_t>(x % kWidth);
    }
    for (int32_t r = 0; r < kRows; ++r) {
        // Chroma row r is 128 bytes long and starts at 128 * r. The plane does not depend on U, so
        // it is filled once, outside the U loop.
        std::fill_n(cr.begin() + r * kWidth / 2, kWidth / 2, static_cast<uint8_t>(r));
    }
    const auto compare = [&](const char* name, int32_t u, size_t bytes) {
        for (size_t i = 0; i < bytes; ++i) {
            if (std::abs(int(got[i]) - int(expected[i])) > 1) {
                ADD_FAILURE() << name << " U " << u << " byte " << i << ": " << int(got[i]) << ", level 0 "
                              << int(expected[i]);
                return false;
            }
        }
        return true;
    };
    for (int32_t u = 0; u < 256; ++u) {
        bool ok = true;
        // UYVY and YUY2 pairs hold (Y = 2k, Y = 2k + 1) with this U and the row's V.
        for (const bool uyvy : {true, false}) {
            for (int32_t r = 0; r < kRows; ++r) {
                for (int32_t k = 0; k < kWidth / 2; ++k) {
                    // Four bytes hold two pixels, so the pair k = 2 of row 1 starts at (128 + 2) *
                    // 4 = 520, which is 8 bytes into the second 512-byte row.
                    uint8_t* p = &packed[(r * kWidth / 2 + k) * 4];
                    const uint8_t y0 = static_cast<uint8_t>(2 * k), y1 = static_cast<uint8_t>(2 * k + 1);
                    const uint8_t uu = static_cast<uint8_t>(u), vv = static_cast<uint8_t>(r);
                    if (uyvy) {
                        p[0] = uu, p[1] = y0, p[2] = vv, p[3] = y1;
                    } else {
                        p[0] = y0, p[1] = uu, p[2] = y1, p[3] = vv;
                    }
                }
            }
            const auto fn = uyvy ? &Table::UyvyToBgra : &Table::Yuy2ToBgra;
            (prim::kLevel0.*fn)(packed.data(), kWidth * 2, expected.data(), kWidth * 4, kWidth, kRows, 255);
            (prim::Active().*fn)(packed.data(), kWidth * 2, got.data(), kWidth * 4, kWidth, kRows, 255);
            // Once ok is false the comparison is skipped, so a single failure is reported for this
            // U and the test then stops.
            ok = ok && compare(uyvy ? "UyvyToBgra" : "Yuy2ToBgra", u, kWidth * 4 * kRows);
        }
        // 4:2:0: two luma rows per chroma row.
        std::fill(cb.begin(), cb.end(), static_cast<uint8_t>(u));
        const uint8_t* planes[3] = {luma.data(), cb.data(), cr.data()};
        const int32_t steps[3] = {kWidth, kWidth / 2, kWidth / 2};
        // The height is doubled because chroma row r serves luma rows 2r and 2r + 1. Every V
        // therefore meets every Y in both rows of a pair, which a decoder may handle separately.
        prim::kLevel0.I420ToBgr(planes, steps, expected.data(), kWidth * 3, kWidth, 2 * kRows);
        prim::Active().I420ToBgr(planes, steps, got.data(), kWidth * 3, kWidth, 2 * kRows);
        ok = ok && compare("I420ToBgr", u, kWidth * 3 * 2 * kRows);
        prim::kLevel0.I420ToBgra(planes, steps, expected.data(), kWidth * 4, kWidth, 2 * kRows, 255);
        prim::Active().I420ToBgra(planes, steps, got.data(), kWidth * 4, kWidth, 2 * kRows, 255);
        ok = ok && compare("I420ToBgra", u, kWidth * 4 * 2 * kRows);
        if (!ok) {
            return;
        }
    }
}

// Every (B, G, R): one frame per B, whose row r has G = r and whose pixel x has R = x. Grey and
// YUY2 luma depend on the pixel alone; YUY2 chroma on the pair, which holds (x, x + 1).
TEST_P(Levels, EncodersStayWithinOneForEveryColour) {
    constexpr int32_t kSide = 256;
    std::vector<uint8_t> bgr(kSide * 3 * kSide), expected(kSide * 2 * kSide), got(expected.size());
    for (int32_t b = 0; b < 256; ++b) {
        for (int32_t g = 0; g < kSide; ++g) {
            for (int32_t r = 0; r < kSide; ++r) {
                // The row is chosen by green and the pixel by red, so 256 frames of 256 x 256
                // pixels go through every 24-bit colour once.
                uint8_t* p = &bgr[(g * kSide + r) * 3];
                p[0] = static_cast<uint8_t>(b), p[1] = static_cast<uint8_t>(g), p[2] = static_cast<uint8_t>(r);
            }
        }
        // Both entries have the same member pointer type, so they fit one list. dstBytes is the
        // output size of a pixel and sets both the row step and the number of bytes compared.
        for (const auto& [name, fn, dstBytes] :
             {std::tuple{"BgrToGray", &Table::BgrToGray, 1}, std::tuple{"BgrToYuy2", &Table::BgrToYuy2, 2}}) {
            (prim::kLevel0.*fn)(bgr.data(), kSide * 3, expected.data(), kSide * dstBytes, kSide, kSide);
            (prim::Active().*fn)(bgr.data(), kSide * 3, got.data(), kSide * dstBytes, kSide, kSide);
            // Only the bytes of this format are checked: the grey picture fills half of the
            // buffers, and the rest may still hold YUY2 output from the previous blue value.
            for (size_t i = 0; i < size_t(kSide * dstBytes * kSide); ++i) {
                if (std::abs(int(got[i]) - int(expected[i])) > 1) {
                    FAIL() << name << " B " << b << " byte " << i << ": " << int(got[i]) << ", level 0 "
                           << int(expected[i]);
                }
            }
        }
    }
}

// 4:2:0 chroma of 2 x 2 blocks whose rows differ by one in some channels, where rounded row
// averages are off the most: every (B, R) with G in steps of 5, each block's columns alike, for
// the channel sets that raise and lower Cb and Cr the most.
TEST_P(Levels, PlanarEncodersStayWithinOneWhereRowsDiffer) {
    // Each 2 x 2 block holds one colour pair: 256 red values across, and 52 green values down,
    // from 0 to 51 * 5 = 255.
    constexpr int32_t kWidth = 2 * 256, kHeight = 2 * 52;
    // The entries are in B, G, R order. They are applied with XOR, so a 1 raises an even value and
    // lowers an odd one, and the result never leaves the range of a byte.
    constexpr std::array<std::array<uint8_t, 3>, 4> kFlips = {{{1, 0, 0}, {0, 1, 1}, {0, 0, 1}, {1, 1, 0}}};
    constexpr int32_t kLumaBytes = kWidth * kHeight, kChromaBytes = kLumaBytes / 4;
    std::vector<uint8_t> bgra(kWidth * 4 * kHeight), expected(kLumaBytes * 3 / 2), got(expected.size());
    // The three planes lie one after another in a single vector: 53248 bytes of luma, then 13312
    // for each chroma plane. One loop over the vector thus compares all of them.
    const auto planes = [&](std::vector<uint8_t>& out) {
        return std::array<uint8_t*, 3>{out.data(), out.data() + kLumaBytes, out.data() + kLumaBytes + kChromaBytes};
    };
    const int32_t steps[3] = {kWidth, kWidth / 2, kWidth / 2};
    for (const auto& flip : kFlips) {
        for (int32_t b = 0; b < 256; ++b) {
            for (int32_t y = 0; y < kHeight; ++y) {
                for (int32_t x = 0; x < kWidth; ++x) {
                    uint8_t* p = &bgra[(y * kWidth + x) * 4];
                    const uint8_t top[3] = {static_cast<uint8_t>(b), static_cast<uint8_t>(y / 2 * 5),
                                            static_cast<uint8_t>(x / 2)};
                    for (int c = 0; c < 3; ++c) {
                        // For b = 6, x = 9, y = 11 and flip {0, 1, 1}, the block colour is B 6, G
                        // 5 * 5 = 25, R 4. Row 11 is the lower row of its block, so it gets B 6, G
                        // 24, R 5.
                        p[c] = y % 2 ? top[c] ^ flip[c] : top[c];
                    }
                    p[3] = 255;
                }
            }
            // The array returned by planes is a temporary that lives until the end of this
            // statement, long enough for the call. Its data pointer must not be stored for later
            // use.
            prim::kLevel0.BgraToI420(bgra.data(), kWidth * 4, planes(expected).data(), steps, kWidth, kHeight);
            prim::Active().BgraToI420(bgra.data(), kWidth * 4, planes(got).data(), steps, kWidth, kHeight);
            for (size_t i = 0; i < expected.size(); ++i) {
                if (std::abs(int(got[i]) - int(expected[i])) > 1) {
                    FAIL() << "BgraToI420 B " << b << " flips " << int(flip[0]) << int(flip[1]) << int(flip[2])
                           << " byte " << i << ": " << int(got[i]) << ", level 0 " << int(expected[i]);
                }
            }
        }
    }
}

// ---- Demosaic -----------------------------------------------------------------------------

TEST_P(Levels, DemosaicIsIdenticalToScalar) {
    ForEachFrame([&](const Size& size, int seed, std::mt19937& rng) {
        for (int32_t phase = 0; phase < 4; ++phase) {
            // The raw frame is always read downward, with its own random content for each phase,
            // while the destination may run either way.
            Plane src(size.width, size.height, Pad(rng), false, rng);
            ExpectLikeLevel0(Describe("BayerToBgr24", size, seed) + " phase " + std::to_string(phase),
                             {Plane(size.width * 3, size.height, Pad(rng), Upward(rng), rng)}, 0,
                             [&](const Table& t, std::vector<Plane>& out) {
                                 return t.BayerToBgr24(src.Row0(), src.Step(), out[0].Row0(), out[0].Step(), size.width,
                                                       size.height, phase);
                             });
        }
    });
}

// Level 0 is left out because it is the reference. A level the processor does not reach is
// reported as skipped, not as passed.
INSTANTIATE_TEST_SUITE_P(VectorLevels, Levels, ::testing::Values(1, 2, 3, 4),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return "Level" + std::to_string(info.param);
                         });

}  // namespace

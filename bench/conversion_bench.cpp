// Every conversion chain at 1920 x 1200 through CFormatConverter::Convert at each dispatch level,
// next to memcpy of the same number of bytes, libyuv (as it is, and limited to SSE4.1) and
// OpenCV's cvtColor (one thread) where they have the same conversion. Each runs warm (the same
// frame every time, so it stays in cache) and cold (rotating over frames spread across several
// times the last-level cache). Bayer to RGB24 also runs at 1920 x 1200 and 4096 x 3000 by one
// thread and by the frame path's group of threads. After Google Benchmark's own report the program
// prints a table of megapixels per second and the ratios to the peers, and one of frames per second
// of the split frames.
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <libyuv/cpu_id.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "conversion/cpuinfo.h"
#include "conversion/formatconverter.h"
#include "conversion/primitives.h"

namespace {

using enum FormatIndex;

// Both dimensions are even, so the I420 code below can use w / 2 as its chroma stride and place
// the planes by plain division. A different size must stay even, and the summary's megapixel
// figures follow it by themselves.
constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1200;
constexpr double kMegapixels = kWidth * kHeight / 1e6;

// "a>b", built by appending: GCC 12 warns falsely about operator+ on strings at -O3.
std::string Pair(const std::string& from, const std::string& to) {
    std::string name = from;
    name.append(">").append(to);
    return name;
}

std::string LevelName(int32_t level) {
    return std::string("L").append(std::to_string(level));
}

enum class Mode { kWarm, kCold };
const char* ModeName(Mode mode) {
    return mode == Mode::kWarm ? "warm" : "cold";
}

// ---- Frame memory -----------------------------------------------------------------------------

// The largest cache as the library's own probe finds it (the processor's leaves, or the OS).
size_t LastLevelCacheBytes() {
    const size_t probed = cpu::LargestCacheSize();
    // A probe result of 0 means no cache size was found; 32 MiB then stands in, which makes the
    // cold rotation 128 MiB.
    return probed ? probed : size_t{32} << 20;
}

// Page-aligned frames carved from one block of pseudo-random bytes.
class Arena {
public:
    // aligned_alloc wants a size that is a multiple of the alignment, so callers pass whole
    // multiples of 4096. Filling every byte also touches every page, so the first-use page faults
    // happen here and not inside a timed loop.
    explicit Arena(size_t bytes) : m_bytes(bytes), m_data(static_cast<uint8_t*>(std::aligned_alloc(4096, bytes))) {
        uint32_t state = 0x9E3779B9u;
        for (size_t i = 0; i < bytes; ++i) {
            state = state * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of a generator modulo 2^32 repeat after
            // very short periods.
            m_data.get()[i] = static_cast<uint8_t>(state >> 24);
        }
    }
    // The pointer is writable even from a const Arena, since constness does not pass through
    // unique_ptr. RunSplit relies on this for its const destination arena.
    uint8_t* Data() const { return m_data.get(); }
    size_t Bytes() const { return m_bytes; }

private:
    struct Free {
        // Memory from aligned_alloc has to go back through free; unique_ptr's default delete would
        // be undefined behaviour.
        void operator()(uint8_t* p) const { std::free(p); }
    };
    size_t m_bytes;
    std::unique_ptr<uint8_t, Free> m_data;
};

size_t RotationBytes() {
    return 4 * LastLevelCacheBytes();
}

// Built on the first call and kept until exit. The 16 MiB on top of the rotation matter when the
// cache is small: Frames uses at least two frames when cold, and two RGB32 frames of 9,216,000
// bytes need 18,432,000 bytes, more than a small rotation holds. A larger frame size needs this
// margin checked again, here and in Destinations.
Arena& Sources() {
    static Arena arena(RotationBytes() + (size_t{16} << 20));
    return arena;
}
Arena& Destinations() {
    static Arena arena(RotationBytes() + (size_t{16} << 20));
    return arena;
}

// The source and destination frame of each iteration: always the first ones when warm, the next
// of several spread over the arenas when cold.
class Frames {
public:
    // Source and destination share one frame count, so the larger step decides it and both
    // rotations stay inside their arenas. For example, 2,304,000 bytes in and 6,912,000 out round
    // up to steps of 2,306,048 and 6,914,048; with a 128 MiB rotation that gives 134,217,728 /
    // 6,914,048 = 19 frames. Warm keeps a count of 1, and i % 1 is always 0.
    Frames(size_t srcBytes, size_t dstBytes, Mode mode)
        : m_srcStep(RoundUp(srcBytes)), m_dstStep(RoundUp(dstBytes)), m_count(1) {
        if (mode == Mode::kCold) {
            m_count = std::max<size_t>(2, RotationBytes() / std::max(m_srcStep, m_dstStep));
        }
    }
    const uint8_t* Source(size_t i) const { return Sources().Data() + (i % m_count) * m_srcStep; }
    uint8_t* Destination(size_t i) const { return Destinations().Data() + (i % m_count) * m_dstStep; }

private:
    // Rounds up to whole 4096-byte pages, so each frame starts page-aligned like the arena itself:
    // 6,912,000 becomes 6,914,048, while 9,216,000 is already 2250 pages and stays.
    static size_t RoundUp(size_t bytes) { return (bytes + 4095) & ~size_t{4095}; }
    size_t m_srcStep, m_dstStep, m_count;
};

// ---- What is measured -----------------------------------------------------------------------

// The group rows, in table order.
constexpr FormatIndex kGroups[] = {kUyvy,  kYuy2, kYvyu, kYv12, kI420, kY41p, kRgb32,
                                   kRgb24, kY800, kRgb8, kBybg, kBygb, kByrg, kBygr};

bool IsRgb(FormatIndex g) {
    return g == kRgb32 || g == kRgb24;
}
bool IsYuv(FormatIndex g) {
    return g == kUyvy || g == kYuy2 || g == kYvyu || g == kYv12 || g == kI420 || g == kY41p;
}
// This is a range test on the enumerators, so it depends on their order in FormatIndex: a value
// inserted between kBybg and kBygr would count as Bayer too.
bool IsBayer(FormatIndex g) {
    return g >= kBybg && g <= kBygr;
}
bool IsGrey(FormatIndex g) {
    return g == kY800 || g == kRgb8;
}

// The text becomes half of a chain's name, and the peer tables below look chains up by literals
// such as "UYVY>RGB32". If a format's name changes and the literals do not, the peer is not found
// and its columns show "-", without any error.
std::string Name(FormatIndex index) {
    char name[16] = {};
    CFormatConverter().GetFormatName(index, name, sizeof name);
    return name;
}

// One row of the table. The benchmark lambdas keep copies of it, and colour and flipped steer more
// than the printout: colour picks the goal in GoalOf, flipped makes RunPeer pass a negative
// height.
struct Chain {
    FormatIndex src, dst;
    std::string name;
    bool colour;   // arithmetic on the samples, not only moving them
    bool flipped;  // Convert turns the rows over (between top-down and bottom-up layouts)
    int32_t srcStride, dstStride;
    size_t srcBytes, dstBytes;
    size_t yardstickBytes = 0;  // what memcpy moves beside it
};

Chain MakeChain(const CFormatConverter& converter, FormatIndex src, FormatIndex dst, bool colour) {
    // The two zeros hold the place of the byte counts, which can only be worked out once the
    // strides in the same object are known.
    Chain c{src,
            dst,
            Pair(Name(src), Name(dst)),
            colour,
            RowsRunTopDown(Descriptor(src), kHeight) != RowsRunTopDown(Descriptor(dst), kHeight),
            static_cast<int32_t>(converter.GetStride(src, kWidth)),
            static_cast<int32_t>(converter.GetStride(dst, kWidth)),
            0,
            0};
    c.srcBytes = static_cast<size_t>(c.srcStride) * kHeight;
    c.dstBytes = static_cast<size_t>(c.dstStride) * kHeight;
    // As many bytes as the chain reads and writes, for a chain that widens as for one that narrows.
    c.yardstickBytes = (c.srcBytes + c.dstBytes) / 2;
    return c;
}

// The deeper and R-first camera layouts into their direct targets (the further targets add the
// 8-bit chains above), one Bayer pattern per depth and packing.
std::vector<Chain> DeepChains() {
    // These pairs are listed by hand and, unlike those in AllChains, not tested with CanConvert. A
    // pair the converter refuses shows up as a "Convert failed" benchmark. Reducing the depth or
    // unpacking counts as moving bytes here; only the pairs that end in RGB24 from a mosaic are
    // marked as colour.
    CFormatConverter converter;
    const struct {
        FormatIndex src, dst;
        bool colour;
    } pairs[] = {
        {kY16, kY800, false},          {kY10, kY800, false},          {kY12, kY800, false},
        {kY10p, kY800, false},         {kY12p, kY800, false},         {kY10g, kY800, false},
        {kY12g, kY800, false},         {kY10, kY16, false},           {kY12, kY16, false},
        {kY10p, kY16, false},          {kY12p, kY16, false},          {kY10g, kY16, false},
        {kY12g, kY16, false},          {kY12, kRgb24, false},         {kY12p, kI420, false},
        {kRg10, kByrg, false},         {kRg12, kByrg, false},         {kRg16, kByrg, false},
        {kRg10p, kByrg, false},        {kRg12p, kByrg, false},        {kRg12, kRgb24, true},
        {kRg12p, kRgb24, true},        {kRgb8Packed, kRgb24, false},  {kRgb8Packed, kRgb32, false},
        {kRgba8Packed, kRgb32, false}, {kRgba8Packed, kRgb24, false},
    };
    std::vector<Chain> chains;
    for (const auto& pair : pairs) {
        chains.push_back(MakeChain(converter, pair.src, pair.dst, pair.colour));
    }
    return chains;
}

std::vector<Chain> AllChains() {
    CFormatConverter converter;
    std::vector<Chain> chains;
    // Tries all 14 x 14 = 196 pairs, a format with itself included, and keeps those the converter
    // accepts. The order of kGroups is therefore the order of the table's rows.
    for (FormatIndex src : kGroups) {
        for (FormatIndex dst : kGroups) {
            if (!converter.CanConvert(src, dst)) {
                continue;
            }
            // The last argument is the colour flag. A Bayer source counts as colour for every
            // target but itself; otherwise only YUV to RGB, and RGB to YUV or grey, do. UYVY to
            // Y800 or Y800 to RGB32 thus count as moving bytes and are held against memcpy.
            chains.push_back(MakeChain(
                converter, src, dst,
                IsBayer(src) ? src != dst : (IsYuv(src) && IsRgb(dst)) || (IsRgb(src) && (IsYuv(dst) || IsGrey(dst)))));
        }
    }
    const std::vector<Chain> deep = DeepChains();
    chains.insert(chains.end(), deep.begin(), deep.end());
    return chains;
}

// One conversion of a frame from src to dst, as a peer library does it; a negative height asks
// for the rows turned over.
using PeerCall = std::function<void(const uint8_t* src, uint8_t* dst, int height)>;

struct Plane3 {
    uint8_t *y, *u, *v;
};
// The planes lie one after another without padding: Y from 0, the second from 2,304,000 and the
// third from 2,880,000, ending at 3,456,000. The names u and v follow the I420 order; for YV12 the
// callers swap them. The cast is there because the same function splits frames that are read and
// frames that are written.
Plane3 I420Planes(const uint8_t* frame) {
    auto* y = const_cast<uint8_t*>(frame);
    return {y, y + kWidth * kHeight, y + kWidth * kHeight * 5 / 4};
}

// libyuv's forms of the chains it has; YV12 passes its planes swapped. A negative height
// turns the frame over as Convert does between top-down and bottom-up layouts.
std::map<std::string, PeerCall> LibyuvCalls() {
    using namespace libyuv;
    const int w = kWidth;
    std::map<std::string, PeerCall> calls;
    // Makes a PeerCall for rows of the given length. Stride and row width are the same number, so
    // this fits only frames without padding between rows.
    const auto copy = [=](int rowBytes) {
        return [=](const uint8_t* s, uint8_t* d, int ht) { CopyPlane(s, rowBytes, d, rowBytes, rowBytes, ht); };
    };
    for (const char* name : {"UYVY>UYVY", "YUY2>YUY2", "YVYU>YVYU"}) {
        calls[name] = copy(2 * w);
    }
    calls["RGB32>RGB32"] = copy(4 * w);
    calls["RGB24>RGB24"] = copy(3 * w);
    // The planar sources can be listed here because their Y plane comes first in the frame:
    // copying w bytes for each row takes exactly that plane and never reaches the chroma.
    for (const char* name : {"Y800>Y800", "RGB8>RGB8", "Y800>RGB8", "RGB8>Y800", "BYBG>BYBG", "BYGB>BYGB", "BYRG>BYRG",
                             "BYGR>BYGR", "YV12>Y800", "YV12>RGB8", "I420>Y800", "I420>RGB8"}) {
        calls[name] = copy(w);
    }
    // Splits the source frame into planes and hands them on in U, V order, swapped when the frame
    // stores V first. The destination stays a plain pointer, so a converter with a planar target
    // splits it itself. toI420 does the same for the destination frame.
    const auto fromI420 = [=](bool swapped, auto convert) {
        return [=](const uint8_t* s, uint8_t* d, int ht) {
            const Plane3 p = I420Planes(s);
            convert(p.y, swapped ? p.v : p.u, swapped ? p.u : p.v, d, ht);
        };
    };
    const auto toI420 = [=](bool swapped, auto convert) {
        return [=](const uint8_t* s, uint8_t* d, int ht) {
            const Plane3 p = I420Planes(d);
            convert(s, p.y, swapped ? p.v : p.u, swapped ? p.u : p.v, ht);
        };
    };
    for (const bool yv12 : {false, true}) {
        const std::string planar = yv12 ? "YV12" : "I420";
        // Same layout on both sides, so nothing is swapped: whichever chroma plane comes second
        // goes to second place, for YV12 as for I420.
        calls[Pair(planar, planar)] = fromI420(false, [=](uint8_t* y, uint8_t* u, uint8_t* v, uint8_t* d, int ht) {
            const Plane3 o = I420Planes(d);
            I420Copy(y, w, u, w / 2, v, w / 2, o.y, w, o.u, w / 2, o.v, w / 2, w, ht);
        });
        // Going between I420 and YV12 exchanges the second and third planes in either direction,
        // which is why the flag is a fixed true and not yv12.
        calls[Pair(planar, yv12 ? "I420" : "YV12")] =
            fromI420(true, [=](uint8_t* y, uint8_t* u, uint8_t* v, uint8_t* d, int ht) {
                const Plane3 o = I420Planes(d);
                I420Copy(y, w, u, w / 2, v, w / 2, o.y, w, o.u, w / 2, o.v, w / 2, w, ht);
            });
        calls[Pair(planar, "UYVY")] = fromI420(yv12, [=](uint8_t* y, uint8_t* u, uint8_t* v, uint8_t* d, int ht) {
            I420ToUYVY(y, w, u, w / 2, v, w / 2, d, 2 * w, w, ht);
        });
        calls[Pair(planar, "YUY2")] = fromI420(yv12, [=](uint8_t* y, uint8_t* u, uint8_t* v, uint8_t* d, int ht) {
            I420ToYUY2(y, w, u, w / 2, v, w / 2, d, 2 * w, w, ht);
        });
        // libyuv names this format from the high byte of a little-endian word, so its ARGB lies in
        // memory as B, G, R, A, and its RGB24 as B, G, R.
        calls[Pair(planar, "RGB32")] = fromI420(yv12, [=](uint8_t* y, uint8_t* u, uint8_t* v, uint8_t* d, int ht) {
            I420ToARGB(y, w, u, w / 2, v, w / 2, d, 4 * w, w, ht);
        });
        calls[Pair(planar, "RGB24")] = fromI420(yv12, [=](uint8_t* y, uint8_t* u, uint8_t* v, uint8_t* d, int ht) {
            I420ToRGB24(y, w, u, w / 2, v, w / 2, d, 3 * w, w, ht);
        });
        calls[Pair("UYVY", planar)] = toI420(yv12, [=](const uint8_t* s, uint8_t* y, uint8_t* u, uint8_t* v, int ht) {
            UYVYToI420(s, 2 * w, y, w, u, w / 2, v, w / 2, w, ht);
        });
        calls[Pair("YUY2", planar)] = toI420(yv12, [=](const uint8_t* s, uint8_t* y, uint8_t* u, uint8_t* v, int ht) {
            YUY2ToI420(s, 2 * w, y, w, u, w / 2, v, w / 2, w, ht);
        });
        calls[Pair("RGB32", planar)] = toI420(yv12, [=](const uint8_t* s, uint8_t* y, uint8_t* u, uint8_t* v, int ht) {
            ARGBToI420(s, 4 * w, y, w, u, w / 2, v, w / 2, w, ht);
        });
        calls[Pair("RGB24", planar)] = toI420(yv12, [=](const uint8_t* s, uint8_t* y, uint8_t* u, uint8_t* v, int ht) {
            RGB24ToI420(s, 3 * w, y, w, u, w / 2, v, w / 2, w, ht);
        });
        for (const char* grey : {"Y800", "RGB8"}) {
            // The grey bytes become the Y plane as they are, and libyuv fills both chroma planes
            // with the neutral value 128.
            calls[Pair(grey, planar)] = toI420(yv12, [=](const uint8_t* s, uint8_t* y, uint8_t* u, uint8_t* v, int ht) {
                I400ToI420(s, w, y, w, u, w / 2, v, w / 2, w, ht);
            });
        }
    }
    calls["UYVY>RGB32"] = [=](const uint8_t* s, uint8_t* d, int ht) { UYVYToARGB(s, 2 * w, d, 4 * w, w, ht); };
    calls["YUY2>RGB32"] = [=](const uint8_t* s, uint8_t* d, int ht) { YUY2ToARGB(s, 2 * w, d, 4 * w, w, ht); };
    calls["UYVY>Y800"] = [=](const uint8_t* s, uint8_t* d, int ht) { UYVYToY(s, 2 * w, d, w, w, ht); };
    calls["YUY2>Y800"] = [=](const uint8_t* s, uint8_t* d, int ht) { YUY2ToY(s, 2 * w, d, w, w, ht); };
    calls["RGB32>YUY2"] = [=](const uint8_t* s, uint8_t* d, int ht) { ARGBToYUY2(s, 4 * w, d, 2 * w, w, ht); };
    calls["RGB32>UYVY"] = [=](const uint8_t* s, uint8_t* d, int ht) { ARGBToUYVY(s, 4 * w, d, 2 * w, w, ht); };
    calls["RGB32>RGB24"] = [=](const uint8_t* s, uint8_t* d, int ht) { ARGBToRGB24(s, 4 * w, d, 3 * w, w, ht); };
    calls["RGB24>RGB32"] = [=](const uint8_t* s, uint8_t* d, int ht) { RGB24ToARGB(s, 3 * w, d, 4 * w, w, ht); };
    // The J400 forms use full-range luma, 0 to 255, unlike the I400 form above, which stands for
    // video-range luma. Swapping one for the other would change the arithmetic being compared.
    calls["RGB32>Y800"] = [=](const uint8_t* s, uint8_t* d, int ht) { ARGBToJ400(s, 4 * w, d, w, w, ht); };
    calls["RGB24>Y800"] = [=](const uint8_t* s, uint8_t* d, int ht) { RGB24ToJ400(s, 3 * w, d, w, w, ht); };
    calls["Y800>RGB32"] = [=](const uint8_t* s, uint8_t* d, int ht) { J400ToARGB(s, w, d, 4 * w, w, ht); };
    // The aliases copy entries made above, so they have to come after them. operator[] on a
    // missing name would insert an empty function, which Register would find and which would throw
    // when called.
    calls["RGB8>RGB32"] = calls["Y800>RGB32"];
    calls["UYVY>RGB8"] = calls["UYVY>Y800"];
    calls["YUY2>RGB8"] = calls["YUY2>Y800"];
    calls["RGB32>RGB8"] = calls["RGB32>Y800"];
    calls["RGB24>RGB8"] = calls["RGB24>Y800"];
    return calls;
}

// OpenCV's forms of Bayer to BGR (bilinear, its default) and BGR to grey. Its matrices cannot
// walk rows upward, so these never turn the frame over.
std::map<std::string, PeerCall> OpenCvCalls() {
    // The matrices only wrap the given frames. Because the destination already has the size and
    // type cvtColor is about to produce, it writes straight into d; with a wrong dstType it would
    // allocate a matrix of its own, and the time would include that. The height is ignored, as
    // this peer does not turn frames over.
    const auto convert = [](int srcType, int dstType, int code) -> PeerCall {
        return [=](const uint8_t* s, uint8_t* d, int) {
            const cv::Mat from(kHeight, kWidth, srcType, const_cast<uint8_t*>(s));
            cv::Mat to(kHeight, kWidth, dstType, d);
            cv::cvtColor(from, to, code);
        };
    };
    std::map<std::string, PeerCall> calls;
    // OpenCV names its Bayer codes after the second and third pixels of the second row, not after
    // the first two pixels of the frame. That is why the letters do not match those of the chain
    // names, as with BYBG and BayerRG.
    calls["BYBG>RGB24"] = convert(CV_8UC1, CV_8UC3, cv::COLOR_BayerRG2BGR);
    calls["BYGB>RGB24"] = convert(CV_8UC1, CV_8UC3, cv::COLOR_BayerGR2BGR);
    calls["BYRG>RGB24"] = convert(CV_8UC1, CV_8UC3, cv::COLOR_BayerBG2BGR);
    calls["BYGR>RGB24"] = convert(CV_8UC1, CV_8UC3, cv::COLOR_BayerGB2BGR);
    calls["RGB24>Y800"] = convert(CV_8UC3, CV_8UC1, cv::COLOR_BGR2GRAY);
    calls["RGB32>Y800"] = convert(CV_8UC4, CV_8UC1, cv::COLOR_BGRA2GRAY);
    calls["RGB24>RGB8"] = calls["RGB24>Y800"];
    calls["RGB32>RGB8"] = calls["RGB32>Y800"];
    return calls;
}

// A mask with all bits set leaves every feature libyuv has detected switched on. The other one
// lists what may remain, so AVX2 and anything newer drops out.
constexpr int kLibyuvFull = -1;
constexpr int kLibyuvSse41 =
    libyuv::kCpuInitialized | libyuv::kCpuHasX86 | libyuv::kCpuHasSSE2 | libyuv::kCpuHasSSSE3 | libyuv::kCpuHasSSE41;

// ---- Benchmarks -----------------------------------------------------------------------------

void RunChain(benchmark::State& state, const Chain& chain, int32_t level, Mode mode) {
    CFormatConverter converter;
    // Has to stay alive for the whole loop, as it sets the level that Convert runs at. The
    // converter and the frames are also set up before the loop, where the clock is not yet
    // running.
    const prim::ScopedDispatchLevel atLevel(level);
    const Frames frames(chain.srcBytes, chain.dstBytes, mode);
    size_t i = 0;
    for (auto _ : state) {
        const HRESULT hr = converter.Convert(
            frames.Source(i), static_cast<int32_t>(chain.srcBytes), kWidth, kHeight, chain.srcStride, chain.src,
            frames.Destination(i), static_cast<int32_t>(chain.dstBytes), kWidth, kHeight, chain.dstStride, chain.dst);
        // Stricter than FAILED: a success code other than S_OK also ends the run. The collector
        // leaves out runs with an error, so a failure at the top level drops the chain's whole row
        // from the table.
        if (hr != S_OK) {
            state.SkipWithError("Convert failed");
            break;
        }
        // Makes the compiler treat the written frame as read, so that it cannot drop the stores as
        // unused.
        benchmark::ClobberMemory();
        ++i;
    }
}

// The byte counts are passed beside the chain because memcpy uses the yardstick for both sides and
// not the chain's own sizes. Those counts also set the step and number of the frames it rotates
// over.
void RunPeer(benchmark::State& state, const PeerCall& call, const Chain& chain, size_t srcBytes, size_t dstBytes,
             Mode mode, int libyuvMask) {
    // The mask is global to libyuv, so it is set before the loop and put back after it; otherwise
    // an SSE4.1 run would slow down whatever libyuv benchmark follows.
    libyuv::MaskCpuFlags(libyuvMask);
    const Frames frames(srcBytes, dstBytes, mode);
    const int height = chain.flipped ? -kHeight : kHeight;
    size_t i = 0;
    for (auto _ : state) {
        call(frames.Source(i), frames.Destination(i), height);
        benchmark::ClobberMemory();
        ++i;
    }
    libyuv::MaskCpuFlags(kLibyuvFull);
}

// Bayer to RGB24 by one thread and by the frame path's group, rotating over three frames as the
// pin does over its buffers, so that every frame comes from memory.
struct SplitSize {
    int32_t width, height;
};
constexpr SplitSize kSplitSizes[] = {{1920, 1200}, {4096, 3000}};
constexpr int kSplitFrames = 3;

std::string SizeName(SplitSize size) {
    return std::to_string(size.width).append("x").append(std::to_string(size.height));
}

void RunSplit(benchmark::State& state, SplitSize size, ConversionThreads threads) {
    const int32_t srcStride = size.width;
    // Rounds the row up to a multiple of 4 bytes. Both present widths are multiples already: 1920
    // gives 5760 and 4096 gives 12288.
    const int32_t dstStride = (3 * size.width + 3) & ~3;
    const size_t srcBytes = static_cast<size_t>(srcStride) * size.height;
    const size_t dstBytes = static_cast<size_t>(dstStride) * size.height;
    // Shared by all split benchmarks and sized for the largest entry of kSplitSizes: three frames
    // of 4096 x 3000 take 36,864,000 bytes here and 110,592,000 in the destination. A larger entry
    // needs both arenas enlarged. They are filled on the first call, before its timed loop starts.
    static const Arena sources(kSplitFrames * size_t{4096} * 3000);
    static const Arena destinations(kSplitFrames * size_t{3 * 4096} * 3000);
    CFormatConverter converter(threads);
    size_t i = 0;
    for (auto _ : state) {
        const size_t frame = i++ % kSplitFrames;
        const HRESULT hr =
            converter.Convert(sources.Data() + frame * srcBytes, static_cast<int32_t>(srcBytes), size.width,
                              size.height, srcStride, kByrg, destinations.Data() + frame * dstBytes,
                              static_cast<int32_t>(dstBytes), size.width, size.height, dstStride, kRgb24);
        if (hr != S_OK) {
            state.SkipWithError("Convert failed");
            break;
        }
        benchmark::ClobberMemory();
    }
}

std::string ThreadsName(int32_t count) {
    return std::to_string(count).append(count == 1 ? " thread" : " threads");
}

// Names: kind/chain/variant/mode.
std::string Key(const std::string& kind, const std::string& chain, const std::string& variant, Mode mode) {
    std::string key = kind;
    key.append("/").append(chain).append("/").append(variant).append("/").append(ModeName(mode));
    return key;
}

void Register(const std::vector<Chain>& chains) {
    // Only levels this processor supports are registered, and PrintSummary works out the same top
    // level for its columns.
    const int32_t topLevel = cpu::DispatchLevelFor(cpu::FeatureMask());
    const auto libyuv = LibyuvCalls();
    const auto opencv = OpenCvCalls();
    for (const Mode mode : {Mode::kWarm, Mode::kCold}) {
        for (const Chain& chain : chains) {
            for (int32_t level = 0; level <= topLevel; ++level) {
                // The lambdas run long after Register has returned, so they capture by value. With
                // [=] the chain is copied even though the loop variable is a reference, and the
                // peer calls further down are copied out of maps that are local here.
                benchmark::RegisterBenchmark(Key("chain", chain.name, LevelName(level), mode).c_str(),
                                             [=](benchmark::State& s) { RunChain(s, chain, level, mode); });
            }
            // memcpy of n bytes reads n and writes n, hence half the chain's total. For 2,304,000
            // bytes in and 6,912,000 out that is 4,608,000, which moves the same 9,216,000 bytes
            // altogether.
            const size_t bytes = chain.yardstickBytes;
            const PeerCall copy = [bytes](const uint8_t* s, uint8_t* d, int) { std::memcpy(d, s, bytes); };
            benchmark::RegisterBenchmark(Key("memcpy", chain.name, "-", mode).c_str(), [=](benchmark::State& s) {
                RunPeer(s, copy, chain, bytes, bytes, mode, kLibyuvFull);
            });
            if (const auto it = libyuv.find(chain.name); it != libyuv.end()) {
                for (const auto& [variant, mask] : {std::pair{"full", kLibyuvFull}, std::pair{"sse41", kLibyuvSse41}}) {
                    benchmark::RegisterBenchmark(
                        Key("libyuv", chain.name, variant, mode).c_str(), [=, call = it->second](benchmark::State& s) {
                            RunPeer(s, call, chain, chain.srcBytes, chain.dstBytes, mode, mask);
                        });
                }
            }
            if (const auto it = opencv.find(chain.name); it != opencv.end()) {
                benchmark::RegisterBenchmark(
                    Key("opencv", chain.name, "-", mode).c_str(), [=, call = it->second](benchmark::State& s) {
                        RunPeer(s, call, chain, chain.srcBytes, chain.dstBytes, mode, kLibyuvFull);
                    });
            }
        }
    }
    for (const SplitSize size : kSplitSizes) {
        // If the frame path's group has just one thread, both turns register the same name. The
        // collector then keeps the later result, and both columns of the frame rate table show it.
        for (const ConversionThreads threads : {ConversionThreads{}, ConversionThreads::ForFramePath()}) {
            benchmark::RegisterBenchmark(Key("split", SizeName(size), ThreadsName(threads.count), Mode::kCold).c_str(),
                                         [=](benchmark::State& s) { RunSplit(s, size, threads); });
        }
    }
}

// ---- Summary --------------------------------------------------------------------------------

// Keeps the seconds per frame of every finished benchmark next to the console report; with
// --benchmark_repetitions the median of the repetitions, which a busy machine disturbs least.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions the library also reports mean, standard deviation and the like; of
            // these only the median passes. Its run_name carries no suffix, so it lands on the
            // same key as the single runs.
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (run.error_occurred || run.iterations <= 0 || (aggregate && run.aggregate_name != "median")) {
                continue;
            }
            // The median comes after the single repetitions and replaces them.
            m_seconds[run.run_name.str()] = run.real_accumulated_time / static_cast<double>(run.iterations);
        }
    }
    // Seconds per frame, 0 when not measured.
    double Seconds(const std::string& key) const {
        const auto it = m_seconds.find(key);
        return it == m_seconds.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> m_seconds;
};

// The goal of one cell: which peer, the least ratio to it, and whether the chain is measured
// against it at all. Warm, with the frame in cache, the level-4 goals; cold as before them.
struct Goal {
    const char* peer;
    double ratio;
};
// The order of the tests matters: Bayer to RGB24 is colour as well and must be caught first. A
// colour chain libyuv lacks, such as YVYU to RGB32, gets a null peer and is left out of the count.
// The peer names have to match those PrintSummary compares with.
Goal GoalOf(const Chain& chain, Mode mode, bool libyuvHasIt) {
    const bool warm = mode == Mode::kWarm;
    if (IsBayer(chain.src) && chain.dst == kRgb24) {
        return {"opencv", warm ? 2.0 : 1.5};
    }
    if (chain.colour) {
        return libyuvHasIt ? Goal{warm ? "yuv" : "yuv4.1", 1.0} : Goal{nullptr, 0};
    }
    return {"memcpy", warm ? 0.85 : 0.70};
}

void PrintSummary(const Collector& results, const std::vector<Chain>& chains) {
    const int32_t topLevel = cpu::DispatchLevelFor(cpu::FeatureMask());
    const std::string top = LevelName(topLevel);
    // For example, 1 ms per frame gives 2.304 / 0.001 = 2304 megapixels per second. A time of 0
    // means not measured and prints as 0.
    const auto mps = [](double seconds) { return seconds > 0 ? kMegapixels / seconds : 0; };
    // The caller's buffer must hold 16 characters. With 1.2 ms for the peer and 0.8 ms for the
    // library this writes 1.50; a missing time on either side gives a dash of the same width, so
    // the columns stay aligned.
    const auto ratio = [](double peer, double ours, char* out) {
        if (peer > 0 && ours > 0) {
            std::snprintf(out, 16, "%7.2f", peer / ours);
        } else {
            std::snprintf(out, 16, "%7s", "-");
        }
    };
    std::printf("\nMegapixels per second at %d x %d; ratios are the peer's time over ours at %s (above 1: faster).\n",
                kWidth, kHeight, top.c_str());
    std::printf(
        "Goals, warm: byte-moving chains >= 0.85 x memcpy, colour chains >= 1.00 x libyuv full, Bayer to RGB24\n"
        ">= 2.00 x OpenCV; cold: bytes >= 0.70 x memcpy, colour >= 1.00 x libyuv SSE4.1 (and >= 0.80 x libyuv\n"
        "full), Bayer to RGB24 >= 1.50 x OpenCV. Last-level cache %zu MiB, cold rotation over %zu MiB.\n",
        LastLevelCacheBytes() >> 20, RotationBytes() >> 20);
    for (const Mode mode : {Mode::kWarm, Mode::kCold}) {
        std::printf("\n%s\n%-12s %-6s", ModeName(mode), "chain", "kind");
        for (int32_t level = 0; level <= topLevel; ++level) {
            std::printf("  %6s", (LevelName(level)).c_str());
        }
        std::printf("  %7s  %7s  %7s  %7s  %-18s\n", "memcpy", "yuv", "yuv4.1", "opencv", "goal");
        int met = 0, cells = 0;
        for (const Chain& chain : chains) {
            const double ours = results.Seconds(Key("chain", chain.name, top, mode));
            if (ours == 0) {
                continue;  // filtered out
            }
            std::printf("%-12s %-6s", chain.name.c_str(), chain.colour ? "colour" : "bytes");
            for (int32_t level = 0; level <= topLevel; ++level) {
                std::printf("  %6.0f", mps(results.Seconds(Key("chain", chain.name, LevelName(level), mode))));
            }
            const double memcpyTime = results.Seconds(Key("memcpy", chain.name, "-", mode));
            const double yuvFull = results.Seconds(Key("libyuv", chain.name, "full", mode));
            const double yuvSse41 = results.Seconds(Key("libyuv", chain.name, "sse41", mode));
            const double opencv = results.Seconds(Key("opencv", chain.name, "-", mode));
            char a[16], b[16], c[16], d[16];
            ratio(memcpyTime, ours, a), ratio(yuvFull, ours, b), ratio(yuvSse41, ours, c), ratio(opencv, ours, d);
            const Goal goal = GoalOf(chain, mode, yuvFull > 0);
            char verdict[32] = "-";
            if (goal.peer) {
                const std::string peer = goal.peer;
                // Any name other than the three tested ends at the SSE4.1 time, so a new peer in
                // GoalOf needs its own branch here.
                const double peerTime = peer == "opencv"   ? opencv
                                        : peer == "memcpy" ? memcpyTime
                                        : peer == "yuv"    ? yuvFull
                                                           : yuvSse41;
                // Cold colour also keeps its floor against libyuv's full build.
                const bool ok = peerTime / ours >= goal.ratio &&
                                (mode == Mode::kWarm || !chain.colour || IsBayer(chain.src) || yuvFull / ours >= 0.8);
                std::snprintf(verdict, sizeof verdict, "%s>=%.2f %s", goal.peer, goal.ratio, ok ? "met" : "MISSED");
                met += ok;
                // Counts only chains that have a goal, so the total can be smaller than the number
                // of rows printed.
                ++cells;
            }
            std::printf("  %s  %s  %s  %s  %s\n", a, b, c, d, verdict);
        }
        std::printf("%s: %d of %d cells met\n", ModeName(mode), met, cells);
    }
    const int32_t group = ConversionThreads::ForFramePath().count;
    std::printf("\nBYRG>RGB24 at %s, cold over %d frames, frames per second\n%-10s  %9s  %9s\n", top.c_str(),
                kSplitFrames, "size", ThreadsName(1).c_str(), ThreadsName(group).c_str());
    for (const SplitSize size : kSplitSizes) {
        // Finds the rows by thread count. The first column relies on a default ConversionThreads
        // having a count of 1, as Register builds the name from that object.
        const auto fps = [&](int32_t count) {
            const double seconds = results.Seconds(Key("split", SizeName(size), ThreadsName(count), Mode::kCold));
            return seconds > 0 ? 1 / seconds : 0;
        };
        std::printf("%-10s  %9.1f  %9.1f\n", SizeName(size).c_str(), fps(1), fps(group));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Keeps OpenCV to one thread, so that its times are not helped by extra cores.
    cv::setNumThreads(1);
    // Short runs by default: there are several hundred benchmarks. --benchmark_min_time overrides;
    // --benchmark_repetitions=3 gives steadier figures on a shared machine.
    std::vector<char*> args(argv, argv + argc);
    std::string minTime = "--benchmark_min_time=0.05";
    if (std::none_of(args.begin(), args.end(), [](const char* a) { return std::strstr(a, "--benchmark_min_time"); })) {
        // Goes right after the program name. The vector holds a pointer into minTime, so that
        // string has to outlive Initialize. Initialize removes the flags it knows and lowers
        // count, which leaves only unknown ones for the check below.
        args.insert(args.begin() + 1, minTime.data());
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    // Tries the mask once before anything is measured. If AVX2 stayed on, the yuv4.1 column would
    // silently show the full build's speed. A processor without SSE4.1 also ends here, since the
    // second test fails.
    libyuv::MaskCpuFlags(kLibyuvSse41);
    const bool masked = !libyuv::TestCpuFlag(libyuv::kCpuHasAVX2) && libyuv::TestCpuFlag(libyuv::kCpuHasSSE41);
    libyuv::MaskCpuFlags(kLibyuvFull);
    if (!masked) {
        std::fprintf(stderr, "libyuv ignored the SSE4.1 mask\n");
        return 1;
    }
    // The frame memory exists before the first measurement.
    Sources();
    Destinations();
    // The same list feeds Register and PrintSummary, so every printed row asks for names that were
    // registered.
    const std::vector<Chain> chains = AllChains();
    Register(chains);
    Collector collector;
    // Returns only when all selected benchmarks have run; the collector is complete from then on,
    // and the summary must not be printed earlier.
    benchmark::RunSpecifiedBenchmarks(&collector);
    PrintSummary(collector, chains);
    benchmark::Shutdown();
    return 0;
}

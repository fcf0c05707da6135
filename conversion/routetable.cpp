#include "conversion/routetable.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "conversion/formatconverter.h"
#include "conversion/primitives.h"

namespace routes {

namespace {

using prim::PrimitiveTable;

// What the level's table holds for one primitive: level 0's scalar code, the level's own
// instruction set, or at level 4 either a 256-bit kernel or level 3's recompiled with VEX.
template <auto kMember>
const char* KernelAt(int32_t level) {
    // Indexed by dispatch level, hence the assertion: a new top level needs a name here before
    // this compiles.
    static constexpr const char* kInstructionSets[] = {"scalar", "sse3", "ssse3", "sse4.1", "avx2"};
    static_assert(std::size(kInstructionSets) == prim::kTopLevel + 1);
    const auto kernel = prim::AtLevel(level).*kMember;
    // Tested before the level's own name, so a primitive with no vector version reads "scalar" at
    // level 4 too, not "avx2".
    if (kernel == prim::kLevel0.*kMember) {
        return "scalar";
    }
    if (level == 4 && kernel == prim::kLevel4Inherited.*kMember) {
        return "sse4.1-vex";
    }
    return kInstructionSets[level];
}
using KernelName = const char* (*)(int32_t level);

// The primitives called while tracing, in order.
std::vector<KernelName>* g_calls = nullptr;

// Takes the function pointer type out of a pointer to a table member. The primary template has no
// definition, so a member of another class fails to compile.
template <typename Member>
struct FunctionOf;
template <typename Fn>
struct FunctionOf<Fn PrimitiveTable::*> {
    using Type = Fn;
};

// A stand-in for one primitive that notes the call and runs level 0's kernel.
template <typename Fn>
struct Tracer;
template <typename R, typename... Args>
struct Tracer<R (*)(Args...)> {
    // One instance per table member, since a plain function pointer carries no context to tell
    // which primitive was called. R and Args repeat the slot's own signature, so the address fits
    // the slot.
    template <auto kMember>
    static R Call(Args... args) {
        // Noted before the kernel runs, so a primitive that returns an error is still listed.
        g_calls->push_back(&KernelAt<kMember>);
        // Goes straight to kLevel0 and not through the active table, which would lead back to this
        // function.
        return (prim::kLevel0.*kMember)(args...);
    }
};

struct Primitive {
    const char* name;
    KernelName kernelAt;
    void (*trace)(PrimitiveTable& table);
};

template <auto kMember>
constexpr Primitive Describe(const char* name) {
    // The lambda captures nothing because kMember is a template argument; that lets it convert to
    // a plain function pointer and keeps the array constexpr.
    return {name, &KernelAt<kMember>, [](PrimitiveTable& table) {
                table.*kMember = &Tracer<typename FunctionOf<decltype(kMember)>::Type>::template Call<kMember>;
            }};
}

// One token gives both the member and its printed name, so the two cannot drift apart.
#define QUORIN_PRIMITIVE(name) Describe<&PrimitiveTable::name>(#name)
constexpr Primitive kPrimitives[] = {
    QUORIN_PRIMITIVE(UyvyToRgb),        QUORIN_PRIMITIVE(UyvyToBgra),    QUORIN_PRIMITIVE(Yuy2ToBgr),
    QUORIN_PRIMITIVE(Yuy2ToBgra),       QUORIN_PRIMITIVE(I420ToBgr),     QUORIN_PRIMITIVE(I420ToBgra),
    QUORIN_PRIMITIVE(BgrToI420),        QUORIN_PRIMITIVE(BgraToI420),    QUORIN_PRIMITIVE(BgrToYv12),
    QUORIN_PRIMITIVE(BgraToYv12),       QUORIN_PRIMITIVE(BgrToYuy2),     QUORIN_PRIMITIVE(BgraToYuy2),
    QUORIN_PRIMITIVE(BgrToUyvy),        QUORIN_PRIMITIVE(BgraToUyvy),    QUORIN_PRIMITIVE(BgrToYvyu),
    QUORIN_PRIMITIVE(BgraToYvyu),       QUORIN_PRIMITIVE(BgrToGray),     QUORIN_PRIMITIVE(BgraToGray),
    QUORIN_PRIMITIVE(CopyPlane),        QUORIN_PRIMITIVE(FillPlane),     QUORIN_PRIMITIVE(InterleaveGray3),
    QUORIN_PRIMITIVE(InterleaveGray4),  QUORIN_PRIMITIVE(SwapRedBlue),   QUORIN_PRIMITIVE(SwapPairs),
    QUORIN_PRIMITIVE(UyvyToPlanar),     QUORIN_PRIMITIVE(Yuy2ToPlanar),  QUORIN_PRIMITIVE(YvyuToPlanar),
    QUORIN_PRIMITIVE(PlanarToUyvy),     QUORIN_PRIMITIVE(PlanarToYuy2),  QUORIN_PRIMITIVE(PlanarToYvyu),
    QUORIN_PRIMITIVE(Y41pToPlanar),     QUORIN_PRIMITIVE(PlanarToY41p),  QUORIN_PRIMITIVE(UyvyToYvyu),
    QUORIN_PRIMITIVE(YvyuToUyvy),       QUORIN_PRIMITIVE(SwapChroma),    QUORIN_PRIMITIVE(UyvyToY41p),
    QUORIN_PRIMITIVE(Yuy2ToY41p),       QUORIN_PRIMITIVE(YvyuToY41p),    QUORIN_PRIMITIVE(GrayToY41p),
    QUORIN_PRIMITIVE(Y41pToUyvy),       QUORIN_PRIMITIVE(Y41pToYuy2),    QUORIN_PRIMITIVE(Y41pToYvyu),
    QUORIN_PRIMITIVE(Y41pToGray),       QUORIN_PRIMITIVE(OddBytes),      QUORIN_PRIMITIVE(EvenBytes),
    QUORIN_PRIMITIVE(GrayToUyvy),       QUORIN_PRIMITIVE(GrayToYuy2),    QUORIN_PRIMITIVE(GrayToBgra32),
    QUORIN_PRIMITIVE(Bgr24ToBgra32),    QUORIN_PRIMITIVE(Bgra32ToBgr24), QUORIN_PRIMITIVE(BayerToBgr24),
    QUORIN_PRIMITIVE(BayerBandToBgr24), QUORIN_PRIMITIVE(NarrowWords),   QUORIN_PRIMITIVE(NarrowBitStream),
    QUORIN_PRIMITIVE(NarrowPairs),      QUORIN_PRIMITIVE(WidenWords),    QUORIN_PRIMITIVE(WidenBitStream),
    QUORIN_PRIMITIVE(WidenPairs),       QUORIN_PRIMITIVE(RgbToBgr24),    QUORIN_PRIMITIVE(RgbToBgra32),
    QUORIN_PRIMITIVE(RgbaToBgra32),     QUORIN_PRIMITIVE(RgbaToBgr24),   QUORIN_PRIMITIVE(NarrowWordsToBgr24),
};
#undef QUORIN_PRIMITIVE
// Every entry of the table is listed: a primitive added there must be added here.
static_assert(sizeof(PrimitiveTable) == std::size(kPrimitives) * sizeof(void (*)()));

// The list covers the whole table, so no slot is left with an untraced kernel.
PrimitiveTable TracingTable() {
    PrimitiveTable table = prim::kLevel0;
    for (const Primitive& primitive : kPrimitives) {
        primitive.trace(table);
    }
    return table;
}

const Primitive& Find(KernelName kernelAt) {
    return *std::find_if(std::begin(kPrimitives), std::end(kPrimitives),
                         [kernelAt](const Primitive& p) { return p.kernelAt == kernelAt; });
}

// The primitives one conversion of a small frame calls, in order.
std::vector<KernelName> Trace(CFormatConverter& converter, FormatIndex source, FormatIndex target) {
    // 64 is a multiple of 8 and 4 is even, so groups of 8 pixels and 2 x 2 blocks both fit without
    // a remainder. The buffers take 64 * 4 * 8 = 2048 bytes each.
    constexpr int32_t kWidth = 64, kHeight = 4;
    // Room for the widest layout (16-bit pixels of four samples) with every plane.
    std::vector<uint8_t> from(size_t{kWidth} * kHeight * 8, 0x80), to(from.size());
    std::vector<KernelName> calls;
    g_calls = &calls;
    converter.Convert(from.data(), static_cast<int32_t>(from.size()), kWidth, kHeight,
                      static_cast<int32_t>(converter.GetStride(source, kWidth)), source, to.data(),
                      static_cast<int32_t>(to.size()), kWidth, kHeight,
                      static_cast<int32_t>(converter.GetStride(target, kWidth)), target);
    // Reset before the local vector goes away, so the global never dangles.
    g_calls = nullptr;
    return calls;
}

std::string Name(FormatIndex index) {
    return Descriptor(index).name;
}

// An alias names another format as its group; a group's own entry names itself.
bool IsGroup(FormatIndex index) {
    return Descriptor(index).group == index;
}

}  // namespace

std::string RouteTable() {
    std::string table =
        "# source>target: the primitives the chain calls, in order, each with its kernel at\n"
        "# levels 0 to 4 (scalar, sse3, ssse3, sse4.1, avx2; sse4.1-vex: level 3's kernel compiled\n"
        "# for AVX2). Aliases convert as their group.\n";
    for (const FormatIndex index : kEveryFormat) {
        if (!IsGroup(index)) {
            table += "# " + Name(index) + " as " + Name(Descriptor(index).group) + "\n";
        }
    }
    // Declared before the scope object, and so destroyed after it: the table outlives the time it
    // is installed.
    const PrimitiveTable tracing = TracingTable();
    const prim::ScopedDispatchLevel traced(tracing);
    CFormatConverter converter;
    for (const FormatIndex source : kEveryFormat) {
        for (const FormatIndex target : kEveryFormat) {
            // Aliases are left out on both sides, as they would only repeat their group's line.
            if (!IsGroup(source) || !IsGroup(target) || !converter.CanConvert(source, target)) {
                continue;
            }
            std::string line = Name(source) + ">" + Name(target) + ":";
            const char* separator = " ";
            // With two calls a line has the form "S>T: First[k0 k1 k2 k3 k4] > Second[k0 k1 k2 k3
            // k4]"; a pair that calls no primitive ends at the colon.
            for (const KernelName kernelAt : Trace(converter, source, target)) {
                line.append(separator).append(Find(kernelAt).name).append("[");
                for (int32_t level = 0; level <= prim::kTopLevel; ++level) {
                    line.append(level ? " " : "").append(kernelAt(level));
                }
                line.append("]");
                separator = " > ";
            }
            table += line + "\n";
        }
    }
    return table;
}

}  // namespace routes

/*
 * Looks up pixel formats in one constant table, by entry name or by type value. The name lookup
 * answers nullopt on a miss, while the bit-depth lookup throws. The depth is not stored in the
 * table: it is read out of the type value itself, and the table just decides whether that value is
 * known.
 */
#include "platform/velto/pixeltypes.h"

namespace veltoimpl {

namespace {

using namespace Velto;

struct PixelFormatName {
    std::string_view name;  // the PixelFormat entry
    EPixelType type;
};

// Names are matched exactly, including case, and some differ from their constants: the entry is
// "RGB8Packed", the constant PixelType_RGB8packed. A format added here also needs a case in the
// test pattern's RenderLine or DepthOf, or rendering it throws.
constexpr PixelFormatName kFormats[] = {
    {"Mono8", PixelType_Mono8},
    {"Mono10", PixelType_Mono10},
    {"Mono12", PixelType_Mono12},
    {"Mono16", PixelType_Mono16},
    {"BayerGR8", PixelType_BayerGR8},
    {"BayerRG8", PixelType_BayerRG8},
    {"BayerGB8", PixelType_BayerGB8},
    {"BayerBG8", PixelType_BayerBG8},
    {"BayerRG12", PixelType_BayerRG12},
    {"RGB8Packed", PixelType_RGB8packed},
    {"BGR8Packed", PixelType_BGR8packed},
    {"RGBA8Packed", PixelType_RGBA8packed},
    {"BGRA8Packed", PixelType_BGRA8packed},
    {"YUV411Packed", PixelType_YUV411packed},
    {"YUV422Packed", PixelType_YUV422packed},
    {"YUV444Packed", PixelType_YUV444packed},
    {"YUV422_YUYV_Packed", PixelType_YUV422_YUYV_Packed},
    {"YCbCr422_8", PixelType_YCbCr422_8},
    {"Mono10p", PixelType_Mono10p},
    {"Mono12p", PixelType_Mono12p},
    {"Mono10Packed", PixelType_Mono10packed},
    {"Mono12Packed", PixelType_Mono12packed},
    {"BayerGR10", PixelType_BayerGR10},
    {"BayerRG10", PixelType_BayerRG10},
    {"BayerGB10", PixelType_BayerGB10},
    {"BayerBG10", PixelType_BayerBG10},
    {"BayerGR12", PixelType_BayerGR12},
    {"BayerGB12", PixelType_BayerGB12},
    {"BayerBG12", PixelType_BayerBG12},
    {"BayerGR16", PixelType_BayerGR16},
    {"BayerRG16", PixelType_BayerRG16},
    {"BayerGB16", PixelType_BayerGB16},
    {"BayerBG16", PixelType_BayerBG16},
    {"BayerBG10p", PixelType_BayerBG10p},
    {"BayerGB10p", PixelType_BayerGB10p},
    {"BayerGR10p", PixelType_BayerGR10p},
    {"BayerRG10p", PixelType_BayerRG10p},
    {"BayerBG12p", PixelType_BayerBG12p},
    {"BayerGB12p", PixelType_BayerGB12p},
    {"BayerGR12p", PixelType_BayerGR12p},
    {"BayerRG12p", PixelType_BayerRG12p},
};

}  // namespace

std::optional<EPixelType> PixelTypeFromName(std::string_view name) {
    for (const PixelFormatName& format : kFormats)
        if (format.name == name)
            return format.type;
    return std::nullopt;
}

}  // namespace veltoimpl

namespace Velto {

uint32_t BitPerPixel(EPixelType pixelType) {
    // The search is a validity check. Bits 16 to 23 of a known type value are its bits per pixel,
    // so 0x0C in that byte gives 12; an unlisted value throws instead of yielding a made-up depth.
    for (const auto& format : veltoimpl::kFormats)
        if (format.type == pixelType)
            return (uint32_t(pixelType) >> 16) & 0xFF;
    GENICAM_THROW(InvalidArgumentException, "BitPerPixel: 0x%08X is no pixel type", unsigned(pixelType));
}

}  // namespace Velto

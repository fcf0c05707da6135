#include "platform/velto/pixeltypes.h"

namespace velto {

namespace {

using namespace Velto;

struct PixelFormatName {
    std::string_view name;  // the PixelFormat entry
    EPixelType type;
};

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
};

}  // namespace

std::optional<EPixelType> pixelTypeFromName(std::string_view name)
{
    for (const PixelFormatName& format : kFormats)
        if (format.name == name)
            return format.type;
    return std::nullopt;
}

}  // namespace velto

namespace Velto {

uint32_t BitPerPixel(EPixelType pixelType)
{
    for (const auto& format : velto::kFormats)
        if (format.type == pixelType)
            return (uint32_t(pixelType) >> 16) & 0xFF;
    GENICAM_THROW(InvalidArgumentException, "BitPerPixel: 0x%08X is no pixel type", unsigned(pixelType));
}

}  // namespace Velto

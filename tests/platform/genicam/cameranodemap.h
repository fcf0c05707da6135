// A small camera-like node map for the tests: image format with a computed payload size, an
// exposure, a gain, the pixel-format enumeration and acquisition commands.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "platform/genicam/nodemapbuilder.h"

namespace genapitest {

using namespace GenApi;
using GenICam::gcstring;

inline constexpr int64_t kMono8 = 0x01080001;
inline constexpr int64_t kBayerRG8 = 0x01080009;
inline constexpr int64_t kRGB8Packed = 0x02180014;
inline constexpr int64_t kYUV422Packed = 0x0210001F;

class CameraNodeMap : public ::testing::Test {
protected:
    CameraNodeMap() {
        map.AddCategory({.name = "ImageFormatControl", .text = {.description = "Image size and format"}});
        map.AddCategory({.name = "AcquisitionControl", .visibility = Expert});
        map.AddInteger({.name = "Width",
                        .category = "ImageFormatControl",
                        .value = 640,
                        .min = 16,
                        .max = 1920,
                        .inc = 4,
                        .written = [this](int64_t value) { onWidthWritten(value); }});
        map.AddInteger({.name = "Height", .category = "ImageFormatControl", .value = 480, .min = 1, .max = 1200});
        map.AddInteger(
            {.name = "OffsetY", .category = "ImageFormatControl", .value = 1, .min = 1, .max = 100, .inc = 3});
        // Computed through the client interface, as a device reading its own registers would.
        map.AddInteger({.name = "PayloadSize", .category = "ImageFormatControl", .accessMode = RO, .read = [this] {
                            ++payloadReads;
                            return Integer("Width")->GetValue() * Integer("Height")->GetValue();
                        }});
        map.AddEnumeration({.name = "PixelFormat",
                            .category = "ImageFormatControl",
                            .entries = {{"Mono8", kMono8},
                                        {"BayerRG8", kBayerRG8},
                                        {"RGB8Packed", kRGB8Packed},
                                        {"YUV422Packed", kYUV422Packed, NA}},
                            .value = "RGB8Packed"});
        map.AddFloat({.name = "ExposureTimeAbs",
                      .category = "AcquisitionControl",
                      .value = 10000.0,
                      .min = 35.0,
                      .max = 1000000.0,
                      .unit = "us"});
        map.AddInteger({.name = "GainRaw", .category = "AcquisitionControl", .visibility = Guru, .max = 500});
        map.AddBoolean({.name = "AcquisitionFrameRateEnable", .category = "AcquisitionControl"});
        map.AddInteger(
            {.name = "Timestamp", .accessMode = RO, .read = [this] { return ++timestampReads; }, .cached = false});
        map.AddCommand({.name = "AcquisitionStart",
                        .category = "AcquisitionControl",
                        .execute = [this] { ++starts; },
                        .isDone = [this] { return starts > 0; }});
    }

    INode* Node(const char* name) const { return nodes->GetNode(name); }
    CIntegerPtr Integer(const char* name) const { return Node(name); }
    CFloatPtr Floating(const char* name) const { return Node(name); }
    CBooleanPtr Boolean(const char* name) const { return Node(name); }
    CEnumerationPtr Enumeration(const char* name) const { return Node(name); }
    CCommandPtr Command(const char* name) const { return Node(name); }

    genapiimpl::CNodeMapBuilder map{"TestCamera"};
    INodeMap* nodes = map.NodeMap();
    std::function<void(int64_t)> onWidthWritten = [](int64_t) {};
    int payloadReads = 0;
    int64_t timestampReads = 0;
    int starts = 0;
};

}  // namespace genapitest

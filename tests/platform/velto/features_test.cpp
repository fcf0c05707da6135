// The features a description gives a camera: which exist, their ranges, and the ones that move
// together.
#include <gtest/gtest.h>

#include "tests/platform/velto/veltofixture.h"

namespace veltotests {
namespace {

using namespace GenApi;

class FeaturesTest : public VeltoTest {
protected:
    // A camera 100 pixels wide with a width step of 8 from 22.
    void Load(const std::string& extra = "") {
        // The extra text is appended as further JSON members, so callers pass it without a leading
        // comma. BayerRG8 is listed first and is the format in use unless the extra text names
        // another.
        veltotest::LoadDescription(OneLayer(
            R"({"model": "QT-1", "serial": "1", "sensor": {"width": 100, "height": 50, "widthIncrement": 8,
                "minWidth": 22}, "pixelFormats": ["BayerRG8", "RGB8Packed", "Mono8"])" +
            (extra.empty() ? "" : ", " + extra) + "}"));
    }
};

// The optional features of README.md.
const char* const kOptional[] = {"PayloadSize",
                                 "AcquisitionMode",
                                 "AcquisitionStart",
                                 "AcquisitionStop",
                                 "AcquisitionFrameRateEnable",
                                 "AcquisitionFrameRateAbs",
                                 "AcquisitionFrameRate",
                                 "ResultingFrameRateAbs",
                                 "ExposureTimeAbs",
                                 "ExposureTimeRaw",
                                 "ExposureMode",
                                 "GainRaw",
                                 "GainSelector",
                                 "TriggerMode",
                                 "TriggerSource",
                                 "TriggerSoftware",
                                 "ChunkModeActive",
                                 "SensorWidth",
                                 "SensorHeight",
                                 "MigrationModeEnable"};

// Leaves out all the optional features at once and checks that what remains still opens and that
// lookups give null rather than throw.
TEST_F(FeaturesTest, EveryOptionalFeatureCanBeLeftOut) {
    std::string omit;
    // Builds a list of quoted names separated by commas; the first name gets no comma, as JSON
    // allows none there.
    for (const char* name : kOptional)
        omit += (omit.empty() ? "\"" : ", \"") + std::string(name) + "\"";
    veltotest::LoadDescription(OneLayer(Camera("1", 16, 4, R"(["Mono8"])", R"("omit": [)" + omit + "]")));
    OpenedCamera camera(FullName("QT-1", "1"));
    for (const char* name : kOptional)
        EXPECT_EQ(camera.Features()->GetNode(name), nullptr) << name;
    // These two are not in the omit list, yet they disappear along with the chunk features that
    // are.
    for (const char* name : {"ChunkFrameCounter", "ChunkTimestamp"})
        EXPECT_EQ(camera.Features()->GetNode(name), nullptr) << name;
    for (const char* name : {"Width", "Height", "PixelFormat"})
        EXPECT_NE(camera.Features()->GetNode(name), nullptr) << name;
    // With the optional features gone there is neither a transport layer node map nor a chunk
    // parser. Both calls return null, so callers must check before use.
    EXPECT_EQ(camera.Device().GetTLNodeMap(), nullptr);
    EXPECT_EQ(camera.Device().CreateChunkParser(), nullptr);
}

TEST_F(FeaturesTest, SizesLieOnTheSensorGrid) {
    Load();
    OpenedCamera camera(FullName("QT-1", "1"));
    CIntegerPtr width = camera.Features()->GetNode("Width");
    EXPECT_EQ(width->GetMin(), 22);
    EXPECT_EQ(width->GetMax(), 94);  // 22 + 9 * 8: the largest width on the grid
    EXPECT_EQ(width->GetInc(), 8);
    EXPECT_EQ(width->GetValue(), 94);
    // The grid runs 22, 30, 38 and so on, so 31 is in range but between two steps.
    EXPECT_THROW(width->SetValue(31), GenICam::OutOfRangeException);
    // 102 is 22 + 10 * 8 and so lies on the grid, but it is beyond the maximum of 94.
    EXPECT_THROW(width->SetValue(102), GenICam::OutOfRangeException);
    width->SetValue(30);
    // The payload follows the new width at once, at one byte a pixel: 1500 bytes.
    EXPECT_EQ(camera.Integer("PayloadSize"), 30 * 50);
    // SensorWidth reports the largest width on the grid, not the 100 of the description, and
    // setting Width to 30 does not change it.
    EXPECT_EQ(camera.Integer("SensorWidth"), 94);
}

TEST_F(FeaturesTest, PixelFormatEntriesCarryThePixelTypes) {
    Load(R"("pixelFormat": "RGB8Packed")");
    OpenedCamera camera(FullName("QT-1", "1"));
    CEnumerationPtr format = camera.Features()->GetNode("PixelFormat");
    EXPECT_EQ(format->ToString(), "RGB8Packed");
    EXPECT_EQ(format->GetIntValue(), int64_t(Velto::PixelType_RGB8packed));
    // Three bytes a pixel at full size: 94 * 3 * 50 = 14100.
    EXPECT_EQ(camera.Integer("PayloadSize"), 94 * 3 * 50);

    // The way the filter hides a format it cannot convert.
    CNodePtr(format->GetEntryByName("RGB8Packed"))->ImposeAccessMode(NI);
    // The hidden entry is the one selected at this point, and changing to another must still work.
    format->FromString("BayerRG8");
    StringList_t offered;
    format->GetSymbolics(offered);
    // Only entries that are still available are offered, in the order of the description.
    EXPECT_EQ(offered, (StringList_t{"BayerRG8", "Mono8"}));
    // Mono16 is a format this camera was never given, which counts as an invalid argument rather
    // than a value out of range.
    EXPECT_THROW(format->FromString("Mono16"), GenICam::InvalidArgumentException);
}

TEST_F(FeaturesTest, TwinFeaturesMoveTogether) {
    Load(R"("exposure": {"min": 20, "max": 100000, "value": 1000, "rawTimebaseUs": 20})");
    OpenedCamera camera(FullName("QT-1", "1"));
    // One raw step is 20 us, so the initial 1000 us reads as 1000 / 20 = 50.
    EXPECT_EQ(camera.Integer("ExposureTimeRaw"), 50);
    camera.Set("ExposureTimeAbs", 15625.0);
    // 15625 / 20 is 781.25, and the raw value has to be whole.
    EXPECT_EQ(camera.Integer("ExposureTimeRaw"), 781);
    camera.Set("ExposureTimeRaw", int64_t(100));
    // The other direction multiplies: 100 * 20 = 2000 us.
    EXPECT_DOUBLE_EQ(camera.Floating("ExposureTimeAbs"), 2000.0);
    // The range is converted as well: the shortest exposure of 20 us is one raw step.
    EXPECT_EQ(CIntegerPtr(camera.Features()->GetNode("ExposureTimeRaw"))->GetMin(), 1);

    // The two frame rate names hold one value, so it is set through each in turn and read through
    // the other.
    camera.Set("AcquisitionFrameRate", 12.5);
    EXPECT_DOUBLE_EQ(camera.Floating("AcquisitionFrameRateAbs"), 12.5);
    camera.Set("AcquisitionFrameRateAbs", 25.0);
    EXPECT_DOUBLE_EQ(camera.Floating("AcquisitionFrameRate"), 25.0);
}

TEST_F(FeaturesTest, FeaturesSitInCategoriesForTheFeatureTree) {
    Load();
    OpenedCamera camera(FullName("QT-1", "1"));
    NodeList_t categories;
    // The root category lists the other categories as its features. The comparison below includes
    // their order, so adding or moving a category means changing it.
    CCategoryPtr(camera.Features()->GetNode(kRootCategoryName))->GetFeatures(categories);
    std::vector<std::string> names;
    for (INode* node : categories)
        names.push_back(node->GetName().c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"DeviceControl", "ImageFormatControl", "AcquisitionControl",
                                               "AnalogControl", "TransportLayerControl", "ChunkDataControl"}));
    // One feature for each of the three visibility levels, so that a mix-up between levels is
    // noticed.
    EXPECT_EQ(camera.Features()->GetNode("Width")->GetVisibility(), Beginner);
    EXPECT_EQ(camera.Features()->GetNode("ExposureTimeRaw")->GetVisibility(), Expert);
    EXPECT_EQ(camera.Features()->GetNode("ChunkModeActive")->GetVisibility(), Guru);
    EXPECT_FALSE(camera.Features()->GetNode("Width")->GetDescription().empty());
}

}  // namespace
}  // namespace veltotests

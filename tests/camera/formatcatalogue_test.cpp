// The format catalogue: probed sizes and frame rates, the current format, writing a format.
#include "tests/camera/camerafixture.h"

#include "camera/nodeaccess.h"

using namespace cameratest;

namespace {

using enum FormatIndex;

// The tests open one emulated camera, read its catalogue through GetSizeCount and GetSize, and
// compare what SetCameraFormat did with both the reported format and the camera's nodes.
class FormatCatalogueTest : public CameraTest {};

struct Size {
    uint32_t width;
    uint32_t height;
    // Lets whole lists of sizes be compared in one expectation.
    bool operator==(const Size&) const = default;
};

// GoogleTest finds this through the type's namespace and prints sizes such as 640x480 when a
// comparison fails, instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Size& size) {
    return out << size.width << "x" << size.height;
}

// Reads the catalogue by position, in the camera object's order, and expects a positive frame rate
// for every size. Rates are appended to frameRates at the same index as their size, and a vector
// that already holds values is not cleared.
std::vector<Size> ListedSizes(CQuorinCamera& camera, FormatIndex formatIndex,
                              std::vector<double>* frameRates = nullptr) {
    std::vector<Size> sizes;
    for (uint32_t i = 0; i < camera.GetSizeCount(formatIndex); ++i) {
        Size size{};
        double frameRate = 0;
        EXPECT_EQ(camera.GetSize(formatIndex, i, &size.width, &size.height, &frameRate), S_OK);
        EXPECT_GT(frameRate, 0.0);
        sizes.push_back(size);
        if (frameRates)
            frameRates->push_back(frameRate);
    }
    return sizes;
}

struct CurrentFormat {
    FormatIndex formatIndex = kNone;
    int32_t width = 0;
    int32_t height = 0;
    double frameRate = 0;
};

// A failed read is reported but does not end the test, and the caller then gets the defaults such
// as kNone. A camera must be open, since GetCurrentFormat fails without one.
CurrentFormat Current(CQuorinCamera& camera) {
    CurrentFormat format;
    EXPECT_EQ(camera.GetCurrentFormat(&format.formatIndex, &format.width, &format.height, &format.frameRate), S_OK);
    return format;
}

// The value type picks the getter: bool and int64_t have their own, and every other type is read
// as an enumeration string, so it has to be a gcstring. The result type must be named, as in
// ReadNode<bool>(camera, "AcquisitionFrameRateEnable").
template <class Value>
Value ReadNode(CQuorinCamera& camera, const char* name) {
    // Covers fetching the node map and reading from it, and is released on return.
    const auto lock = camera.LockCamera();
    Value value{};
    if constexpr (std::is_same_v<Value, bool>)
        EXPECT_EQ(GetNodeBoolean(camera.GetDeviceNodeMap(), name, &value), S_OK) << name;
    else if constexpr (std::is_same_v<Value, int64_t>)
        EXPECT_EQ(GetNodeInteger(camera.GetDeviceNodeMap(), name, &value), S_OK) << name;
    else
        EXPECT_EQ(GetNodeEnumString(camera.GetDeviceNodeMap(), name, value), S_OK) << name;
    return value;
}

}  // namespace

TEST_F(FormatCatalogueTest, ProbesTheLargestSizeThenTheStandardSizesThatFit) {
    // 1000x1000 is no standard size, yet it leads the list as the camera's largest. 1024x768 is
    // missing because it is wider than 1000, so 960x540 is the first standard size to fit.
    Load(Description({{.width = 1000, .height = 1000}}));
    CQuorinCamera camera;
    ASSERT_EQ(Select(camera, 0), S_OK);
    std::vector<double> frameRates;
    EXPECT_EQ(ListedSizes(camera, kY800, &frameRates), (std::vector<Size>{{1000, 1000},
                                                                          {960, 540},
                                                                          {800, 600},
                                                                          {720, 576},
                                                                          {720, 480},
                                                                          {640, 480},
                                                                          {640, 360},
                                                                          {320, 240},
                                                                          {160, 120},
                                                                          {80, 60},
                                                                          {40, 30}}));
    // front() and back() must not be called on an empty vector.
    ASSERT_FALSE(frameRates.empty());
    EXPECT_GT(frameRates.back(), frameRates.front()) << "each size has its own highest frame rate";

    uint32_t width = 0;
    uint32_t height = 0;
    double frameRate = 0;
    // The count used as a position is the first one past the end.
    EXPECT_EQ(camera.GetSize(kY800, camera.GetSizeCount(kY800), &width, &height, &frameRate), E_INVALIDARG);
    EXPECT_EQ(camera.GetSize(kRgb24, 0, &width, &height, &frameRate), E_INVALIDARG) << "no such format";
}

TEST_F(FormatCatalogueTest, SizesOffTheIncrementAreLeftOut) {
    // 720, 80 and 40 are no multiples of 32; the largest size is a standard size and is listed once.
    Load(Description({{.width = 1024, .height = 768, .widthIncrement = 32, .minWidth = 32}}));
    CQuorinCamera camera;
    ASSERT_EQ(Select(camera, 0), S_OK);
    // 960 is 30 x 32, 800 is 25 x 32 and 160 is 5 x 32, so these widths stay. 720 is 22.5 x 32,
    // which removes both 720x576 and 720x480.
    EXPECT_EQ(ListedSizes(camera, kY800),
              (std::vector<Size>{{1024, 768}, {960, 540}, {800, 600}, {640, 480}, {640, 360}, {320, 240}, {160, 120}}));
}

TEST_F(FormatCatalogueTest, YuvIsWrittenUnderTheNameTheCameraListed) {
    struct Case {
        const char* deviceClass;
        const char* listed;
    };
    // Both names of the format are tried with both device classes. All four must end at the same
    // format index, while the camera is written with the name it listed itself.
    for (const Case& c : {Case{"QuorinUsb", "YCbCr422_8"}, Case{"QuorinGigE", "YCbCr422_8"},
                          Case{"QuorinUsb", "YUV422_YUYV_Packed"}, Case{"QuorinGigE", "YUV422_YUYV_Packed"}}) {
        SCOPED_TRACE(std::string(c.deviceClass) + " " + c.listed);
        // The camera starts on Mono8, so finding the listed name in PixelFormat later proves that
        // SetCameraFormat wrote it.
        Load(Description({{.pixelFormats = {c.listed, "Mono8"}, .extra = R"("pixelFormat": "Mono8")"}}, "Cam",
                         c.deviceClass));
        CQuorinCamera camera;
        ASSERT_EQ(Select(camera, 0), S_OK);
        ASSERT_EQ(camera.GetFormatCount(), 2);
        EXPECT_GT(camera.GetSizeCount(kYuy2), 0u) << "the probe wrote the name the camera knows";
        ASSERT_EQ(camera.SetCameraFormat(kYuy2, 640, 480, 0), S_OK);
        EXPECT_EQ(ReadNode<GenICam::gcstring>(camera, "PixelFormat"), c.listed);
        EXPECT_EQ(Current(camera).formatIndex, kYuy2);
    }
}

// Finding sizes and rates requires writing to the camera. The description therefore starts it away
// from its largest size and with a frame-rate limit on, so that any value not put back shows up
// below.
TEST_F(FormatCatalogueTest, BuildingTheCatalogueLeavesTheCameraAsItWas) {
    Load(Description(
        {{.pixelFormats = {"Mono8", "BGR8Packed"}, .extra = R"("width": 320, "height": 240, "pixelFormat": "BGR8Packed",
                                   "exposure": {"min": 35, "max": 1000000, "value": 20000},
                                   "frameRate": {"min": 1, "max": 1000, "value": 30, "enable": true})"}}));
    CQuorinCamera camera;
    ASSERT_EQ(Select(camera, 0), S_OK);
    const CurrentFormat current = Current(camera);
    EXPECT_EQ(current.formatIndex, kRgb24);
    EXPECT_EQ(current.width, 320);
    EXPECT_EQ(current.height, 240);
    EXPECT_EQ(current.frameRate, 30.0);
    EXPECT_TRUE(ReadNode<bool>(camera, "AcquisitionFrameRateEnable"));
    EXPECT_EQ(ReadNode<int64_t>(camera, "ExposureTimeRaw"), 20000);
    // The largest size leads although the camera stands at 320x240, so the probe does not start
    // from the current size.
    EXPECT_EQ(ListedSizes(camera, kRgb24).front(), (Size{640, 480}));
    // Probed at that exposure: 20 ms allow 50 frames a second, though the readout alone would
    // give 135 at 640x480.
    uint32_t width = 0, height = 0;
    double frameRate = 0;
    ASSERT_EQ(camera.GetSize(kRgb24, 0, &width, &height, &frameRate), S_OK);
    EXPECT_NEAR(frameRate, 50.0, 1e-6);
    // A limit above that is not what the camera stands on: it streams at 50.
    ASSERT_EQ(camera.SetCameraFormat(kRgb24, 320, 240, 60), S_OK);
    EXPECT_NEAR(Current(camera).frameRate, 50.0, 1e-6);
    ASSERT_EQ(camera.SetCameraFormat(kRgb24, 320, 240, 25), S_OK);
    // The reported rate is the lower of the limit and what the exposure allows: 60 against 50 gave
    // 50 above, and 25 against 50 gives 25.
    EXPECT_EQ(Current(camera).frameRate, 25.0);
}

TEST_F(FormatCatalogueTest, SetCameraFormat) {
    Load(Description(
        {{.pixelFormats = {"Mono8", "BGR8Packed"}, .extra = R"("frameRate": {"min": 1, "max": 1000, "value": 30})"}}));
    CQuorinCamera camera;
    // Without a camera the two calls differ: setting a format gives E_UNEXPECTED and reading the
    // current one gives E_FAIL.
    EXPECT_EQ(camera.SetCameraFormat(kY800, 640, 480, 0), E_UNEXPECTED) << "no camera open";
    FormatIndex formatIndex = kNone;
    int32_t width = 0;
    int32_t height = 0;
    double frameRate = 0;
    EXPECT_EQ(camera.GetCurrentFormat(&formatIndex, &width, &height, &frameRate), E_FAIL);
    ASSERT_EQ(Select(camera, 0), S_OK);

    // A size above the sensor is refused, not clamped: the camera could not deliver it.
    EXPECT_EQ(camera.SetCameraFormat(kRgb24, 4000, 3000, 25), E_INVALIDARG);
    ASSERT_EQ(camera.SetCameraFormat(kRgb24, 640, 480, 25), S_OK);
    CurrentFormat current = Current(camera);
    EXPECT_EQ(current.formatIndex, kRgb24);
    EXPECT_EQ(current.width, 640);
    EXPECT_EQ(current.height, 480);
    EXPECT_EQ(current.frameRate, 25.0);
    EXPECT_TRUE(ReadNode<bool>(camera, "AcquisitionFrameRateEnable"));

    // Frame rate 0, and a rate the camera refuses, both end without a limit.
    for (const double unlimited : {0.0, 5000.0}) {
        // 5000 lies above the node's maximum of 1000, but the call still succeeds and applies
        // format and size. The first pass has to switch off the limit of 25 set above. The second
        // starts with no limit and shows that a refused rate does not switch it on.
        ASSERT_EQ(camera.SetCameraFormat(kY800, 320, 240, unlimited), S_OK) << unlimited;
        EXPECT_FALSE(ReadNode<bool>(camera, "AcquisitionFrameRateEnable")) << unlimited;
        current = Current(camera);
        EXPECT_EQ(current.width, 320);
        // The description's frame rate value is 30, so a higher result shows that this value no
        // longer limits the camera.
        EXPECT_GT(current.frameRate, 30.0) << "the camera's own highest rate at 320x240";
    }

    // Each row spoils one argument and keeps the others valid, so the refusal can be traced to
    // that argument.
    struct Refused {
        FormatIndex formatIndex;
        int32_t width;
        int32_t height;
        double frameRate;
    };
    // BayerGR8 is a format the converter knows but this camera does not offer.
    for (const Refused& refused : {Refused{kBygr, 320, 240, 0}, Refused{kNone, 320, 240, 0}, Refused{kY800, 0, 240, 0},
                                   Refused{kY800, 320, -1, 0}, Refused{kY800, 320, 240, -1}}) {
        EXPECT_EQ(camera.SetCameraFormat(refused.formatIndex, refused.width, refused.height, refused.frameRate),
                  E_INVALIDARG)
            << RowOf(refused.formatIndex) << " " << refused.width << "x" << refused.height << "@" << refused.frameRate;
    }
    // Mono8 is what the loop over unlimited rates left behind.
    EXPECT_EQ(ReadNode<GenICam::gcstring>(camera, "PixelFormat"), "Mono8") << "refused formats change nothing";
}

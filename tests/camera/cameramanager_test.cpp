// The camera list, opening and closing cameras, and the configuration-callback store.
#include "tests/camera/camerafixture.h"

#include "camera/nodeaccess.h"

using namespace cameratest;
using Microsoft::WRL::ComPtr;

namespace {

using enum FormatIndex;

// Every test loads a description before it creates a camera object, because list positions and
// identifiers come from that description. Results are checked from two sides: through the camera
// object's own methods, and through the emulation's state for the camera, where openDevices shows
// whether a device was really left open or closed.
class CameraManagerTest : public CameraTest {};

// Widens char by char without any code page, so it is right for ASCII text only. The identifiers
// and messages compared here are ASCII.
std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// Does not assert the result, because a call can fail and still hand out a string: with no camera
// selected the tests expect E_FAIL together with an empty string. A null string comes back as
// "<null>", so that it cannot be mistaken for the empty one.
std::wstring SelectedIdentifier(CQuorinCamera& camera, HRESULT* hr = nullptr) {
    BSTR identifier = nullptr;
    const HRESULT result = camera.GetSelectedCameraID(&identifier);
    if (hr)
        *hr = result;
    // Takes over the string, which is freed only after the return value below has been copied from
    // it.
    const UniqueBstr owned(identifier);
    return identifier ? std::wstring(identifier) : L"<null>";
}

// The returned ComPtr holds the only reference, so References() reads 1 until a camera object
// takes more. The reference counts expected in the tests build on this.
ComPtr<RecordingConfigCallback> NewConfigClient() {
    return ComPtr<RecordingConfigCallback>(new RecordingConfigCallback);
}

// Answers IUnknown only.
class PlainUnknown final : public IUnknown {
public:
    // A refused interface also sets the out pointer to null, as COM requires. The pointer is
    // handed out without AddRef, since the counts of this class are constant.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        *object = iid == __uuidof(IUnknown) ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    // The object lives on the test's stack, so no count may ever lead to its deletion.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

}  // namespace

// With an empty list position 0 is already outside it, hence E_INVALIDARG. E_FAIL is the answer
// for a camera that is listed but cannot be opened.
TEST_F(CameraManagerTest, NoCameraReachable) {
    Load(Description({}));
    CQuorinCamera camera;
    EXPECT_EQ(camera.GetCameraCount(), 0);
    EXPECT_EQ(Select(camera, 0), E_INVALIDARG);
    Velto::IVeltoDevice* device = nullptr;
    EXPECT_EQ(camera.GetActiveDevice(&device), E_FAIL);
}

TEST_F(CameraManagerTest, ListsCamerasAndOpensTheFirstFreeOne) {
    const CameraSpec first{.model = "QT-A", .serial = "11"};
    const CameraSpec second{.model = "QT-B", .serial = "22"};
    Load(Description({first, second}));
    // A camera held elsewhere stays in the list, so the count below is still 2. Only opening it
    // fails.
    veltotest::SetHeldByOtherApplication(FullName(first), true);

    CQuorinCamera camera;
    ASSERT_EQ(camera.GetCameraCount(), 2);
    BSTR text = nullptr;
    ASSERT_EQ(camera.GetCameraID(1, &text), S_OK);
    // The temporary owner lives until the end of the statement, long enough for the wstring to
    // copy the text. Afterwards text points to a freed string and must not be read before the next
    // call has replaced it.
    EXPECT_EQ(std::wstring(UniqueBstr(text).get()), Wide(FullName(second)));
    ASSERT_EQ(camera.GetCameraFriendlyName(0, &text), S_OK);
    EXPECT_EQ(std::wstring(UniqueBstr(text).get()), L"QT-A (11)");
    // These are the positions just below and just above the valid ones, 0 and 1. The reset to null
    // matters: text still holds the freed pointer from above, and the check for an untouched value
    // would fail on it.
    for (const int32_t outside : {-1, 2}) {
        text = nullptr;
        EXPECT_EQ(camera.GetCameraID(outside, &text), E_INVALIDARG);
        EXPECT_EQ(text, nullptr) << "out value untouched";
    }
    EXPECT_EQ(camera.GetCameraID(0, nullptr), E_POINTER);

    EXPECT_EQ(Select(camera, 0), E_FAIL);
    // The failed opening must not leave a device behind.
    EXPECT_EQ(veltotest::GetCameraState(FullName(first)).openDevices, 0);
    EXPECT_EQ(Select(camera, 1), S_OK);
    EXPECT_EQ(SelectedIdentifier(camera), Wide(FullName(second)));
    EXPECT_EQ(veltotest::GetCameraState(FullName(second)).openDevices, 1);

    // A position outside the list leaves the open camera open.
    EXPECT_EQ(Select(camera, 2), E_INVALIDARG);
    Velto::IVeltoDevice* device = nullptr;
    // S_OK here shows that the refused position did not close the second camera, because a camera
    // object with nothing open answers E_FAIL.
    ASSERT_EQ(camera.GetActiveDevice(&device), S_OK);
    bool migration = false;
    EXPECT_EQ(GetNodeBoolean(device->GetTLNodeMap(), "MigrationModeEnable", &migration), S_OK);
    EXPECT_TRUE(migration) << "switched on at opening";
}

// The camera stands on a format that is not supported. Opening must move it to a supported one,
// hide the unsupported entry in the node map and build the format list from the rest.
TEST_F(CameraManagerTest, UnsupportedCurrentPixelFormatSwitchesToTheBestSupportedOne) {
    // Any 8-bit format ranks above a deeper one, whatever their format indices.
    Load(Description({{.pixelFormats = {"YUV444Packed", "Mono8", "Mono12", "BayerRG8", "BayerRG12p"},
                       .extra = R"("pixelFormat": "YUV444Packed")"}}));
    CQuorinCamera camera;
    ASSERT_EQ(Select(camera, 0), S_OK);

    // Held to the end of the test, so it covers every use of nodeMap below.
    const auto lock = camera.LockCamera();
    GenApi::INodeMap* nodeMap = camera.GetDeviceNodeMap();
    GenICam::gcstring current;
    ASSERT_EQ(GetNodeEnumString(nodeMap, "PixelFormat", current), S_OK);
    // Mono8 and BayerRG8 are both 8 bits deep, and the Bayer format wins although Mono8 is listed
    // first. BayerRG12p loses to both for its depth.
    EXPECT_EQ(current, "BayerRG8");
    // The unsupported entries are hidden, the one the camera stood on included.
    std::vector<GenICam::gcstring> offered;
    ASSERT_EQ(GetNodeEnumEntryNames(nodeMap, "PixelFormat", offered), S_OK);
    EXPECT_EQ(offered, (std::vector<GenICam::gcstring>{"Mono8", "Mono12", "BayerRG8", "BayerRG12p"}));
    // Must stop the test when it fails, because the code below relies on exactly four positions.
    ASSERT_EQ(camera.GetFormatCount(), 4);
    std::vector<FormatIndex> indices(4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(camera.GetFormatIndexAt(uint32_t(i), &indices[size_t(i)]), S_OK);
    // The list does not keep the order of the camera's entries. Mono12 stands before BayerRG8 in
    // the node, yet kY12 comes after kByrg, so the 8-bit formats lead.
    EXPECT_EQ(indices, (std::vector<FormatIndex>{kY800, kByrg, kY12, kRg12p}));
}

// Mono12 is supported, so the switch at opening is not reserved for unsupported formats: a camera
// standing on a deeper format is moved to its 8-bit one as well.
TEST_F(CameraManagerTest, CameraOnADeeperFormatOpensInItsEightBitOneAndListsBoth) {
    Load(Description({{.pixelFormats = {"Mono12", "Mono8"}, .extra = R"("pixelFormat": "Mono12")"}}));
    CQuorinCamera camera;
    ASSERT_EQ(Select(camera, 0), S_OK);

    const auto lock = camera.LockCamera();
    GenICam::gcstring current;
    ASSERT_EQ(GetNodeEnumString(camera.GetDeviceNodeMap(), "PixelFormat", current), S_OK);
    EXPECT_EQ(current, "Mono8");
    ASSERT_EQ(camera.GetFormatCount(), 2);
    FormatIndex formatIndex = kNone;
    EXPECT_EQ(camera.GetFormatIndexAt(0, &formatIndex), S_OK);
    // Position 0 is the 8-bit format although the description names Mono12 first.
    EXPECT_EQ(formatIndex, kY800);
    EXPECT_EQ(camera.GetFormatIndexAt(1, &formatIndex), S_OK);
    EXPECT_EQ(formatIndex, kY12);
}

// The formats can be read only from an opened device, so the camera is opened once, found unusable
// and closed again before Select reports E_FAIL.
TEST_F(CameraManagerTest, CameraWithoutSupportedPixelFormatIsClosedAgain) {
    const CameraSpec camera{.pixelFormats = {"YUV444Packed"}};
    Load(Description({camera}));
    CQuorinCamera quorinCamera;
    EXPECT_EQ(Select(quorinCamera, 0), E_FAIL);
    EXPECT_EQ(veltotest::GetCameraState(FullName(camera)).opens, 1u) << "opened to read its formats";
    EXPECT_EQ(veltotest::GetCameraState(FullName(camera)).openDevices, 0);
    // A made-up non-null value that is never dereferenced. It proves that the failing call writes
    // null instead of leaving the pointer as it was.
    Velto::IVeltoDevice* device = reinterpret_cast<Velto::IVeltoDevice*>(1);
    EXPECT_EQ(quorinCamera.GetActiveDevice(&device), E_FAIL);
    EXPECT_EQ(device, nullptr);
}

// The SDK's reason goes to the caller as the thread's error information: a camera whose description
// cannot be used says so, not that it cannot be opened alone.
TEST_F(CameraManagerTest, WhyACameraCannotBeOpenedReachesTheCaller) {
    const CameraSpec described{.model = "QT-A"};
    Load(Description({described}));
    const char* reason = "the camera's description is not usable: the formula of PayloadSize nests too deep";
    // The fault strikes when the node map is fetched, with the device already created, so Select
    // also has something to clean up. The scope limits it to this camera.
    veltotest::InjectFault({.target = "IVeltoDevice::GetNodeMap",
                            .scope = FullName(described),
                            .description = reason,
                            .kind = genapiimpl::FaultKind::Runtime});
    CQuorinCamera camera;
    // Removes error information that earlier calls may have left on this thread, so that whatever
    // is found below was set by this Select.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(Select(camera, 0), E_FAIL);
    ComPtr<IErrorInfo> info;
    // GetErrorInfo returns S_FALSE and no object when nothing was set. The assertion therefore
    // protects the use of info, and the call also takes the object off the thread.
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    BSTR description = nullptr;
    ASSERT_EQ(info->GetDescription(&description), S_OK);
    EXPECT_EQ(std::wstring(UniqueBstr(description).get()), Wide(reason));
    EXPECT_EQ(veltotest::GetCameraState(FullName(described)).openDevices, 0);

    // The same camera object must succeed once the fault is gone, so a failed opening leaves no
    // lasting state in it.
    veltotest::ClearFaults();
    EXPECT_EQ(Select(camera, 0), S_OK);
}

TEST_F(CameraManagerTest, SelectionByIdentifier) {
    const CameraSpec first{.model = "QT-A"};
    const CameraSpec second{.model = "QT-B"};
    Load(Description({first, second}));
    CQuorinCamera camera;
    ASSERT_EQ(camera.SelectCameraByID(Wide(FullName(second)).c_str()), S_OK);
    EXPECT_EQ(SelectedIdentifier(camera), Wide(FullName(second)));

    // Well formed but not in the list. It is refused before the open camera is touched.
    EXPECT_EQ(camera.SelectCameraByID(L"QuorinGigE#QT-Z#9"), E_INVALIDARG);
    EXPECT_EQ(SelectedIdentifier(camera), Wide(FullName(second))) << "an unknown identifier keeps the camera open";

    // Gives the same result code as an unknown identifier but has the opposite effect: the open
    // camera is closed. A caller cannot tell the two cases apart by the code.
    EXPECT_EQ(camera.SelectCameraByID(L""), E_INVALIDARG);
    // Starts as S_OK, so the E_FAIL checked below must come from the call.
    HRESULT hr = S_OK;
    EXPECT_EQ(SelectedIdentifier(camera, &hr), L"") << "empty, not null";
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(veltotest::GetCameraState(FullName(second)).openDevices, 0);
    EXPECT_EQ(camera.SelectCameraByID(nullptr), E_INVALIDARG);
}

// A camera can be open in one object at a time, even within one process. The refused attempt of
// the second object neither disturbs the first nor keeps the second from opening another camera.
TEST_F(CameraManagerTest, TwoCameraObjectsOpenTwoCameras) {
    const CameraSpec first{.model = "QT-A"};
    const CameraSpec second{.model = "QT-B"};
    Load(Description({first, second}));
    CQuorinCamera one;
    CQuorinCamera two;
    ASSERT_EQ(Select(one, 0), S_OK);
    EXPECT_EQ(Select(two, 0), E_FAIL) << "the first camera is held by the other object";
    ASSERT_EQ(Select(two, 1), S_OK);
    EXPECT_EQ(SelectedIdentifier(one), Wide(FullName(first)));
    EXPECT_EQ(SelectedIdentifier(two), Wide(FullName(second)));
}

TEST_F(CameraManagerTest, CookiesCountFromZeroAndAreNeverReused) {
    Load(Description({{}}));
    CQuorinCamera camera;
    // No camera is opened in this test: clients can register and leave while none is selected.
    const ComPtr<RecordingConfigCallback> client = NewConfigClient();
    int32_t cookies[3] = {-1, -1, -1};
    ASSERT_EQ(camera.AddConfigCallback(client.Get(), &cookies[0]), S_OK);
    ASSERT_EQ(camera.AddConfigCallback(client.Get(), &cookies[1]), S_OK);
    EXPECT_EQ(cookies[0], 0);
    EXPECT_EQ(cookies[1], 1);
    // One reference is held by the test's ComPtr and one by each of the two registrations.
    // Registering the same client twice gives two independent entries.
    EXPECT_EQ(client->References(), 3u);

    EXPECT_EQ(camera.RemoveConfigCallback(0), S_OK);
    // The cookie was used up by the first removal, and the client's other registration is not
    // taken in its place.
    EXPECT_EQ(camera.RemoveConfigCallback(0), E_INVALIDARG);
    EXPECT_FALSE(camera.IsConfigCallbackSet(0));
    EXPECT_TRUE(camera.IsConfigCallbackSet(1));
    ASSERT_EQ(camera.AddConfigCallback(client.Get(), &cookies[2]), S_OK);
    // Number 0 is free again but is not given out, so an outdated cookie can never hit a later
    // registration.
    EXPECT_EQ(cookies[2], 2);

    // Lacks the callback interface, which gives E_FAIL, whereas missing arguments give E_POINTER.
    // The value -7 can be no cookie, so any write to it would show.
    PlainUnknown notAClient;
    int32_t untouched = -7;
    EXPECT_EQ(camera.AddConfigCallback(&notAClient, &untouched), E_FAIL);
    EXPECT_EQ(untouched, -7);
    EXPECT_EQ(camera.AddConfigCallback(nullptr, &untouched), E_POINTER);
    EXPECT_EQ(camera.AddConfigCallback(client.Get(), nullptr), E_POINTER);
}

TEST_F(CameraManagerTest, ConfigCallbacksFollowEveryOpeningAndRelease) {
    const CameraSpec first{.model = "QT-A"};
    const CameraSpec second{.model = "QT-B"};
    Load(Description({first, second}));
    const ComPtr<RecordingConfigCallback> client = NewConfigClient();
    // Declared outside the block because the block's end destroys the camera object, and the
    // events are compared with this number afterwards.
    size_t eventsBeforeTheEnd = 0;
    {
        CQuorinCamera camera;
        int32_t cookie = -1;
        ASSERT_EQ(camera.AddConfigCallback(client.Get(), &cookie), S_OK);
        EXPECT_TRUE(client->Events().empty()) << "registering tells nothing";

        ASSERT_EQ(Select(camera, 0), S_OK);
        // Used later only to build the expected event text. The next Select closes this device, so
        // the pointer must not be used for calls after that.
        Velto::IVeltoDevice* firstDevice = nullptr;
        ASSERT_EQ(camera.GetActiveDevice(&firstDevice), S_OK);
        // Selecting the open camera again closes and reopens it.
        ASSERT_EQ(Select(camera, 0), S_OK);
        Velto::IVeltoDevice* reopened = nullptr;
        ASSERT_EQ(camera.GetActiveDevice(&reopened), S_OK);
        // A selection that fails: the clients hear of the release only.
        veltotest::SetHeldByOtherApplication(FullName(second), true);
        EXPECT_EQ(Select(camera, 1), E_FAIL);

        // Every selection releases first, also with no camera open.
        const std::vector<std::string> events = client->Events();
        // The first two selections give two events each, a release and an opening. The failing
        // third gives at least one release, and more are tolerated. The assertion also keeps
        // begin() + 4 below within the vector.
        ASSERT_GE(events.size(), 5u);
        EXPECT_EQ(
            std::vector<std::string>(events.begin(), events.begin() + 4),
            (std::vector<std::string>{kInvalidEvent, ValidEvent(firstDevice), kInvalidEvent, ValidEvent(reopened)}));
        // From here on there may be releases only. A "Valid" event would announce a camera that
        // was never opened.
        for (size_t i = 4; i < events.size(); ++i)
            EXPECT_EQ(events[i], kInvalidEvent) << "event " << i;
        eventsBeforeTheEnd = events.size();
    }
    const std::vector<std::string> events = client->Events();
    // Exactly one more event comes from the destructor, although the failed selection had already
    // released the camera.
    ASSERT_EQ(events.size(), eventsBeforeTheEnd + 1);
    EXPECT_EQ(events.back(), kInvalidEvent) << "the camera object's end is a release too";
    // The reference left is that of the test's own ComPtr.
    EXPECT_EQ(client->References(), 1u) << "the camera object gave its reference back";
}

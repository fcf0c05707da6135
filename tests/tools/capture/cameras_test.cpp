// Choosing the camera behind a device through IQuorinGenICamSource, against a small stand-in of
// the interface: by position, identifier or friendly name, without reopening the open camera, and
// the messages for cameras that are missing or cannot be opened.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorin.h"
#include "tests/support/fakecamerasource.h"
#include "tools/capture/cameras.h"
#include "tools/capture/errortext.h"

namespace {

// Each entry starts with the identifier, then the friendly name. Positions count from zero, so
// choice "1" means the QM-1280U.
const std::vector<FakeCamera> kTwoCameras = {
    {L"QuorinGigE#QC-1920C#40000001", L"QC-1920C (40000001)"},
    {L"QuorinUsb#QM-1280U#50000001", L"QM-1280U (50000001)"},
};

// An empty result means that no CaptureError was thrown. It cannot pass for one of the expected
// messages, since none of those is empty.
std::wstring ErrorOf(IUnknown* source, const std::wstring& choice) {
    try {
        ChooseCamera(source, L"Quorin GenICam Source", choice);
    } catch (const CaptureError& error) {
        return error.Message();
    }
    return L"";
}

TEST(ChooseCamera, OpensTheCameraNamedByPositionIdentifierOrFriendlyName) {
    for (const wchar_t* choice : {L"1", L"QuorinUsb#QM-1280U#50000001", L"QM-1280U (50000001)"}) {
        // Each form of the choice gets a fresh source with camera 0 open, so ending at camera 1
        // proves that this form made the switch.
        FakeCameraSource source(kTwoCameras, 0);
        EXPECT_EQ(ChooseCamera(&source, L"device", choice), L"QM-1280U (50000001)") << choice;
        EXPECT_EQ(source.open, 1) << choice;
    }
}

TEST(ChooseCamera, KeepsTheOpenCameraWithoutReopeningIt) {
    FakeCameraSource source(kTwoCameras, 1);
    EXPECT_EQ(ChooseCamera(&source, L"device", L""), L"QM-1280U (50000001)");
    EXPECT_EQ(ChooseCamera(&source, L"device", L"1"), L"QM-1280U (50000001)");
    // The names alone would also match after a needless reopening; the selection count shows that
    // neither the empty choice nor the open camera's own position caused one.
    EXPECT_EQ(source.selections, 0);
}

TEST(ChooseCamera, SaysWhatIsMissing) {
    struct Case {
        std::vector<FakeCamera> cameras;
        int open;
        const wchar_t* choice;
        const wchar_t* message;
    };
    // An open value of -1 means that no camera is open. With two cameras the valid positions are 0
    // and 1, so "2" is the first one out of range. The last two cases differ in the camera's own
    // error text: without one the message suggests another program, with one it gives that text
    // instead.
    const Case cases[] = {
        {kTwoCameras, -1, L"", L"no camera: "},
        {{}, -1, L"0", L"no camera: the device finds no camera connected"},
        {kTwoCameras, 0, L"2", L"there is no camera 2"},
        {kTwoCameras, 0, L"QC-9999", L"no camera is named \"QC-9999\""},
        {{{L"a", L"held camera", false}},
         -1,
         L"0",
         L"the camera held camera cannot be opened (is another program using it?): "},
        {{{L"a", L"bad camera", false, L"the camera's description is not usable: the formula of X nests too deep"}},
         -1,
         L"0",
         L"the camera bad camera cannot be opened: the camera's description is not usable: the formula of X nests "
         L"too deep"},
    };
    for (const Case& c : cases) {
        FakeCameraSource source(c.cameras, c.open);
        const std::wstring message = ErrorOf(&source, c.choice);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. Messages ending in a colon and a space therefore leave the text after them open.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << "\"" << c.choice << "\" gave: " << message.c_str();
    }
}

TEST(ChooseCamera, DevicesWithoutTheInterfaceHaveNoCameraToChoose) {
    // Any COM object without the interface: the error object of the system will do.
    ICreateErrorInfo* other = nullptr;
    ASSERT_EQ(S_OK, CreateErrorInfo(&other));
    // Without a choice, a device lacking the interface yields an empty name and no error; only an
    // explicit choice makes it fail.
    EXPECT_EQ(ChooseCamera(other, L"webcam", L""), L"");
    EXPECT_NE(ErrorOf(other, L"0").find(L"has no cameras to choose from"), std::wstring::npos);
    // CreateErrorInfo handed over a reference in a raw pointer, so it is released by hand.
    other->Release();
}

}  // namespace

// Creating the module's classes in this process: every entry, and which camera a filter takes.
#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/classids.h"
#include "platform/velto/veltotest.h"
#include "tests/module/emulatedcameras.h"
#include "tests/module/sourcemodule.h"
#include "tests/support/cominit.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr char kNoFreeCamera[] = "Failed to select free camera.";

// A record counts only when text, level and category all match, so the same message logged at
// another level reads as zero. SetUp clears the log, so a count covers the current test.
size_t CountLogged(const char* text) {
    const auto records = veltotest::LogRecords();
    return std::count_if(records.begin(), records.end(), [&](const veltotest::LogRecord& record) {
        return record.text == text && record.level == 256 && record.category == "velto.GenICamSource";
    });
}

int OpenDevices(const std::string& camera) {
    return veltotest::GetCameraState(camera).openDevices;
}

// The emulated cameras and the log are shared by the whole process, so the cameras are reset on
// both sides of a test. m_com is built before SetUp and destroyed after TearDown, so the ComPtr
// locals of a test body are released while it still lives.
class Creation : public testing::Test {
protected:
    void SetUp() override {
        ResetCameras();
        veltotest::ClearLog();
    }
    void TearDown() override { ResetCameras(); }

    ScopedComInit m_com;
};

TEST_F(Creation, EveryFilterEntryBuildsAFilterThatReportsTheFirstEntrysClass) {
    for (const CLSID& entry : {CLSID_QuorinGenICamSource, CLSID_QuorinGenICamSource2, CLSID_QuorinGenICamSource3,
                               CLSID_QuorinGenICamSource4}) {
        // Declared inside the loop so that each filter is gone before the next entry is created.
        // There are two default cameras, and four filters alive at once would run out of them.
        ComPtr<IBaseFilter> filter;
        ASSERT_EQ(SourceModule::Get().CreateFilter(entry, &filter), S_OK);
        CLSID reported = {};
        ASSERT_EQ(filter->GetClassID(&reported), S_OK);
        EXPECT_EQ(reported, CLSID_QuorinGenICamSource);
    }
}

TEST_F(Creation, CameraSetupEntryBuildsThePageWithoutAnyCamera) {
    LoadCameras({});
    ComPtr<IPropertyPage> page;
    ASSERT_EQ(SourceModule::Get().Create(CLSID_QuorinCameraSetupPage, IID_PPV_ARGS(&page)), S_OK);
    PROPPAGEINFO info{};
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    EXPECT_STREQ(info.pszTitle, L"Camera Source");
    EXPECT_GT(info.size.cx, 0);
    // GetPageInfo hands over a title allocated with the COM task allocator, and the caller has to
    // free it.
    CoTaskMemFree(info.pszTitle);

    // It is offered only for objects with the camera-selection interface.
    ComPtr<IUnknown> other;
    // The page itself serves as the object to refuse, since it is at hand and does not offer that
    // interface.
    ASSERT_EQ(page.As(&other), S_OK);
    IUnknown* objects[] = {other.Get()};
    EXPECT_EQ(page->SetObjects(1, objects), E_NOINTERFACE);
}

TEST_F(Creation, TwoFiltersTakeTwoCamerasAndAThirdFindsNoneFree) {
    ComPtr<IBaseFilter> first, second, third;
    ASSERT_EQ(SourceModule::Get().CreateFilter(&first), S_OK);
    // The device is already open when CreateFilter returns: a filter takes its camera on creation,
    // not when a graph connects or runs it.
    EXPECT_EQ(OpenDevices(kDefaultColourCamera), 1);
    EXPECT_EQ(OpenDevices(kDefaultMonoCamera), 0);
    ASSERT_EQ(SourceModule::Get().CreateFilter(&second), S_OK);
    EXPECT_EQ(OpenDevices(kDefaultMonoCamera), 1);

    EXPECT_EQ(SourceModule::Get().CreateFilter(&third), E_FAIL);
    EXPECT_EQ(third, nullptr);
    EXPECT_EQ(CountLogged(kNoFreeCamera), 1u);

    // This is the only reference, so resetting it destroys the filter, which must give its camera
    // back.
    first.Reset();
    EXPECT_EQ(OpenDevices(kDefaultColourCamera), 0);
}

TEST_F(Creation, DeviceNOpensCameraNWhenItIsFreeElseTheFirstFreeOne) {
    struct Step {
        const CLSID* entry;
        // Compared by address below, so it must point to one of the two default camera constants
        // themselves. A copy with the same text would be taken for the mono camera.
        const std::string* opens;  // null: none is free
    };
    // Entry 2 alone is the second camera; entry 1 then still finds the first. Entry 2 again finds
    // both taken; entry 3, with no third camera, takes the first free one.
    const std::vector<std::vector<Step>> runs = {
        {{&CLSID_QuorinGenICamSource2, &kDefaultMonoCamera},
         {&CLSID_QuorinGenICamSource, &kDefaultColourCamera},
         {&CLSID_QuorinGenICamSource2, nullptr}},
        {{&CLSID_QuorinGenICamSource, &kDefaultColourCamera}, {&CLSID_QuorinGenICamSource2, &kDefaultMonoCamera}},
        {{&CLSID_QuorinGenICamSource, &kDefaultColourCamera}, {&CLSID_QuorinGenICamSource, &kDefaultMonoCamera}},
        {{&CLSID_QuorinGenICamSource3, &kDefaultColourCamera}},
    };
    for (size_t run = 0; run < runs.size(); ++run) {
        SCOPED_TRACE(run);
        // Holds the filters of one run so that their cameras stay taken for its later steps. It is
        // destroyed at the end of the run, and the next run starts with both cameras free.
        std::vector<ComPtr<IBaseFilter>> filters;
        for (const Step& step : runs[run]) {
            // Counts are compared with those before the step because earlier filters still hold
            // theirs. In the first run's second step mono stays at 1 while colour goes from 0 to
            // 1.
            const int colourBefore = OpenDevices(kDefaultColourCamera);
            const int monoBefore = OpenDevices(kDefaultMonoCamera);
            ComPtr<IBaseFilter> filter;
            const HRESULT hr = SourceModule::Get().CreateFilter(*step.entry, &filter);
            if (!step.opens) {
                EXPECT_EQ(hr, E_FAIL);
                continue;
            }
            ASSERT_EQ(hr, S_OK);
            const bool colour = step.opens == &kDefaultColourCamera;
            EXPECT_EQ(OpenDevices(kDefaultColourCamera), colourBefore + (colour ? 1 : 0)) << *step.opens;
            EXPECT_EQ(OpenDevices(kDefaultMonoCamera), monoBefore + (colour ? 0 : 1)) << *step.opens;
            filters.push_back(filter);
        }
    }
}

TEST_F(Creation, CameraHeldElsewhereIsPassedOver) {
    veltotest::SetHeldByOtherApplication(kDefaultColourCamera, true);
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(SourceModule::Get().CreateFilter(&filter), S_OK);
    // The other application's hold is not counted here, so 0 shows that the filter left no open
    // device behind on the camera it skipped.
    EXPECT_EQ(OpenDevices(kDefaultColourCamera), 0);
    EXPECT_EQ(OpenDevices(kDefaultMonoCamera), 1);
    EXPECT_EQ(CountLogged(kNoFreeCamera), 0u);
}

TEST_F(Creation, EveryCameraHeldElsewhereFailsWithOneMessage) {
    veltotest::SetHeldByOtherApplication(kDefaultColourCamera, true);
    veltotest::SetHeldByOtherApplication(kDefaultMonoCamera, true);
    ComPtr<IBaseFilter> filter;
    EXPECT_EQ(SourceModule::Get().CreateFilter(&filter), E_FAIL);
    // The message comes once for the whole search, not once for each camera that was tried.
    EXPECT_EQ(CountLogged(kNoFreeCamera), 1u);
}

TEST_F(Creation, NoCameraAtAllFailsSilently) {
    // Without transport layers the camera list is empty rather than fully taken, and that case
    // must fail without the message.
    veltotest::LoadDescription(R"({"transportLayers": []})");
    ComPtr<IBaseFilter> filter;
    EXPECT_EQ(SourceModule::Get().CreateFilter(&filter), E_FAIL);
    EXPECT_EQ(CountLogged(kNoFreeCamera), 0u);
}

TEST_F(Creation, ModuleCanUnloadOnceEveryObjectIsGone) {
    {
        // The inner scope releases the filter before the second check. While it lives, the module
        // has to answer S_FALSE.
        ComPtr<IBaseFilter> filter;
        ASSERT_EQ(SourceModule::Get().CreateFilter(&filter), S_OK);
        EXPECT_EQ(SourceModule::Get().CanUnloadNow(), S_FALSE);
    }
    EXPECT_EQ(SourceModule::Get().CanUnloadNow(), S_OK);
}

}  // namespace

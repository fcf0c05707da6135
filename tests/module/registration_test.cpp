// Registration with regsvr32 in the test prefix: the four entries become video capture sources
// that hosts find through the system device enumerator, and leave again on unregistration.
#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "module/classids.h"
#include "tests/module/emulatedcameras.h"
#include "tests/module/sourcemodule.h"
#include "tests/support/cominit.h"
#include "tests/support/devices.h"
#include "tests/support/dllregistration.h"

using Microsoft::WRL::ComPtr;

namespace {

const std::vector<std::wstring> kEntries = {L"Quorin GenICam Source", L"Quorin GenICam Source 2",
                                            L"Quorin GenICam Source 3", L"Quorin GenICam Source 4"};

bool Lists(const std::vector<std::wstring>& names, const std::wstring& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(Registration, EntriesAreVideoCaptureSourcesUntilUnregistered) {
  ScopedComInit com;
  ResetCameras();
  {
    ScopedRegsvr32 registration(PathBesideExecutable(kSourceModuleFile));
    ASSERT_EQ(registration.RegisterResult(), 0);
    const auto capture = DeviceNames(CLSID_VideoInputDeviceCategory);
    const auto directShowFilters = DeviceNames(CLSID_LegacyAmFilterCategory);
    for (const std::wstring& entry : kEntries) {
      EXPECT_TRUE(Lists(capture, entry)) << testing::PrintToString(entry);
      EXPECT_FALSE(Lists(directShowFilters, entry)) << testing::PrintToString(entry);
    }
    // A host binds the device and gets the filter on the first free camera.
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(BindDevice(CLSID_VideoInputDeviceCategory, kEntries[2], &filter), S_OK);
    CLSID clsid = {};
    ASSERT_EQ(filter->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_QuorinGenICamSource);
  }
  const auto capture = DeviceNames(CLSID_VideoInputDeviceCategory);
  for (const std::wstring& entry : kEntries) {
    EXPECT_FALSE(Lists(capture, entry)) << testing::PrintToString(entry);
  }
}

}  // namespace

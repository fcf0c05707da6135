// Choosing the camera behind a device through IQuorinGenICamSource, against a small stand-in of
// the interface: by position, identifier or friendly name, without reopening the open camera, and
// the messages for cameras that are missing or cannot be opened.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorin.h"
#include "tools/capture/cameras.h"
#include "tools/capture/errortext.h"

namespace {

struct FakeCamera {
  std::wstring identifier;
  std::wstring friendlyName;
  bool opens = true;
};

// Lives on the test's stack: references are not counted.
class FakeCameraSource : public IQuorinGenICamSource {
 public:
  explicit FakeCameraSource(std::vector<FakeCamera> cameras, int open = -1)
      : m_cameras(std::move(cameras)), m_open(open) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid != IID_IUnknown && riid != IID_IQuorinGenICamSource) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    *ppv = static_cast<IQuorinGenICamSource*>(this);
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }

  STDMETHODIMP GetCameraCount(LONG* count) override {
    *count = LONG(m_cameras.size());
    return S_OK;
  }
  STDMETHODIMP GetCameraID(LONG index, BSTR* id) override {
    if (index < 0 || size_t(index) >= m_cameras.size()) return E_INVALIDARG;
    *id = SysAllocString(m_cameras[index].identifier.c_str());
    return S_OK;
  }
  STDMETHODIMP GetCameraFriendlyName(LONG index, BSTR* name) override {
    if (index < 0 || size_t(index) >= m_cameras.size()) return E_INVALIDARG;
    *name = SysAllocString(m_cameras[index].friendlyName.c_str());
    return S_OK;
  }
  STDMETHODIMP GetSelectedCamera(BSTR* id) override {
    *id = SysAllocString(m_open < 0 ? L"" : m_cameras[m_open].identifier.c_str());
    return m_open < 0 ? E_FAIL : S_OK;
  }
  STDMETHODIMP SelectCamera(BSTR id) override {
    ++selections;
    for (size_t i = 0; i < m_cameras.size(); ++i) {
      if (m_cameras[i].identifier != id) continue;
      m_open = m_cameras[i].opens ? int(i) : -1;
      return m_cameras[i].opens ? S_OK : E_FAIL;
    }
    return E_INVALIDARG;
  }

  int Open() const { return m_open; }
  int selections = 0;

 private:
  std::vector<FakeCamera> m_cameras;
  int m_open;
};

const std::vector<FakeCamera> kTwoCameras = {
    {L"QuorinGigE#QC-1920C#40000001", L"QC-1920C (40000001)"},
    {L"QuorinUsb#QM-1280U#50000001", L"QM-1280U (50000001)"},
};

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
    FakeCameraSource source(kTwoCameras, 0);
    EXPECT_EQ(ChooseCamera(&source, L"device", choice), L"QM-1280U (50000001)") << choice;
    EXPECT_EQ(source.Open(), 1) << choice;
  }
}

TEST(ChooseCamera, KeepsTheOpenCameraWithoutReopeningIt) {
  FakeCameraSource source(kTwoCameras, 1);
  EXPECT_EQ(ChooseCamera(&source, L"device", L""), L"QM-1280U (50000001)");
  EXPECT_EQ(ChooseCamera(&source, L"device", L"1"), L"QM-1280U (50000001)");
  EXPECT_EQ(source.selections, 0);
}

TEST(ChooseCamera, SaysWhatIsMissing) {
  struct Case {
    std::vector<FakeCamera> cameras;
    int open;
    const wchar_t* choice;
    const wchar_t* message;
  };
  const Case cases[] = {
      {kTwoCameras, -1, L"", L"no camera: "},
      {{}, -1, L"0", L"no camera: the device finds no camera connected"},
      {kTwoCameras, 0, L"2", L"there is no camera 2"},
      {kTwoCameras, 0, L"QC-9999", L"no camera is named \"QC-9999\""},
      {{{L"a", L"held camera", false}}, -1, L"0", L"the camera held camera cannot be opened"},
  };
  for (const Case& c : cases) {
    FakeCameraSource source(c.cameras, c.open);
    const std::wstring message = ErrorOf(&source, c.choice);
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << "\"" << c.choice << "\" gave: " << message.c_str();
  }
}

TEST(ChooseCamera, DevicesWithoutTheInterfaceHaveNoCameraToChoose) {
  // Any COM object without the interface: the error object of the system will do.
  ICreateErrorInfo* other = nullptr;
  ASSERT_EQ(S_OK, CreateErrorInfo(&other));
  EXPECT_EQ(ChooseCamera(other, L"webcam", L""), L"");
  EXPECT_NE(ErrorOf(other, L"0").find(L"has no cameras to choose from"), std::wstring::npos);
  other->Release();
}

}  // namespace

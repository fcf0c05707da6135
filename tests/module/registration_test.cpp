// Registration with regsvr32 in the test prefix: the four entries become video capture sources
// that hosts find through the system device enumerator, the type library in the module's file is
// registered for clients of the custom interfaces, and both leave again on unregistration.
#include <windows.h>
#include <dshow.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <utility>
#include <vector>

#include "common/classids.h"
#include "tests/module/emulatedcameras.h"
#include "tests/module/refusingfiltermapper.h"
#include "tests/module/sourcemodule.h"
#include "tests/support/cominit.h"
#include "tests/support/devices.h"
#include "tests/support/dllregistration.h"

using Microsoft::WRL::ComPtr;

namespace {

// The library identifier the module's type library carries.
constexpr GUID kLibraryId = {0xB49E3A60, 0x7D12, 0x4F85, {0xA3, 0xC7, 0x5E, 0x08, 0x29, 0xD1, 0xB6, 0xFA}};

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

// Frees a BSTR handed out by a type library.
class OwnedBstr {
public:
    OwnedBstr() = default;
    ~OwnedBstr() { SysFreeString(m_value); }
    OwnedBstr(const OwnedBstr&) = delete;
    OwnedBstr& operator=(const OwnedBstr&) = delete;
    BSTR* Out() { return &m_value; }
    std::wstring Text() const { return m_value ? std::wstring(m_value) : std::wstring(); }

private:
    BSTR m_value = nullptr;
};

struct Documentation {
    std::wstring name;
    std::wstring helpString;
};

// Name and help string of the library itself (index -1) or of one of its types.
Documentation DocumentationOf(ITypeLib* library, INT index) {
    OwnedBstr name;
    OwnedBstr helpString;
    EXPECT_EQ(library->GetDocumentation(index, name.Out(), helpString.Out(), nullptr, nullptr), S_OK);
    return {name.Text(), helpString.Text()};
}

Documentation DocumentationOf(ITypeInfo* type, MEMBERID member) {
    OwnedBstr name;
    OwnedBstr helpString;
    EXPECT_EQ(type->GetDocumentation(member, name.Out(), helpString.Out(), nullptr, nullptr), S_OK);
    return {name.Text(), helpString.Text()};
}

HRESULT LoadRegisteredLibrary(ComPtr<ITypeLib>* library) {
    return LoadRegTypeLib(kLibraryId, 1, 0, 0, library->ReleaseAndGetAddressOf());
}

// Paths compared case-insensitively and without the long-path prefix, which Wine adds to the
// path it records for a type library.
std::wstring ComparablePath(std::wstring text) {
    const std::wstring kLongPathPrefix = L"\\\\?\\";
    if (text.starts_with(kLongPathPrefix))
        text.erase(0, kLongPathPrefix.size());
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return text;
}

// The default value of a key under HKEY_CLASSES_ROOT, or nothing when the key is absent.
bool ReadClassesValue(const wchar_t* subKey, std::wstring* value) {
    wchar_t buffer[MAX_PATH] = {};
    DWORD size = sizeof(buffer);
    if (RegGetValueW(HKEY_CLASSES_ROOT, subKey, nullptr, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) {
        return false;
    }
    *value = buffer;
    return true;
}

TEST(Registration, TypeLibraryFromTheModuleDescribesTheCustomInterfaces) {
    ScopedComInit com;
    const std::wstring modulePath = PathBesideExecutable(kSourceModuleFile);
    ScopedRegsvr32 registration(modulePath);
    ASSERT_EQ(registration.RegisterResult(), 0);

    ComPtr<ITypeLib> library;
    ASSERT_EQ(LoadRegisteredLibrary(&library), S_OK);
    OwnedBstr registeredPath;
    ASSERT_EQ(QueryPathOfRegTypeLib(kLibraryId, 1, 0, 0, registeredPath.Out()), S_OK);
    EXPECT_EQ(ComparablePath(registeredPath.Text()), ComparablePath(modulePath));

    const Documentation about = DocumentationOf(library.Get(), -1);
    EXPECT_EQ(about.name, L"QuorinGenICamSource");
    EXPECT_EQ(about.helpString, L"Quorin GenICam DirectShow Source Filter Type Library");

    struct ExpectedType {
        const wchar_t* name;
        TYPEKIND kind;
    };
    const ExpectedType kTypes[] = {
        {L"IQuorinGenICamSource", TKIND_INTERFACE},
        {L"IQuorinGenICamConfigControl", TKIND_INTERFACE},
        {L"INT_PTR", TKIND_ALIAS},
        {L"IQuorinGenICamConfigCallback", TKIND_INTERFACE},
        {L"CQuorinGenICamSource", TKIND_COCLASS},
    };
    ASSERT_EQ(library->GetTypeInfoCount(), std::size(kTypes));
    for (UINT i = 0; i < std::size(kTypes); ++i) {
        EXPECT_EQ(DocumentationOf(library.Get(), i).name, kTypes[i].name) << i;
        TYPEKIND kind = TKIND_MAX;
        ASSERT_EQ(library->GetTypeInfoType(i, &kind), S_OK);
        EXPECT_EQ(kind, kTypes[i].kind) << i;
    }

    // A device address fits the alias on a 64-bit host.
    ComPtr<ITypeInfo> alias;
    ASSERT_EQ(library->GetTypeInfo(2, &alias), S_OK);
    TYPEATTR* aliasAttributes = nullptr;
    ASSERT_EQ(alias->GetTypeAttr(&aliasAttributes), S_OK);
    EXPECT_EQ(aliasAttributes->tdescAlias.vt, sizeof(void*) == 8 ? VT_I8 : VT_I4);
    alias->ReleaseTypeAttr(aliasAttributes);

    // The creatable class is the filter's, with the camera-selection interface as its default.
    ComPtr<ITypeInfo> filterClass;
    ASSERT_EQ(library->GetTypeInfo(4, &filterClass), S_OK);
    TYPEATTR* classAttributes = nullptr;
    ASSERT_EQ(filterClass->GetTypeAttr(&classAttributes), S_OK);
    EXPECT_EQ(classAttributes->guid, CLSID_QuorinGenICamSource);
    const UINT implementedCount = classAttributes->cImplTypes;
    filterClass->ReleaseTypeAttr(classAttributes);
    ASSERT_EQ(implementedCount, 2u);
    const wchar_t* const kImplemented[] = {L"IQuorinGenICamSource", L"IQuorinGenICamConfigControl"};
    for (UINT i = 0; i < implementedCount; ++i) {
        INT flags = 0;
        ASSERT_EQ(filterClass->GetImplTypeFlags(i, &flags), S_OK);
        EXPECT_EQ((flags & IMPLTYPEFLAG_FDEFAULT) != 0, i == 0) << i;
        HREFTYPE reference = 0;
        ASSERT_EQ(filterClass->GetRefTypeOfImplType(i, &reference), S_OK);
        ComPtr<ITypeInfo> implemented;
        ASSERT_EQ(filterClass->GetRefTypeInfo(reference, &implemented), S_OK);
        EXPECT_EQ(DocumentationOf(implemented.Get(), MEMBERID_NIL).name, kImplemented[i]) << i;
    }

    // Clients call the camera-selection interface through its vtable: the method order is the
    // contract.
    ComPtr<ITypeInfo> source;
    ASSERT_EQ(library->GetTypeInfo(0, &source), S_OK);
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(source->GetTypeAttr(&attributes), S_OK);
    const UINT methodCount = attributes->cFuncs;
    source->ReleaseTypeAttr(attributes);
    const Documentation kMethods[] = {
        {L"GetCameraCount", L"Get the number of available cameras."},
        {L"GetCameraID", L"Get the cameras identifier."},
        {L"GetSelectedCamera", L"Get the identifier of the selected camera."},
        {L"SelectCamera", L"Select camera."},
        {L"GetCameraFriendlyName", L"Get the freindly name of the selected camera."},
    };
    ASSERT_EQ(methodCount, std::size(kMethods));
    for (UINT i = 0; i < methodCount; ++i) {
        FUNCDESC* function = nullptr;
        ASSERT_EQ(source->GetFuncDesc(i, &function), S_OK);
        const MEMBERID member = function->memid;
        // Slots 0 to 2 are IUnknown's.
        EXPECT_EQ(function->oVft, static_cast<SHORT>((3 + i) * sizeof(void*))) << i;
        source->ReleaseFuncDesc(function);
        const Documentation method = DocumentationOf(source.Get(), member);
        EXPECT_EQ(method.name, kMethods[i].name) << i;
        EXPECT_EQ(method.helpString, kMethods[i].helpString) << i;
    }
}

TEST(Registration, CameraSetupPageIsAComServerOnly) {
    ScopedComInit com;
    const std::wstring modulePath = PathBesideExecutable(kSourceModuleFile);
    ScopedRegsvr32 registration(modulePath);
    ASSERT_EQ(registration.RegisterResult(), 0);

    const wchar_t kPageKey[] = L"CLSID\\{6E27B5D4-18FA-4C93-8B05-D9C6A3E1F742}";
    std::wstring name;
    ASSERT_TRUE(ReadClassesValue(kPageKey, &name));
    EXPECT_EQ(name, L"Camera Setup");
    std::wstring server;
    ASSERT_TRUE(ReadClassesValue((std::wstring(kPageKey) + L"\\InprocServer32").c_str(), &server));
    EXPECT_EQ(ComparablePath(server), ComparablePath(modulePath));
    for (const GUID& category : {CLSID_VideoInputDeviceCategory, CLSID_LegacyAmFilterCategory}) {
        EXPECT_FALSE(Lists(DeviceNames(category), L"Camera Setup"));
    }
}

// Unregistration goes on past steps that find nothing to remove and counts them: none gives the
// kit's S_OK, one or two S_FALSE, more E_FAIL. Wine reports a type library that is not registered
// as a failure (E_INVALIDARG), and the filter mapper an instance that is not in its category
// (ERROR_FILE_NOT_FOUND); the kit counts absent COM server keys as removed.
TEST(Registration, UnregistrationCountsWhatWasAlreadyGone) {
    ScopedComInit com;
    const std::wstring modulePath = PathBesideExecutable(kSourceModuleFile);
    struct Case {
        const char* name;
        bool removeTypeLibraryFirst;
        bool unregisterTwice;
        HRESULT expected;
    };
    const Case kCases[] = {
        {"everything registered", false, false, S_OK},
        {"type library already gone", true, false, S_FALSE},
        {"type library and the four instances already gone", false, true, E_FAIL},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ScopedRegsvr32 registration(modulePath);
        ASSERT_EQ(registration.RegisterResult(), 0);
        ComPtr<ITypeLib> library;
        ASSERT_EQ(LoadRegisteredLibrary(&library), S_OK);
        library.Reset();
        if (c.removeTypeLibraryFirst) {
            ASSERT_EQ(UnRegisterTypeLib(kLibraryId, 1, 0, 0, sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32), S_OK);
        }
        if (c.unregisterTwice) {
            ASSERT_EQ(CallRegistrationEntry(modulePath, true), S_OK);
        }
        EXPECT_EQ(CallRegistrationEntry(modulePath, true), c.expected);
        EXPECT_NE(LoadRegisteredLibrary(&library), S_OK);
        EXPECT_FALSE(Lists(DeviceNames(CLSID_VideoInputDeviceCategory), kEntries[0]));
    }
}

// Unregisters the module at the end of a test that registered it by its entry point.
class UnregisterAtEnd {
public:
    explicit UnregisterAtEnd(std::wstring modulePath) : m_modulePath(std::move(modulePath)) {}
    ~UnregisterAtEnd() { CallRegistrationEntry(m_modulePath, true); }
    UnregisterAtEnd(const UnregisterAtEnd&) = delete;
    UnregisterAtEnd& operator=(const UnregisterAtEnd&) = delete;

private:
    const std::wstring m_modulePath;
};

// The filter mapper refuses entry 3 in the video capture source category (the kit's
// registration in the DirectShow Filters category goes through). Wine's class registry has no
// per-user classes over the machine's, so the stand-in is registered in this process, where the
// module's registration runs by its entry point.
TEST(Registration, RefusedThirdEntryLeavesTheOthersAndTheTypeLibraryRegistered) {
    ScopedComInit com;
    const std::wstring modulePath = PathBesideExecutable(kSourceModuleFile);
    const UnregisterAtEnd cleanup(modulePath);
    {
        const ScopedRefusingFilterMapper refusing;
        ASSERT_EQ(refusing.Result(), S_OK);
        EXPECT_EQ(CallRegistrationEntry(modulePath, false), S_OK);
    }
    const auto capture = DeviceNames(CLSID_VideoInputDeviceCategory);
    for (size_t i = 0; i < kEntries.size(); ++i) {
        EXPECT_EQ(Lists(capture, kEntries[i]), i != 2) << testing::PrintToString(kEntries[i]);
    }
    ComPtr<ITypeLib> library;
    EXPECT_EQ(LoadRegisteredLibrary(&library), S_OK);
    library.Reset();
    // The instance that never was registered is the one counted failure.
    EXPECT_EQ(CallRegistrationEntry(modulePath, true), S_FALSE);
}

}  // namespace

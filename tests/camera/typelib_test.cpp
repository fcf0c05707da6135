// The type library generated from module/quorin.idl, read back by the system's type-library loader.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>
#include <wrl/client.h>

#include <string>
#include <vector>

#include "quorin.h"

using Microsoft::WRL::ComPtr;

namespace {

struct Parameter {
    std::wstring name;
    USHORT flags;
    VARTYPE type;  // VT_PTR for pointers (but VT_UNKNOWN for IUnknown*), VT_USERDEFINED for the alias
};

struct Method {
    std::wstring name;
    std::wstring helpString;
    std::vector<Parameter> parameters;
};

constexpr USHORT kIn = PARAMFLAG_FIN;
constexpr USHORT kOutRetval = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;

std::wstring Take(BSTR text) {
    std::wstring copy = text ? text : L"";
    SysFreeString(text);
    return copy;
}

class TypeLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t path[MAX_PATH];
        const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring file(path, length);
        file = file.substr(0, file.find_last_of(L"\\/") + 1) + L"quorin.tlb";
        ASSERT_EQ(LoadTypeLibEx(file.c_str(), REGKIND_NONE, &m_library), S_OK);
    }

    // The methods of an interface after its IUnknown slots, as the library describes them.
    std::vector<Method> Methods(ITypeInfo* info) {
        TYPEATTR* attributes = nullptr;
        EXPECT_EQ(info->GetTypeAttr(&attributes), S_OK);
        std::vector<Method> methods;
        for (UINT i = 0; i < attributes->cFuncs; ++i) {
            FUNCDESC* function = nullptr;
            EXPECT_EQ(info->GetFuncDesc(i, &function), S_OK);
            BSTR names[8] = {};
            UINT count = 0;
            info->GetNames(function->memid, names, 8, &count);
            Method method{Take(names[0]), L"", {}};
            BSTR help = nullptr;
            info->GetDocumentation(function->memid, nullptr, &help, nullptr, nullptr);
            method.helpString = Take(help);
            for (SHORT p = 0; p < function->cParams; ++p) {
                const ELEMDESC& parameter = function->lprgelemdescParam[p];
                method.parameters.push_back({Take(names[p + 1]), parameter.paramdesc.wParamFlags, parameter.tdesc.vt});
            }
            EXPECT_EQ(function->funckind, FUNC_PUREVIRTUAL);
            EXPECT_EQ(function->elemdescFunc.tdesc.vt, VT_HRESULT) << method.name;
            info->ReleaseFuncDesc(function);
            methods.push_back(method);
        }
        info->ReleaseTypeAttr(attributes);
        return methods;
    }

    ComPtr<ITypeLib> m_library;
};

void ExpectMethods(const std::vector<Method>& actual, const std::vector<Method>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].name, expected[i].name);
        EXPECT_EQ(actual[i].helpString, expected[i].helpString) << "method " << i;
        ASSERT_EQ(actual[i].parameters.size(), expected[i].parameters.size()) << "method " << i;
        for (size_t p = 0; p < expected[i].parameters.size(); ++p) {
            EXPECT_EQ(actual[i].parameters[p].name, expected[i].parameters[p].name) << "method " << i;
            EXPECT_EQ(actual[i].parameters[p].flags, expected[i].parameters[p].flags)
                << "method " << i << " parameter " << p;
            EXPECT_EQ(actual[i].parameters[p].type, expected[i].parameters[p].type)
                << "method " << i << " parameter " << p;
        }
    }
}

}  // namespace

TEST_F(TypeLibraryTest, LibraryAttributes) {
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(m_library->GetLibAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->guid, LIBID_QuorinGenICamSource);
    EXPECT_EQ(attributes->wMajorVerNum, 1);
    EXPECT_EQ(attributes->wMinorVerNum, 0);
    EXPECT_EQ(attributes->lcid, 0u);
    EXPECT_EQ(attributes->syskind, sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32);
    m_library->ReleaseTLibAttr(attributes);
    BSTR name = nullptr;
    BSTR help = nullptr;
    ASSERT_EQ(m_library->GetDocumentation(-1, &name, &help, nullptr, nullptr), S_OK);
    EXPECT_EQ(Take(name), L"QuorinGenICamSource");
    EXPECT_EQ(Take(help), L"Quorin GenICam DirectShow Source Filter Type Library");
}

TEST_F(TypeLibraryTest, TypesInOrder) {
    struct Type {
        const wchar_t* name;
        TYPEKIND kind;
        GUID guid;
        const wchar_t* documentation;
    };
    const Type expected[] = {
        {L"IQuorinGenICamSource", TKIND_INTERFACE, IID_IQuorinGenICamSource, L"IQuorinGenICamSource Interface"},
        {L"IQuorinGenICamConfigControl", TKIND_INTERFACE, IID_IQuorinGenICamConfigControl,
         L"IQuorinGenICamConfigControl Interface"},
        {L"INT_PTR", TKIND_ALIAS, GUID_NULL, L""},
        {L"IQuorinGenICamConfigCallback", TKIND_INTERFACE, IID_IQuorinGenICamConfigCallback,
         L"IQuorinGenICamConfigCallback Interface"},
        {L"CQuorinGenICamSource", TKIND_COCLASS, CLSID_CQuorinGenICamSource, L""},
    };
    ASSERT_EQ(m_library->GetTypeInfoCount(), UINT(std::size(expected)));
    for (UINT i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        BSTR name = nullptr;
        BSTR documentation = nullptr;
        ASSERT_EQ(m_library->GetDocumentation(INT(i), &name, &documentation, nullptr, nullptr), S_OK);
        EXPECT_EQ(Take(name), expected[i].name);
        EXPECT_EQ(Take(documentation), expected[i].documentation);
        ComPtr<ITypeInfo> info;
        ASSERT_EQ(m_library->GetTypeInfo(i, &info), S_OK);
        TYPEATTR* attributes = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
        EXPECT_EQ(attributes->typekind, expected[i].kind);
        if (expected[i].kind == TKIND_ALIAS) {
            EXPECT_EQ(attributes->tdescAlias.vt, sizeof(void*) == 8 ? VT_I8 : VT_I4) << "a pointer-sized integer";
        } else {
            EXPECT_EQ(attributes->guid, expected[i].guid);
        }
        if (expected[i].kind == TKIND_INTERFACE) {
            EXPECT_EQ(attributes->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE), 0) << "not dual";
            ASSERT_EQ(attributes->cImplTypes, 1);
            HREFTYPE base = 0;
            ASSERT_EQ(info->GetRefTypeOfImplType(0, &base), S_OK);
            ComPtr<ITypeInfo> baseInfo;
            ASSERT_EQ(info->GetRefTypeInfo(base, &baseInfo), S_OK);
            TYPEATTR* baseAttributes = nullptr;
            ASSERT_EQ(baseInfo->GetTypeAttr(&baseAttributes), S_OK);
            EXPECT_EQ(baseAttributes->guid, IID_IUnknown) << "derived from IUnknown directly";
            baseInfo->ReleaseTypeAttr(baseAttributes);
        }
        if (expected[i].kind == TKIND_COCLASS) {
            ASSERT_EQ(attributes->cImplTypes, 2);
            const GUID interfaces[] = {IID_IQuorinGenICamSource, IID_IQuorinGenICamConfigControl};
            for (UINT k = 0; k < 2; ++k) {
                INT flags = 0;
                ASSERT_EQ(info->GetImplTypeFlags(k, &flags), S_OK);
                EXPECT_EQ(flags, k == 0 ? IMPLTYPEFLAG_FDEFAULT : 0);
                HREFTYPE reference = 0;
                ASSERT_EQ(info->GetRefTypeOfImplType(k, &reference), S_OK);
                ComPtr<ITypeInfo> implemented;
                ASSERT_EQ(info->GetRefTypeInfo(reference, &implemented), S_OK);
                TYPEATTR* implementedAttributes = nullptr;
                ASSERT_EQ(implemented->GetTypeAttr(&implementedAttributes), S_OK);
                EXPECT_EQ(implementedAttributes->guid, interfaces[k]);
                implemented->ReleaseTypeAttr(implementedAttributes);
            }
        }
        info->ReleaseTypeAttr(attributes);
    }
}

TEST_F(TypeLibraryTest, Methods) {
    const auto methodsOf = [&](REFGUID iid) {
        ComPtr<ITypeInfo> info;
        EXPECT_EQ(m_library->GetTypeInfoOfGuid(iid, &info), S_OK);
        return info ? Methods(info.Get()) : std::vector<Method>{};
    };
    ExpectMethods(
        methodsOf(IID_IQuorinGenICamSource),
        {{L"GetCameraCount", L"Get the number of available cameras.", {{L"Count", kOutRetval, VT_PTR}}},
         {L"GetCameraID", L"Get the cameras identifier.", {{L"Index", kIn, VT_I4}, {L"CameraID", kOutRetval, VT_PTR}}},
         {L"GetSelectedCamera", L"Get the identifier of the selected camera.", {{L"CameraID", kOutRetval, VT_PTR}}},
         {L"SelectCamera", L"Select camera.", {{L"CameraID", kIn, VT_BSTR}}},
         {L"GetCameraFriendlyName",
          L"Get the freindly name of the selected camera.",
          {{L"Index", kIn, VT_I4}, {L"CameraID", kOutRetval, VT_PTR}}}});
    ExpectMethods(methodsOf(IID_IQuorinGenICamConfigControl),
                  {{L"GetActiveDevice", L"Get the currently active device.", {{L"Device", kIn, VT_PTR}}},
                   {L"SetConfigCallback",
                    L"Set configuration control callback interface.",
                    {{L"IUnknown", kIn, VT_UNKNOWN}, {L"Cookie", kOutRetval, VT_PTR}}},
                   {L"RemoveCallback", L"Remove configuration control callback interface.", {{L"Cookie", kIn, VT_I4}}},
                   {L"IsConfigCallbackSet",
                    L"Request whether a callback interface is set.",
                    {{L"Cookie", kIn, VT_I4}, {L"IsSet", kOutRetval, VT_PTR}}}});
    ExpectMethods(
        methodsOf(IID_IQuorinGenICamConfigCallback),
        {{L"DeviceValid", L"Set the currently active device (IDevice pointer)", {{L"Device", kIn, VT_USERDEFINED}}},
         {L"DeviceInvalid", L"Notifies the control about a device loss.", {}}});
}

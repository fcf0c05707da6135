// The kit's COM server side linked into this program with templates of its own: the class
// factory's creation-function contract, the delegating unknown when aggregated, and the unload
// decision.

#include <windows.h>
#include <objidl.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dshow/dllentry.h"
#include "platform/dshow/factorytemplate.h"
#include "platform/dshow/modulestate.h"
#include "platform/dshow/unknown.h"

using Microsoft::WRL::ComPtr;

namespace {

// An object with one interface besides IUnknown.
class CPersistentThing : public CUnknown, public IPersist {
public:
    // Hands the outer unknown on to CUnknown. When it is not null, references taken on the
    // object's interfaces are counted there, which the aggregation test below measures.
    explicit CPersistentThing(IUnknown* outer) : CUnknown(L"Thing", outer) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        // Only IPersist is answered here; any other id, IUnknown included, falls through to the
        // base class. An interface added to the class needs its own branch, or a query for it ends
        // in E_NOINTERFACE.
        if (riid == IID_IPersist)
            return GetInterface(static_cast<IPersist*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP GetClassID(CLSID* clsid) override {
        *clsid = CLSID_NULL;
        return S_OK;
    }
};

// Ignores the result variable, so success is reported by returning an object and leaving the
// result as the factory initialised it.
CUnknown* WINAPI CreateThing(IUnknown* outer, HRESULT*) {
    return new CPersistentThing(outer);
}
// The explicit failure code has to reach the caller of CreateInstance unchanged.
CUnknown* WINAPI FailWithResult(IUnknown*, HRESULT* result) {
    *result = E_ACCESSDENIED;
    return nullptr;
}
// Returns no object and also leaves the result untouched. The factory has to turn this into
// E_OUTOFMEMORY instead of reporting success with a null pointer.
CUnknown* WINAPI FailSilently(IUnknown*, HRESULT*) {
    return nullptr;
}
// Returns an object together with a failure code. The code wins: the caller gets E_FAIL and no
// pointer, and the factory has to destroy the object.
CUnknown* WINAPI ObjectWithFailure(IUnknown* outer, HRESULT* result) {
    *result = E_FAIL;
    return new CPersistentThing(outer);
}

// Shared by the whole program, so a test that counts entries has to clear it first.
std::vector<std::pair<BOOL, CLSID>> initCalls;
// Stores the class id by value, so an entry does not depend on the pointer after the call.
void RecordInit(BOOL loading, const CLSID* clsid) {
    initCalls.emplace_back(loading, *clsid);
}

// {0D5E2A61-4C3B-47F0-9A18-6E2B7C9D0Axx}
constexpr CLSID TestClass(BYTE last) {
    // Only the last byte varies, so the ids below differ from each other in that byte alone.
    return {0x0d5e2a61, 0x4c3b, 0x47f0, {0x9a, 0x18, 0x6e, 0x2b, 0x7c, 0x9d, 0x0a, last}};
}
constexpr CLSID kThing = TestClass(0x11);
constexpr CLSID kFailWithResult = TestClass(0x12);
constexpr CLSID kFailSilently = TestClass(0x13);
constexpr CLSID kObjectWithFailure = TestClass(0x14);
// Deliberately has no entry in g_Templates, so looking it up has to fail.
constexpr CLSID kUnknownClass = TestClass(0x15);

// A controlling unknown that counts the references its inner object forwards to it.
class CountingOuter : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Neither AddRef nor Release destroys anything, because the tests keep this object on the
    // stack.
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++references); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--references); }
    // Starts at zero without a reference for the creator, so the value is exactly the net number
    // of references the inner object has added.
    LONG references = 0;
};

// ReleaseAndGetAddressOf drops whatever the pointer still held before the new factory is written
// into it.
HRESULT ClassFactory(REFCLSID clsid, ComPtr<IClassFactory>* factory) {
    return DllGetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory->ReleaseAndGetAddressOf()));
}

}  // namespace

// Sits outside the unnamed namespace because the kit's server code, linked into this program,
// finds the table by this name. Only the first entry has an init routine, so one attach and one
// detach give exactly two recorded calls.
CFactoryTemplate g_Templates[] = {
    {L"Thing", &kThing, CreateThing, RecordInit, nullptr},
    {L"Fails with result", &kFailWithResult, FailWithResult, nullptr, nullptr},
    {L"Fails silently", &kFailSilently, FailSilently, nullptr, nullptr},
    {L"Object with failure", &kObjectWithFailure, ObjectWithFailure, nullptr, nullptr},
};
// Derived from the array, here 4, so adding a template needs no second edit.
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

namespace {

struct CreationCase {
    const char* name;
    const CLSID* clsid;
    HRESULT expected;
};

class ClassFactoryCreation : public ::testing::TestWithParam<CreationCase> {};

TEST_P(ClassFactoryCreation, GivesTheCreationFunctionsOutcome) {
    ComPtr<IClassFactory> factory;
    // Classes that fail to create still get a factory; the failure may only show up in
    // CreateInstance.
    ASSERT_EQ(S_OK, ClassFactory(*GetParam().clsid, &factory));
    ComPtr<IPersist> object;
    EXPECT_EQ(GetParam().expected, factory->CreateInstance(nullptr, IID_PPV_ARGS(&object)));
    EXPECT_EQ(GetParam().expected == S_OK, object != nullptr);
    // Both references have to go before the count is read, since a living object or factory would
    // keep it above zero.
    object.Reset();
    factory.Reset();
    EXPECT_EQ(0, KitLiveObjects()) << "a failed creation leaves no object behind";
}

INSTANTIATE_TEST_SUITE_P(Contract, ClassFactoryCreation,
                         ::testing::Values(CreationCase{"Created", &kThing, S_OK},
                                           CreationCase{"ResultVariableFailure", &kFailWithResult, E_ACCESSDENIED},
                                           CreationCase{"NoObjectNoFailure", &kFailSilently, E_OUTOFMEMORY},
                                           CreationCase{"ObjectWithFailure", &kObjectWithFailure, E_FAIL}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClassFactory, RefusesWhatCannotBeHandedOut) {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, ClassFactory(kUnknownClass, &factory));
    ComPtr<IPersist> notAFactory;
    // The class exists this time, so the refusal concerns the interface: a class object does not
    // offer IPersist, although the objects it creates do.
    EXPECT_EQ(E_NOINTERFACE, DllGetClassObject(kThing, IID_IPersist, &notAFactory));

    ASSERT_EQ(S_OK, ClassFactory(kThing, &factory));
    ComPtr<IPersist> object;
    // Creation itself works and only the query for IStream fails, so the new object must be
    // destroyed again. The live count at the end of the test confirms it.
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IStream, &object));
    CountingOuter outer;
    // COM lets an aggregated object be created only through IUnknown, because the outer object
    // needs the inner one's own unknown. The untouched reference count shows that the refusal
    // leaves nothing behind on the outer object.
    EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(&outer, IID_IPersist, &object));
    EXPECT_EQ(0, outer.references);
    factory.Reset();
    EXPECT_EQ(0, KitLiveObjects());
}

TEST(ClassFactory, AggregatedObjectDelegatesToItsOuterUnknown) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, ClassFactory(kThing, &factory));
    CountingOuter outer;
    ComPtr<IUnknown> inner;
    ASSERT_EQ(S_OK, factory->CreateInstance(&outer, IID_IUnknown, &inner));
    factory.Reset();
    EXPECT_EQ(0, outer.references) << "the inner unknown counts for itself";

    ComPtr<IPersist> persist;
    // The query goes to the inner unknown, but the IPersist it returns is counted on the outer
    // object, so the count rises from 0 to 1.
    ASSERT_EQ(S_OK, inner.As(&persist));
    EXPECT_EQ(1, outer.references) << "an interface of the inner object counts on the outer one";
    persist.Reset();
    EXPECT_EQ(0, outer.references);
    // The outer count is back at 0 and yet the object lives, because `inner` holds it through its
    // own separate count.
    EXPECT_EQ(1, KitLiveObjects());
    inner.Reset();
    EXPECT_EQ(0, KitLiveObjects());
}

TEST(ClassFactory, ModuleCanUnloadOnlyWithoutObjectsAndLocks) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, ClassFactory(kThing, &factory));
    EXPECT_EQ(S_FALSE, DllCanUnloadNow()) << "the factory is an object of the module";
    // The lock has to outlast the factory it was taken through.
    ASSERT_EQ(S_OK, factory->LockServer(TRUE));
    factory.Reset();
    // No object is left at this point, so the lock alone keeps the module loaded.
    EXPECT_EQ(S_FALSE, DllCanUnloadNow());
    // A second factory gives back the lock taken through the first, which works only because locks
    // are counted for the module and not per factory.
    ASSERT_EQ(S_OK, ClassFactory(kThing, &factory));
    ASSERT_EQ(S_OK, factory->LockServer(FALSE));
    factory.Reset();
    EXPECT_EQ(S_OK, DllCanUnloadNow());
}

TEST(DllEntryPoint, RecordsTheModuleAndRunsTheInitRoutines) {
    initCalls.clear();
    HINSTANCE self = GetModuleHandleW(nullptr);
    EXPECT_TRUE(DllEntryPoint(self, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_EQ(self, g_hInst);
    EXPECT_TRUE(DllEntryPoint(self, DLL_PROCESS_DETACH, nullptr));
    // Stops the test on a wrong count, since the lines below index into the vector.
    ASSERT_EQ(2u, initCalls.size());
    EXPECT_EQ(TRUE, initCalls[0].first);
    EXPECT_EQ(FALSE, initCalls[1].first);
    EXPECT_EQ(kThing, initCalls[0].second);
}

}  // namespace

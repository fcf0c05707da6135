// Where the module finds the camera SDK and the GenICam libraries, and what happens when one is
// missing: a host process under a debug loop, with the files laid out in folders of their own.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/module/debuggedprocess.h"
#include "tests/module/sourcemodule.h"
#include "tests/support/dllregistration.h"

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kHost[] = L"sdk_loading_host.exe";
constexpr wchar_t kGenApi[] = L"GenApi_MD_VC141_v3_1_Quorin_velto.dll";
constexpr wchar_t kGCBase[] = L"GCBase_MD_VC141_v3_1_Quorin_velto.dll";
constexpr wchar_t kVeltoBase[] = L"VeltoBase_v6_1.dll";

struct Layout {
    const char* name;
    std::vector<const wchar_t*> besideModule;  // besides the module itself
    std::vector<const wchar_t*> besideHost;    // besides the host itself
    HRESULT expected;
    // Each library lies in one folder only, so that its loading shows where it was found.
    std::vector<const wchar_t*> loaded;
    std::vector<const wchar_t*> notLoaded;
    const char* debugMessage;  // expected on the debugger output, or null for no module message
};

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.name;
}

class SdkLoading : public testing::TestWithParam<Layout> {
protected:
    void SetUp() override {
        const fs::path bin = fs::path(PathBesideExecutable(L""));
        m_root = bin / L".." / L"test-output" / L"sdk_loading" / GetParam().name;
        fs::remove_all(m_root);
        fs::create_directories(ModuleFolder());
        fs::create_directories(HostFolder());
        Place(bin, kSourceModuleFile, ModuleFolder());
        Place(bin, kHost, HostFolder());
#if !defined(_WIN64)
        // The 32-bit tree's own unwinder (platform/unwind) is imported by both, like a system DLL.
        Place(bin, L"QuorinUnwind_v6_1.dll", ModuleFolder());
        Place(bin, L"QuorinUnwind_v6_1.dll", HostFolder());
#endif
        for (const wchar_t* file : GetParam().besideModule)
            Place(bin, file, ModuleFolder());
        for (const wchar_t* file : GetParam().besideHost)
            Place(bin, file, HostFolder());
    }

    fs::path ModuleFolder() const {
        return m_root / L"module";
    }
    fs::path HostFolder() const {
        return m_root / L"host";
    }

    static void Place(const fs::path& from, const wchar_t* file, const fs::path& folder) {
        fs::copy_file(from / file, folder / file, fs::copy_options::overwrite_existing);
    }

private:
    fs::path m_root;
};

bool Contains(const std::vector<std::wstring>& names, const wchar_t* name) {
    std::wstring lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), ::towlower);
    return std::find(names.begin(), names.end(), lower) != names.end();
}

TEST_P(SdkLoading, CreatesTheFilterOrReportsTheMissingLibrary) {
    const Layout& layout = GetParam();
    const std::wstring modulePath = (ModuleFolder() / kSourceModuleFile).wstring();
    // The working folder is the host's, so that nothing is found in the build folder.
    const DebuggedRun run =
        RunUnderDebugger((HostFolder() / kHost).wstring(), L"\"" + modulePath + L"\"", HostFolder().wstring(), 60000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(static_cast<HRESULT>(run.exitCode), layout.expected) << run.debugOutput;

    EXPECT_NE(run.debugOutput.find("host: error mode kept\n"), std::string::npos) << run.debugOutput;
    EXPECT_NE(run.debugOutput.find("host: DLL directory kept\n"), std::string::npos) << run.debugOutput;
    if (layout.debugMessage) {
        EXPECT_NE(run.debugOutput.find(layout.debugMessage), std::string::npos) << run.debugOutput;
    } else {
        EXPECT_EQ(run.debugOutput.find("Fatal error."), std::string::npos) << run.debugOutput;
    }

    for (const wchar_t* dll : layout.loaded) {
        EXPECT_TRUE(Contains(run.loadedDlls, dll)) << fs::path(dll).string();
    }
    for (const wchar_t* dll : layout.notLoaded) {
        EXPECT_FALSE(Contains(run.loadedDlls, dll)) << fs::path(dll).string();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SdkLoading,
    testing::Values(
        Layout{
            "BesideTheModule", {kGenApi, kGCBase, kVeltoBase}, {}, S_OK, {kGenApi, kGCBase, kVeltoBase}, {}, nullptr},
        Layout{
            "OnlyBesideTheHost", {}, {kGenApi, kGCBase, kVeltoBase}, S_OK, {kGenApi, kGCBase, kVeltoBase}, {}, nullptr},
        // The other two are not attempted once the first has failed.
        Layout{"GenApiMissing",
               {kGCBase, kVeltoBase},
               {},
               E_OUTOFMEMORY,
               {},
               {kGenApi, kGCBase, kVeltoBase},
               "Fatal error. The dll 'GenApi_MD_VC141_v3_1_Quorin_velto.dll' could not be "
               "found.\nApplication will exit.\n"}),
    [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

}  // namespace

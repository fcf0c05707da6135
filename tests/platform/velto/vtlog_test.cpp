// vtlog: the C runtime's format rules, categories, enabling, and where VELTO_LOG sends messages;
// and VELTO_EMULATION naming the description the SDK starts with.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/velto/vtlog.h"
#include "tests/platform/velto/veltofixture.h"

namespace veltotests {
namespace {

// Checks the log in two ways: inside this process through the records that veltotest keeps, and
// from outside by running a probe program with chosen environment variables. The in-process tests
// share one log, so the fixture switches logging on and empties the log before each test and
// empties it again afterwards. RunProbe does the work for the others: it sets the variables,
// starts the child with its output on two pipes, puts the old values back and collects the texts
// and the exit code. Those tests then compare the output or the log file that the child wrote.
class VtlogTest : public ::testing::Test {
protected:
    void SetUp() override {
        vtlog::LogEnable(true);
        veltotest::ClearLog();
    }
    void TearDown() override { veltotest::ClearLog(); }
};

TEST_F(VtlogTest, FormatsFollowTheCRuntime) {
    const vtlog::CatID id = vtlog::LogGetCatID("velto.Test");
    // The 64-bit negative number stands before the other numbers, so reading it as 32 bits would
    // spoil the values after it. %.0f rounds 29.97 to 30.
    vtlog::LogTrace(id, 256, "Failed to select camera: %hs (%p) %I64d, hr=0x%X, %lldx%lld@%.0f", "busy",
                    reinterpret_cast<void*>(uintptr_t(0xABCD)), int64_t(-1234567890123), 0x80004005u, 640LL, 480LL,
                    29.97);
    const std::vector<veltotest::LogRecord> records = veltotest::LogRecords();
    // An assertion, because records[0] must not be read when nothing was recorded.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].category, "velto.Test");
    EXPECT_EQ(records[0].level, 256u);
    // %p as the C runtime writes it: all the pointer's hex digits.
    const std::string pointer = sizeof(void*) == 8 ? "000000000000ABCD" : "0000ABCD";
    EXPECT_EQ(records[0].text,
              "Failed to select camera: busy (" + pointer + ") -1234567890123, hr=0x80004005, 640x480@30");
    EXPECT_EQ(records[0].threadId, GetCurrentThreadId());
}

TEST_F(VtlogTest, CategoriesKeepTheirIds) {
    const vtlog::CatID first = vtlog::LogGetCatID("velto.GenICamSource");
    EXPECT_NE(first, 0u);
    EXPECT_EQ(vtlog::LogGetCatID("velto.GenICamSource"), first);
    EXPECT_NE(vtlog::LogGetCatID("velto.GenICamSource.Acquisition"), first);
    // An id far beyond the one just issued has no category, yet the message is still kept, under
    // "unknown".
    vtlog::LogTrace(first + 1000, 16, "stray");
    EXPECT_EQ(veltotest::LogRecords().at(0).category, "unknown");
}

TEST_F(VtlogTest, NothingIsRecordedWhileDisabled) {
    vtlog::LogEnable(false);
    EXPECT_FALSE(vtlog::IsLogEnabled());
    vtlog::LogTrace(vtlog::LogGetCatID("velto.Test"), 64, "dropped");
    // Switching logging on again does not bring back the message traced before, so one record is
    // left.
    vtlog::LogEnable(true);
    vtlog::LogTrace(vtlog::LogGetCatID("velto.Test"), 64, "kept %d", 1);
    const std::vector<veltotest::LogRecord> records = veltotest::LogRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "kept 1");
}

TEST_F(VtlogTest, TheSinkKeepsTheLatestMessages) {
    // The sink holds 10000 messages. Of 0 to 10004 the five oldest, 0 to 4, drop out, which leaves
    // "5" in front and "10004" at the end.
    for (int i = 0; i < 10005; ++i)
        vtlog::LogTrace(vtlog::LogGetCatID("velto.Test"), 16, "%d", i);
    const std::vector<veltotest::LogRecord> records = veltotest::LogRecords();
    ASSERT_EQ(records.size(), 10000u);
    EXPECT_EQ(records.front().text, "5");
    EXPECT_EQ(records.back().text, "10004");
}

// ---- A probe process with its own environment ------------------------------------------------

struct ProbeRun {
    DWORD exitCode = 0;
    std::string out, err;
};

// The text without its carriage returns (the C runtime writes text-mode line ends).
std::string ReadAll(HANDLE pipe) {
    std::string text;
    char chunk[4096];
    DWORD got = 0;
    // ReadFile fails once the pipe is empty and its last write handle is closed, and that ends the
    // loop. The caller must therefore have closed its own write end first.
    while (ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0)
        text.append(chunk, got);
    std::erase(text, '\r');
    return text;
}

std::string Folder() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    // The separator stays at the end, so a file name can be appended directly. Without a separator
    // find_last_of gives npos, npos + 1 is 0 and the folder is empty.
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

// A file of this process's own in the temporary folder.
std::string TempFile(const char* name) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + std::to_string(GetCurrentProcessId()) + "_" + name;
    // Process ids are reused, so a file left by an earlier run could carry the same name and its
    // old text would be read as new.
    DeleteFileA(path.c_str());
    return path;
}

// Runs envprobe.exe with these variables set (an empty value removes the variable).
ProbeRun RunProbe(const std::vector<std::pair<std::string, std::string>>& variables) {
    // The child inherits this process's environment, so the variables are changed here and their
    // old values kept for later.
    std::vector<std::pair<std::string, std::string>> saved;
    for (const auto& [name, value] : variables) {
        char old[4096];
        const DWORD length = GetEnvironmentVariableA(name.c_str(), old, sizeof old);
        // Length 0 covers both an unset and an empty variable; either one is removed when the
        // values are put back.
        saved.emplace_back(name, length ? std::string(old, length) : "");
        SetEnvironmentVariableA(name.c_str(), value.empty() ? nullptr : value.c_str());
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    CreatePipe(&outRead, &outWrite, &inherit, 0);
    CreatePipe(&errRead, &errWrite, &inherit, 0);
    // The child needs the write ends alone, so the read ends are taken out of what it inherits.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    // The quotes keep a folder with spaces in its name from being split into program and
    // arguments.
    std::string command = "\"" + Folder() + "velto_envprobe.exe\"";
    ProbeRun run;
    const BOOL started =
        CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    // While this process held a write end, ReadAll would wait forever, even after the child had
    // ended.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    // The child received its copy of the environment at creation, so restoring the values no
    // longer affects it.
    for (const auto& [name, value] : saved)
        SetEnvironmentVariableA(name.c_str(), value.empty() ? nullptr : value.c_str());
    if (!started) {
        // Exit code and texts keep their initial 0 and "", which could pass for a good run, so the
        // failure is reported here.
        ADD_FAILURE() << "cannot start " << command;
    } else {
        run.out = ReadAll(outRead);
        run.err = ReadAll(errRead);
        // GetExitCodeProcess gives STILL_ACTIVE (259) for a running process, hence the wait before
        // it.
        WaitForSingleObject(process.hProcess, 30000);
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(outRead);
    CloseHandle(errRead);
    return run;
}

std::string Contents(const std::string& path) {
    // A file that does not exist yields an empty string, so the comparison in the test fails and
    // shows it.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    std::string contents = text.str();
    std::erase(contents, '\r');
    return contents;
}

TEST(VeltoEnvironment, VeltoLogSendsMessagesToAFileOrToStderr) {
    const std::string log = TempFile("velto_probe.log");
    // VELTO_EMULATION is removed so that a value set on the test machine cannot reach the probe.
    ProbeRun run = RunProbe({{"VELTO_LOG", log}, {"VELTO_EMULATION", ""}});
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_NE(Contents(log).find("velto.Probe (64): probe says 42\n"), std::string::npos) << Contents(log);
    DeleteFileA(log.c_str());

    run = RunProbe({{"VELTO_LOG", "stderr"}, {"VELTO_EMULATION", ""}});
    EXPECT_NE(run.err.find("velto.Probe (64): probe says 42"), std::string::npos) << run.err;

    run = RunProbe({{"VELTO_LOG", ""}, {"VELTO_EMULATION", ""}});
    EXPECT_EQ(run.err, "");  // off unless asked
    EXPECT_EQ(run.out, "QuorinGigE#QC-1920C#40000001\nQuorinUsb#QM-1280U#50000001\n");
}

TEST(VeltoEnvironment, VeltoEmulationNamesTheDescription) {
    const std::string path = TempFile("velto_probe.json");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // probe reads it.
    std::ofstream(path) << OneLayer(Camera("7", 16, 4), "Lab");
    ProbeRun run = RunProbe({{"VELTO_EMULATION", path}, {"VELTO_LOG", ""}});
    // The layer "Lab" gives the device class QuorinLab; model and serial number come from Camera.
    EXPECT_EQ(run.out, "QuorinLab#QT-1#7\n");

    std::ofstream(path) << R"({"transportLayers": 3})";
    run = RunProbe({{"VELTO_EMULATION", path}, {"VELTO_LOG", ""}});
    EXPECT_EQ(run.out, "");  // no cameras rather than the defaults
    EXPECT_NE(run.err.find("transportLayers: must be a list"), std::string::npos) << run.err;
    DeleteFileA(path.c_str());
}

}  // namespace
}  // namespace veltotests

// quorin-stress: the filter's stress and fault scenarios over public interfaces and the SDK
// stand-in's test control.
//
//   quorin-stress [--short] [SCENARIO...]   the scenarios (all by default), then their table;
//                                           exit code 1 on any failure, hang or growth
//   quorin-stress --list                    the scenario names
//   quorin-stress --fault-case N            one case of the fault sweep (its child processes)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/velto/vtlog.h"
#include "tests/stress/faultsweep.h"
#include "tests/stress/scenario.h"
#include "tests/support/cominit.h"

namespace {

// The order of the rows is the run order when no scenario is named. The first number is the count
// for a full run, the second the one for --short; either reaches the scenario as tally.Count(),
// which need not equal its iterations: hostile-types with 10 makes 10 rounds over 20 types, so 200
// iterations. The closing true sets the gige flag, which is false for rows that leave it out.
const Scenario kScenarios[] = {
    {"run-stop", "run/stop cycles, every third through pause", 1000, 40, RunStopScenario},
    {"build-destroy", "build/connect/disconnect/destroy with format changes", 200, 16, BuildDestroyScenario},
    {"fresh-runs", "a new filter for every run/stop cycle", 200, 16, FreshFilterScenario},
    {"fresh-kit-runs", "reference: the same with the kit's test source (Wine's own growth)", 200, 16,
     FreshKitSourceScenario},
    {"unplug", "unplug while streaming, re-plug, re-select, run", 200, 16, UnplugScenario},
    {"fault-sweep", "every SDK fault once and for good at create/connect/run/stop", kFaultSweepCases,
     kShortFaultSweepCases, FaultSweepScenario},
    {"hostile-types", "rounds of hostile media types (SetFormat, QueryAccept, ConnectDirect)", 10, 2,
     HostileTypesScenario},
    {"two-graphs", "two threads start and stop two graphs on two cameras, preview and capture", 200, 24,
     TwoGraphsScenario},
    {"random-types", "random bytes as media-type format blocks", 100000, 3000, RandomFormatBlocksScenario},
    {"unplug-graphs", "unplug while streaming, re-plug, then two graphs run and stop", 60, 40, UnplugTwoGraphsScenario},
    {"gige-busy", "seconds of the fake GigE camera at 2048x2048 with every core busy", 30, 5, GigeBusyScenario, true},
    {"stop-faults", "stops after an unplug and a run, with every AcquisitionStart or AcquisitionStop failing", 60, 6,
     StopFaultsScenario},
    {"persist-load", "Load of random, truncated and other cameras' persistence records", 100000, 1100,
     PersistLoadScenario},
    {"descriptions", "mutated camera descriptions as node maps, every feature read and written back", 1000000, 3000,
     DescriptionMutationsScenario},
};

void PrintHeader() {
    std::printf("%-14s %10s %8s %6s %8s %8s %12s  %s\n", "scenario", "iterations", "failures", "hangs", "handles",
                "threads", "private kB", "verdict");
}

// GROWTH is the verdict only when growth is all that went wrong; a failure or hang gives FAILED,
// with or without growth. The division to kB drops the remainder, so 1023 bytes more show as +0.
void PrintRow(const Scenario& scenario, const Tally& tally) {
    const bool bad = tally.Failures() || tally.Hangs() || tally.Grew();
    std::printf("%-14s %10d %8d %6d %+8d %+8d %+12lld  %s\n", scenario.name, tally.Iterations(), tally.Failures(),
                tally.Hangs(), tally.HandleGrowth(), tally.ThreadHandleGrowth(),
                static_cast<long long>(tally.MemoryGrowth() / 1024),
                bad ? (tally.Grew() && !tally.Failures() && !tally.Hangs() ? "GROWTH" : "FAILED") : "ok");
}

// Names must match exactly, case included. The result points into the static table, so it stays
// valid for the whole run; nullptr means no such name.
const Scenario* FindScenario(const char* name) {
    for (const Scenario& scenario : kScenarios) {
        if (std::strcmp(scenario.name, name) == 0)
            return &scenario;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // A crash is the parent's finding, not a dialog box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    // Without a buffer, what a scenario has printed is already out if the process then crashes or
    // is killed.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // Only the exact two-argument form is taken: without its number, --fault-case falls through to
    // the scenario names and ends with exit code 2. atoi turns text that is no number into case 0.
    if (argc == 3 && std::strcmp(argv[1], "--fault-case") == 0)
        return RunFaultCase(std::atoi(argv[2]));
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const Scenario& scenario : kScenarios)
            std::printf("%s\t%s\n", scenario.name, scenario.what);
        return 0;
    }

    bool shortRun = false;
    std::vector<const Scenario*> chosen;
    // All arguments are checked before anything runs, so one misspelt name ends the program with
    // nothing started. A name given twice runs twice, each time with its own tally.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--short") == 0) {
            shortRun = true;
        } else if (const Scenario* scenario = FindScenario(argv[i])) {
            chosen.push_back(scenario);
        } else {
            std::fprintf(stderr, "quorin-stress: no scenario %s (--list names them)\n", argv[i]);
            return 2;
        }
    }
    if (chosen.empty()) {
        for (const Scenario& scenario : kScenarios)
            chosen.push_back(&scenario);
    }

    const char* gigeSetting = std::getenv("VELTO_GIGE");
    // Copied, because the _putenv calls that follow may invalidate the pointer getenv returned.
    const std::string gigeTargets = gigeSetting ? gigeSetting : "";
    const auto setGigeTargets = [](const std::string& targets) { _putenv(("VELTO_GIGE=" + targets).c_str()); };
    setGigeTargets("");

    ScopedComInit com;
    // Tallies stand in the same order as the chosen scenarios; the table at the end pairs the two
    // by index.
    std::vector<Tally> tallies;
    tallies.reserve(chosen.size());
    for (const Scenario* scenario : chosen) {
        tallies.emplace_back(shortRun ? scenario->smallCount : scenario->fullCount);
        std::printf("== %s: %s, %d\n", scenario->name, scenario->what, tallies.back().Count());
        const DWORD start = GetTickCount();
        if (scenario->gige)
            setGigeTargets(gigeTargets);
        scenario->run(tallies.back());
        setGigeTargets("");
        // Even one more handle is broken down by kind here, whereas the verdict rests on Grew(),
        // which allows for some noise.
        if (tallies.back().HandleGrowth() > 0)
            tallies.back().PrintHandleGrowth();
        // Unsigned subtraction keeps the time right when the tick count wraps: from 0xFFFFFF00 to
        // 0x00000100 is 0x200, or 512 ms, printed as 0.5 s.
        std::printf("   %.1f s\n", (GetTickCount() - start) / 1000.0);
    }

    bool bad = false;
    PrintHeader();
    for (size_t i = 0; i < chosen.size(); ++i) {
        PrintRow(*chosen[i], tallies[i]);
        // The same condition as in PrintRow; the two must change together, or the exit code and
        // the printed verdicts disagree.
        bad = bad || tallies[i].Failures() || tallies[i].Hangs() || tallies[i].Grew();
    }
    return bad ? 1 : 0;
}

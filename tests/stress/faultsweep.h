#pragma once
// The fault sweep: each fault the SDK's test control can inject, once and for good, at each step
// of a host's use (create, connect, run, stop). Every case runs in a child process with a
// deadline, so that a crash or a hang is one counted case.

#include "tests/stress/scenario.h"

// Every fault, once and for good, at each of the four steps.
inline constexpr int kFaultSweepCases = 28 * 2 * 4;
// The short run's cases: those that found faults.
inline constexpr int kShortFaultSweepCases = 13;

// The child's side: runs case `index` of the sweep; the exit code is its verdict.
int RunFaultCase(int index);
void FaultSweepScenario(Tally& tally);

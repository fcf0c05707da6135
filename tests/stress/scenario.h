#pragma once
// One stress scenario: a bounded loop over public interfaces that ends by itself, with what it
// counted. Each scenario marks where its steady state begins (after a warm-up that fills caches
// and Wine's own once-per-process allocations) and where it ends, so that the growth it reports
// is the filter's, not the set-up's.

#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/stress/processgrowth.h"

class Tally {
public:
    explicit Tally(int count) : m_count(count) {}

    int Count() const { return m_count; }
    // A loop's warm-up: the iterations before the steady state is measured.
    int WarmUp() const { return m_count < 8 ? 1 : m_count / 4; }

    void Iteration() { ++m_iterations; }
    // An unexpected result: what failed is printed, with the iteration.
    void Failure(const char* format, ...);
    void Hang(const char* what);

    void MarkSteadyState() {
        m_begin = MeasureProcess();
        m_steadyFrom = m_iterations;
    }
    void MarkEnd();

    int Iterations() const { return m_iterations; }
    int Failures() const { return m_failures; }
    int Hangs() const { return m_hangs; }
    int HandleGrowth() const { return m_end.handles - m_begin.handles; }
    int ThreadHandleGrowth() const { return m_end.threadHandles - m_begin.threadHandles; }
    int64_t MemoryGrowth() const { return m_end.privateBytes - m_begin.privateBytes; }
    int SteadyIterations() const { return m_iterations - m_steadyFrom; }
    // Handles or memory that grow by more than the noise of lazily made objects (Wine creates the
    // semaphore of a critical section at its first contention) and of the heap.
    bool Grew() const;
    // Which kinds of handles grew (events, threads, registry keys, ...).
    void PrintHandleGrowth() const;

private:
    int m_count;
    int m_iterations = 0;
    int m_failures = 0;
    int m_hangs = 0;
    int m_steadyFrom = 0;
    ProcessUsage m_begin;
    ProcessUsage m_end;
};

struct Scenario {
    const char* name;
    const char* what;
    int fullCount;
    int smallCount;
    void (*run)(Tally& tally);
    // Asks the GigE transport for the fake camera (VELTO_GIGE); the others do not, as every
    // camera list made then would wait for GigE answers.
    bool gige = false;
};

// The scenarios (main.cpp lists them in its table).
void RunStopScenario(Tally& tally);
void BuildDestroyScenario(Tally& tally);
void FreshFilterScenario(Tally& tally);
void FreshKitSourceScenario(Tally& tally);
void UnplugScenario(Tally& tally);
void HostileTypesScenario(Tally& tally);
void TwoGraphsScenario(Tally& tally);
void RandomFormatBlocksScenario(Tally& tally);
void PersistLoadScenario(Tally& tally);
void DescriptionMutationsScenario(Tally& tally);
void StopFaultsScenario(Tally& tally);
void UnplugTwoGraphsScenario(Tally& tally);
void GigeBusyScenario(Tally& tally);

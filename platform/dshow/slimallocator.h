#pragma once
// A memory allocator whose GetBuffer and sample release stay in the process: the free samples are
// a list under a slim lock, and only a GetBuffer that must wait sleeps on a condition variable.
// (The system's memory allocator counts free samples with a semaphore, which under Wine is a
// wineserver round trip for every GetBuffer and every release.) An output pin offers it first;
// a downstream pin that refuses it keeps its own.
//
// Samples hold a reference on the allocator while they are out, so it lives until the last one
// is back. Decommit wakes a waiting GetBuffer (VFW_E_NOT_COMMITTED); the memory is freed once
// every sample is back and the allocator is decommitted or gone.

#include <windows.h>
#include <strmif.h>

#include <memory>
#include <vector>

#include "platform/slimsync/slimsync.h"

class CSlimAllocator final : public IMemAllocator {
public:
    // A new allocator with one reference, or E_OUTOFMEMORY.
    static HRESULT Create(IMemAllocator** allocator);

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* properties) override;
    STDMETHODIMP Commit() override;
    STDMETHODIMP Decommit() override;
    STDMETHODIMP GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags) override;
    STDMETHODIMP ReleaseBuffer(IMediaSample* sample) override;

private:
    class Sample;

    CSlimAllocator() = default;
    ~CSlimAllocator();

    // Under m_lock: frees the memory when it is allocated and no sample is out.
    void FreeMemoryIfIdle();

    volatile LONG m_references = 1;
    slimsync::SlimMutex m_lock;
    slimsync::SlimCondition m_sampleFree;
    ALLOCATOR_PROPERTIES m_properties{};
    bool m_propertiesSet = false;
    bool m_committed = false;
    BYTE* m_memory = nullptr;  // VirtualAlloc'd, one block for every sample
    std::vector<std::unique_ptr<Sample>> m_samples;
    std::vector<Sample*> m_free;
    long m_out = 0;  // samples handed out and not yet back
};

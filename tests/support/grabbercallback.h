#pragma once
// An ISampleGrabberCB that records what the sample grabber hands it, in a SampleLog.

#include <windows.h>
#include <qedit.h>

#include "tests/support/samplelog.h"

class GrabberCallback : public ISampleGrabberCB {
public:
    // The grabber holds a reference while it is set; the callback object must outlive the graph,
    // so its count is kept only to be checked, never to delete it.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // Mode 0 of ISampleGrabber::SetCallback.
    STDMETHODIMP SampleCB(double sampleTime, IMediaSample* sample) override;
    STDMETHODIMP BufferCB(double sampleTime, BYTE* buffer, long length) override;

    const SampleLog& Log() const { return m_log; }
    LONG References() const { return m_references; }

private:
    SampleLog m_log;
    volatile LONG m_references = 0;
};

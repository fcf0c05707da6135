/*
 * Ties one recording input pin to the kit's filter base, with the filter itself serving as the
 * pin's lock.
 */
#include "tests/support/testsinkfilter.h"

using Microsoft::WRL::ComPtr;

CTestSinkFilter::CTestSinkFilter(const SinkOptions& options)
    : CBaseFilter(L"Test sink", nullptr, this, CLSID_QuorinTestSink),
      m_input(std::make_unique<CTestSinkPin>(this, this, options, &m_log)) {}

ComPtr<CTestSinkFilter> CTestSinkFilter::Create(const SinkOptions& options) {
    return ComPtr<CTestSinkFilter>(new CTestSinkFilter(options));
}

CBasePin* CTestSinkFilter::GetPin(int index) {
    return index == 0 ? m_input.get() : nullptr;
}

STDMETHODIMP CTestSinkFilter::Stop() {
    const HRESULT hr = CBaseFilter::Stop();
    // Held calls test IsStopped when they wake, so they are woken only after the base class has
    // stopped the filter.
    m_input->ReleaseHeldSamples();
    return hr;
}

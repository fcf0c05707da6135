/*
 * Sets up a sample grabber for one video subtype and polls it for its buffered sample; buffering
 * is switched on before the filter joins the graph, and each setup step runs only if those before
 * it succeeded.
 */
#include "tests/graph/samplegrabber.h"

#include "tests/support/systemfilters.h"

using Microsoft::WRL::ComPtr;

HRESULT AddBufferingGrabber(TestGraph& graph, const GUID& subtype, ComPtr<IBaseFilter>* filter,
                            ComPtr<ISampleGrabber>* grabber) {
    HRESULT hr = CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(filter->ReleaseAndGetAddressOf()));
    if (SUCCEEDED(hr))
        hr = filter->As(grabber);
    AM_MEDIA_TYPE wanted = {};
    wanted.majortype = MEDIATYPE_Video;
    wanted.subtype = subtype;
    wanted.formattype = FORMAT_VideoInfo;
    if (SUCCEEDED(hr))
        hr = (*grabber)->SetMediaType(&wanted);
    if (SUCCEEDED(hr))
        hr = (*grabber)->SetBufferSamples(TRUE);
    if (SUCCEEDED(hr))
        hr = graph.Add(filter->Get(), L"Sample grabber");
    return hr;
}

bool WaitForGrabbedSample(ISampleGrabber* grabber, std::vector<uint8_t>& bytes, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    // The check comes before the deadline test, so a timeout of 0 still polls once.
    do {
        long size = 0;
        // A null buffer asks only for the size; the second call copies the sample into the resized
        // vector.
        if (grabber->GetCurrentBuffer(&size, nullptr) == S_OK && size > 0) {
            bytes.resize(size);
            if (grabber->GetCurrentBuffer(&size, reinterpret_cast<long*>(bytes.data())) == S_OK) {
                return true;
            }
        }
        Sleep(10);
    } while (GetTickCount64() < deadline);
    return false;
}

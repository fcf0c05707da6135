/*
 * Sets up a sample grabber and a null renderer that count video frames without storing them. The
 * constructor creates both filters, limits the grabber to the wanted subtype and installs a
 * callback, which reports to the FrameTally for each sample while the tally still wants frames.
 * The caller puts the two filters into a graph and connects them; after that ConnectionType tells
 * which media type was agreed.
 */
#include "tools/capture/nullsink.h"

#include <qedit.h>
#include <uuids.h>

#include "platform/dshow/mediatypes.h"
#include "tools/capture/errortext.h"

using Microsoft::WRL::ComPtr;

namespace {

// mingw-w64's qedit.h declares the interfaces of these filters but not their class identifiers.
// {C1F400A0-3F08-11D3-9F0B-006008039E37}
constexpr CLSID kSampleGrabber = {0xc1f400a0, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};
// {C1F400A4-3F08-11D3-9F0B-006008039E37}
constexpr CLSID kNullRenderer = {0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};

// Counts every sample the grabber passes on; the grabber holds the only lasting reference.
class CountingCallback : public ISampleGrabberCB {
public:
    explicit CountingCallback(FrameTally* tally) : m_tally(tally) {}
    virtual ~CountingCallback() = default;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid != IID_IUnknown && riid != IID_ISampleGrabberCB) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = static_cast<ISampleGrabberCB*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_references); }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = InterlockedDecrement(&m_references);
        // The count was copied to a local, since no member may be read once the object is deleted.
        if (left == 0)
            delete this;
        return left;
    }

    STDMETHODIMP SampleCB(double, IMediaSample*) override {
        // Samples that arrive after the capture ended still flow on to the renderer but are not
        // counted.
        if (m_tally->Wants())
            m_tally->Count();
        return S_OK;
    }
    // Not called, because SetCallback is given 0, which selects SampleCB; 1 would select this
    // method.
    STDMETHODIMP BufferCB(double, BYTE*, long) override { return E_NOTIMPL; }

private:
    FrameTally* const m_tally;
    // Starts at 0, because the ComPtr that receives the new object adds the first reference
    // itself.
    volatile LONG m_references = 0;
};

}  // namespace

NullSink::NullSink(FrameTally* tally, std::optional<GUID> subtype) {
    ThrowIfFailed(CoCreateInstance(kSampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_grabber)),
                  L"the system's sample grabber is not available");
    ThrowIfFailed(CoCreateInstance(kNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_renderer)),
                  L"the system's null renderer is not available");
    ComPtr<ISampleGrabber> grabber;
    ThrowIfFailed(m_grabber.As(&grabber), L"the sample grabber has no ISampleGrabber");
    AM_MEDIA_TYPE accepted = {};
    accepted.majortype = MEDIATYPE_Video;
    // GUID_NULL leaves the subtype open, so any video subtype can connect.
    accepted.subtype = subtype.value_or(GUID_NULL);
    ThrowIfFailed(grabber->SetMediaType(&accepted), L"the sample grabber refuses the subtype");
    // The grabber keeps no copy of the samples, which would cost time in a measurement.
    ThrowIfFailed(grabber->SetBufferSamples(FALSE), L"the sample grabber cannot be set up");
    ComPtr<ISampleGrabberCB> callback(new CountingCallback(tally));
    ThrowIfFailed(grabber->SetCallback(callback.Get(), 0), L"the sample grabber cannot be set up");
}

std::optional<CMediaType> NullSink::ConnectionType() const {
    ComPtr<ISampleGrabber> grabber;
    AM_MEDIA_TYPE type = {};
    // Before the grabber is connected there is no type to report, and the result is empty.
    if (FAILED(m_grabber.As(&grabber)) || FAILED(grabber->GetConnectedMediaType(&type))) {
        return std::nullopt;
    }
    CMediaType connected;
    const HRESULT hr = connected.Set(type);
    // The format block belongs to this call, so it is freed before a failed copy is allowed to
    // throw.
    FreeMediaType(type);
    ThrowIfFailed(hr, L"a media type cannot be copied");
    return connected;
}

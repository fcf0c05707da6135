#pragma once
// Capturing to nothing, for measuring: the system's sample grabber, whose callback counts the
// frames, in front of the system's null renderer.

#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <optional>

#include "platform/dshow/mediatype.h"
#include "tools/capture/frametally.h"

class NullSink {
public:
    // Throws CaptureError when the system lacks either filter. The tally must outlive the graph
    // the filters go into.
    NullSink(FrameTally* tally, std::optional<GUID> subtype);

    IBaseFilter* Grabber() const { return m_grabber.Get(); }
    IBaseFilter* Renderer() const { return m_renderer.Get(); }
    std::optional<CMediaType> ConnectionType() const;

private:
    Microsoft::WRL::ComPtr<IBaseFilter> m_grabber;
    Microsoft::WRL::ComPtr<IBaseFilter> m_renderer;
};

#pragma once
// Where recorded frames go. A writer is opened before the graph is built (so that an unwritable
// destination is reported before anything runs), told the negotiated format once the pins are
// connected, given every frame on the streaming thread, and finished after the graph stopped.

#include <windows.h>
#include <strmif.h>

#include <string>

#include "tools/capture/videoformat.h"

class FrameWriter {
public:
    virtual ~FrameWriter() = default;

    // Whether the writer can store frames of this connection type (uncompressed video it knows).
    virtual bool Accepts(const VideoFormat& format) const = 0;
    // The negotiated format, before the first frame. Throws CaptureError.
    virtual void Begin(const VideoFormat& format) = 0;
    // One frame of `length` bytes in the negotiated format; S_OK or the failure, with the reason
    // in `error`.
    virtual HRESULT Write(const BYTE* data, size_t length, std::wstring* error) = 0;
    // Completes the output so that it is valid whatever stopped the capture. Throws CaptureError.
    virtual void Finish() = 0;
    // Where the frames went, for the summary ("capture.avi", "frame-000000.png ... -000149.png").
    virtual std::wstring Destination() const = 0;
};

#pragma once
// Writes the frames, uncompressed and in the negotiated format, as one video stream of an AVI
// file through the AVIFile API (avifil32), which writes the file's index when it is closed.

#include <windows.h>
#include <vfw.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>

#include "tools/capture/framewriter.h"

// AVIFileInit and AVIFileExit around the library's use.
class AviFileLibrary {
public:
    AviFileLibrary() { AVIFileInit(); }
    ~AviFileLibrary() { AVIFileExit(); }
    AviFileLibrary(const AviFileLibrary&) = delete;
    AviFileLibrary& operator=(const AviFileLibrary&) = delete;
};

class AviWriter : public FrameWriter {
public:
    // Creates the file (replacing one that exists). Throws CaptureError when it cannot be written.
    explicit AviWriter(std::wstring path);
    // A file that never got a stream is removed again rather than left empty.
    ~AviWriter() override;

    bool Accepts(const VideoFormat& format) const override;
    void Begin(const VideoFormat& format) override;
    HRESULT Write(const BYTE* data, size_t length, std::wstring* error) override;
    void Finish() override;
    std::wstring Destination() const override;

    // The largest file this writer makes: the AVIFile API writes a single RIFF list, whose sizes
    // and offsets are 32-bit values that some readers take as signed.
    static constexpr uint64_t kMaxFileBytes = 0x7F000000;

private:
    const std::wstring m_path;
    AviFileLibrary m_library;
    Microsoft::WRL::ComPtr<IAVIFile> m_file;
    Microsoft::WRL::ComPtr<IAVIStream> m_stream;
    size_t m_frameBytes = 0;
    LONG m_framesWritten = 0;
    uint64_t m_bytesWritten = 0;
    bool m_hadStream = false;
};

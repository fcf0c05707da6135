/*
 * Stores captured frames unchanged as one video stream of an AVI file. The constructor creates the
 * file, so a path that cannot be written fails before any frame is taken. Begin then adds the
 * stream and its format and has to run before the first Write, which numbers the frames in order
 * and counts their bytes against the size limit. Finish releases the stream and the file, after
 * which no more frames can be written.
 */
#include "tools/capture/aviwriter.h"

#include <cmath>
#include <vector>

#include "tools/capture/errortext.h"
#include "tools/capture/subtypenames.h"

namespace {

// The stream's rate as dwRate / dwScale: whole frame rates (333333 x 100 ns is 30 frames per
// second) as such, others in 100-ns units.
void SetRate(REFERENCE_TIME frameInterval, AVISTREAMINFOW* info) {
    // A type without a rate is written as 30 frames per second.
    const double rate = frameInterval > 0 ? 1e7 / frameInterval : 30;
    const double whole = std::round(rate);
    // An interval of 333333 gives 30.00003, within 0.0003 of 30, and is stored as 30 / 1. An
    // interval of 333667 gives about 29.97, too far from 30, and is stored as 10000000 / 333667.
    if (whole >= 1 && std::fabs(rate - whole) < whole * 1e-5) {
        info->dwRate = static_cast<DWORD>(whole);
        info->dwScale = 1;
    } else {
        info->dwRate = 10000000;
        // The interval is positive here, because a missing one was replaced by exactly 30 and took
        // the branch above.
        info->dwScale = static_cast<DWORD>(frameInterval);
    }
}

}  // namespace

AviWriter::AviWriter(std::wstring path) : m_path(std::move(path)) {
    const HRESULT hr = AVIFileOpenW(&m_file, m_path.c_str(), OF_CREATE | OF_WRITE, nullptr);
    ThrowIfFailed(hr, L"file not writable: \"" + m_path + L"\" cannot be created");
}

AviWriter::~AviWriter() {
    // Both references must be gone before DeleteFileW, which cannot remove a file still held open.
    // After Finish they are already null and the resets do nothing.
    m_stream.Reset();
    m_file.Reset();
    if (!m_hadStream)
        DeleteFileW(m_path.c_str());
}

bool AviWriter::Accepts(const VideoFormat& format) const {
    // Stored as they come: any uncompressed layout with a known size per frame.
    return format.header.biBitCount > 0 && format.Width() > 0 && format.Height() > 0;
}

void AviWriter::Begin(const VideoFormat& format) {
    const BITMAPINFOHEADER& header = format.header;
    // Write compares each frame with this size; zero turns that comparison off.
    m_frameBytes = header.biSizeImage;

    AVISTREAMINFOW info = {};
    info.fccType = streamtypeVIDEO;
    info.fccHandler = header.biCompression == BI_RGB ? 0 : header.biCompression;
    SetRate(format.frameInterval, &info);
    info.dwSuggestedBufferSize = header.biSizeImage;
    info.dwQuality = static_cast<DWORD>(-1);
    info.rcFrame = {0, 0, format.Width(), format.Height()};
    ThrowIfFailed(AVIFileCreateStreamW(m_file.Get(), &m_stream, &info),
                  L"the video stream of \"" + m_path + L"\" cannot be created");
    m_hadStream = true;

    // The palette follows the header directly: 256 colours make 40 + 1024 = 1064 bytes. biSize and
    // biClrUsed are rewritten to match this layout, whatever the negotiated header said.
    std::vector<BYTE> bitmapInfo(sizeof(BITMAPINFOHEADER) + format.palette.size() * sizeof(RGBQUAD));
    BITMAPINFOHEADER stored = header;
    stored.biSize = sizeof(BITMAPINFOHEADER);
    stored.biClrUsed = static_cast<DWORD>(format.palette.size());
    memcpy(bitmapInfo.data(), &stored, sizeof(stored));
    memcpy(bitmapInfo.data() + sizeof(stored), format.palette.data(), format.palette.size() * sizeof(RGBQUAD));
    ThrowIfFailed(AVIStreamSetFormat(m_stream.Get(), 0, bitmapInfo.data(), static_cast<LONG>(bitmapInfo.size())),
                  L"the format " + SubtypeName(format.subtype) + L" cannot be stored in \"" + m_path + L"\"");
}

HRESULT AviWriter::Write(const BYTE* data, size_t length, std::wstring* error) {
    if (m_frameBytes && length != m_frameBytes) {
        *error = L"the device delivered a frame of " + std::to_wstring(length) +
                 L" bytes where its "
                 L"format has " +
                 std::to_wstring(m_frameBytes) + L"; the capture stopped";
        return E_UNEXPECTED;
    }
    // Tested before writing, so a refused frame leaves the file as it was. With frames of 307200
    // bytes, 6935 fit and the next is refused. Only frame data is counted, not headers or index.
    if (m_bytesWritten + length > kMaxFileBytes) {
        *error = L"\"" + m_path +
                 L"\" reached the largest size an AVI file of this kind can hold; "
                 L"the capture stopped";
        return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    }
    const HRESULT hr = AVIStreamWrite(m_stream.Get(), m_framesWritten, 1, const_cast<BYTE*>(data),
                                      static_cast<LONG>(length), AVIIF_KEYFRAME, nullptr, nullptr);
    if (FAILED(hr)) {
        *error = L"file not writable: writing \"" + m_path + L"\" failed: " + HResultText(hr);
        return hr;
    }
    // Advanced only after a successful write, since the count is also the position of the next
    // frame in the stream.
    ++m_framesWritten;
    m_bytesWritten += length;
    return S_OK;
}

void AviWriter::Finish() {
    // Releasing the file writes its headers and index.
    m_stream.Reset();
    m_file.Reset();
}

std::wstring AviWriter::Destination() const {
    return m_path;
}

// CFormatConverter: the object through which the system converts frames between the pixel
// layouts of the format-descriptor table. It holds the conversion function of every pair of rows
// and the scratch buffers that multi-step conversions keep between frames. Not internally
// synchronised: each owner calls it from one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "conversion/chains.h"
#include "conversion/formatdescriptors.h"
#include "conversion/status.h"

#ifdef _WIN32
#include <windows.h>
#include <strmif.h>
#endif

class BandWorkers;

// How many threads convert one frame: large frames are split into as many bands of rows, one of
// them converted by the calling thread. The bytes are those of one thread.
struct ConversionThreads {
    static constexpr int32_t kMax = 4;
    // Up to kMax, one fewer than the processors; 1 on a machine of two or fewer.
    static ConversionThreads ForFramePath();

    int32_t count = 1;
    // Frames of fewer bytes (source or destination) than this stay on the calling thread: bands
    // halve a 1920 x 1200 frame's latency, but take more processor time a frame, and two such
    // cameras at 600 fps lost frames more often with them than without.
    int64_t minFrameBytes = int64_t{16} << 20;
};

class CFormatConverter {
public:
    // The helper threads start with the first frame that needs them; a machine that cannot start
    // them converts on the calling thread alone.
    explicit CFormatConverter(ConversionThreads threads = {});
    ~CFormatConverter();
    CFormatConverter(const CFormatConverter&) = delete;
    CFormatConverter& operator=(const CFormatConverter&) = delete;

    // Empties the scratch buffers and fills the table; the processor is probed once per process,
    // on the first conversion. The constructor runs it.
    void Init();
    // Frees the scratch buffers and ends the helper threads. The destructor runs it.
    void Release();

    bool CanConvert(FormatIndex source, FormatIndex target) const;
    // Targets of a source row, the row itself not counted.
    uint32_t GetTargetCount(FormatIndex source) const;
    // The n-th target (from 0) in ascending order, the row itself skipped.
    HRESULT GetTarget(FormatIndex source, int32_t n, FormatIndex* target) const;

    // Converts one frame, driven by the source geometry; the destination geometry sizes,
    // validates and settles row order. E_INVALIDARG, with nothing written, for a request that is
    // malformed, unsupported, or would read or write a byte outside either buffer; E_OUTOFMEMORY
    // when an intermediate buffer cannot be had and E_FAIL when the frame is below a step's
    // minimum size, the destination then partly or wholly unwritten. Heights give row order as
    // RowsRunTopDown says (a negative source height only for BI_RGB rows). With a negative
    // destination stride the destination pointer names the row at the highest address: the buffer
    // ends with that row.
    HRESULT Convert(const uint8_t* src, int32_t srcSize, int32_t width, int32_t srcHeight, int32_t srcStride,
                    FormatIndex srcIndex, uint8_t* dst, int32_t dstSize, int32_t dstWidth, int32_t dstHeight,
                    int32_t dstStride, FormatIndex dstIndex);

    // Format table lookups; they leave the instance unchanged.
    FormatIndex IndexFromSubtype(const FormatGuid& subtype) const;
    FormatIndex IndexFromFourcc(uint32_t fourcc, int32_t bitCount) const;
    HRESULT GetFormatName(FormatIndex index, char* buffer, int32_t bufferSize) const;
    uint32_t GetStride(FormatIndex index, uint32_t width) const;

#ifdef _WIN32
    // Media types (Windows only).
    // kNone for a type of no known layout.
    FormatIndex IndexFromMediaType(const AM_MEDIA_TYPE* mediaType) const;
    FormatIndex IndexFromSubtype(REFGUID subtype) const;
    uint32_t GetImageSize(FormatIndex index, const BITMAPINFOHEADER* header) const;
    HRESULT BuildTargetMediaType(const AM_MEDIA_TYPE* source, FormatIndex targetIndex, AM_MEDIA_TYPE* output,
                                 BOOL videoInfo2) const;
    HRESULT BuildMediaType(FormatIndex targetIndex, uint32_t width, uint32_t height, double framesPerSecond,
                           AM_MEDIA_TYPE* output, BOOL videoInfo2) const;
    void FreeMediaTypeFormat(AM_MEDIA_TYPE* mediaType) const;
    HRESULT GetTargetMediaType(const AM_MEDIA_TYPE* source, uint32_t n, BOOL videoInfo2, AM_MEDIA_TYPE* output) const;
    bool CanConvertMediaTypes(const AM_MEDIA_TYPE* source, const AM_MEDIA_TYPE* target) const;
    HRESULT ConvertMediaTypes(const uint8_t* src, int32_t srcSize, const AM_MEDIA_TYPE* sourceType, uint8_t* dst,
                              int32_t dstSize, const AM_MEDIA_TYPE* targetType);
#endif

private:
    void FillTable();
    // The table's function for two indices, null for none or an index outside the table.
    ConversionFunction Entry(FormatIndex source, FormatIndex target) const;
    void ReleaseScratch();
    // The helper threads for a frame of this many bytes, null when it stays on the calling thread.
    BandWorkers* WorkersFor(int64_t frameBytes);
    // Converts a frame, in bands on the helper threads when there are any.
    HRESULT ConvertInBands(ConversionFunction convert, BandWorkers* workers, const uint8_t* src, int32_t srcStride,
                           uint8_t* dst, int32_t dstStride, int32_t width, int32_t height);

    ConversionThreads m_threads;
    std::unique_ptr<BandWorkers> m_workers;
    std::array<ScratchSet, ConversionThreads::kMax> m_scratch;  // one set per band
    ConversionFunction m_table[kFormatCount][kFormatCount] = {};
};

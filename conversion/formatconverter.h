// CFormatConverter: the object through which the system converts frames between the pixel
// layouts of the format-descriptor table. It holds the 24 x 24 table of conversion functions
// and the scratch buffers that multi-step conversions keep between frames. Not internally
// synchronised: each owner calls it from one thread at a time.
#pragma once

#include <cstdint>

#include "chains.h"
#include "formatdescriptors.h"
#include "status.h"

#ifdef _WIN32
#include <windows.h>
#include <strmif.h>
#endif

class CFormatConverter {
public:
    CFormatConverter();
    ~CFormatConverter();
    CFormatConverter(const CFormatConverter&) = delete;
    CFormatConverter& operator=(const CFormatConverter&) = delete;

    // Empties the scratch buffers and fills the table; the processor is probed once per process,
    // on the first conversion. The constructor runs it.
    void Init();
    // Frees the scratch buffers. The destructor runs it.
    void Release();

    bool CanConvert(uint32_t sourceIndex, uint32_t targetIndex) const;
    // Targets of a source row, the row itself not counted.
    uint32_t GetTargetCount(int32_t sourceIndex) const;
    // The n-th target (from 0) in ascending order, the row itself skipped.
    HRESULT GetTarget(uint32_t sourceIndex, int32_t n, uint32_t* target) const;

    // Converts one frame, driven by the source geometry; the destination geometry sizes,
    // validates and settles row order. E_INVALIDARG, with nothing written, for a request that is
    // malformed, unsupported, or would read or write a byte outside either buffer; E_OUTOFMEMORY
    // when an intermediate buffer cannot be had and E_FAIL when the frame is below a step's
    // minimum size, the destination then partly or wholly unwritten. With a negative destination
    // stride the destination pointer names the row at the highest address: the buffer ends with
    // that row.
    HRESULT Convert(const uint8_t* src, int32_t srcSize, int32_t width, int32_t srcHeight, int32_t srcStride,
                    int32_t srcIndex, uint8_t* dst, int32_t dstSize, int32_t dstWidth, int32_t dstHeight,
                    int32_t dstStride, int32_t dstIndex);

    // Format table lookups; they leave the instance unchanged.
    uint32_t IndexFromSubtype(const FormatGuid& subtype) const;
    uint32_t IndexFromFourcc(uint32_t fourcc, int32_t bitCount) const;
    HRESULT GetFormatName(uint32_t index, char* buffer, int32_t bufferSize) const;
    uint32_t GetStride(int32_t index, uint32_t width) const;

#ifdef _WIN32
    // Media types (Windows only).
    int32_t IndexFromMediaType(const AM_MEDIA_TYPE* mediaType) const;
    uint32_t IndexFromSubtype(REFGUID subtype) const;
    uint32_t GetImageSize(int32_t index, const BITMAPINFOHEADER* header) const;
    HRESULT BuildTargetMediaType(const AM_MEDIA_TYPE* source, int32_t targetIndex, AM_MEDIA_TYPE* output,
                                 BOOL videoInfo2) const;
    HRESULT BuildMediaType(int32_t targetIndex, uint32_t width, uint32_t height, double framesPerSecond,
                           AM_MEDIA_TYPE* output, BOOL videoInfo2) const;
    void FreeMediaTypeFormat(AM_MEDIA_TYPE* mediaType) const;
    HRESULT GetTargetMediaType(const AM_MEDIA_TYPE* source, uint32_t n, BOOL videoInfo2, AM_MEDIA_TYPE* output) const;
    bool CanConvertMediaTypes(const AM_MEDIA_TYPE* source, const AM_MEDIA_TYPE* target) const;
    HRESULT ConvertMediaTypes(const uint8_t* src, int32_t srcSize, const AM_MEDIA_TYPE* sourceType, uint8_t* dst,
                              int32_t dstSize, const AM_MEDIA_TYPE* targetType);
#endif

private:
    void FillTable();

    ScratchSet m_scratch;
    ConversionFunction m_table[kFormatCount][kFormatCount] = {};
};

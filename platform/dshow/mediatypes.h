#pragma once
// Helpers for AM_MEDIA_TYPE records whose format block (and pUnk) the holder owns; blocks are
// taken from the COM task allocator so that they can cross COM calls. And reading the video
// format block of a type, checked against the block's length.

#include <windows.h>
#include <strmif.h>

// A new task-allocated copy of `source`, or null when memory is exhausted.
AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* source);

// Deep copy into `target`, whose previous contents are not freed. On failure `target` holds
// the fields of `source` without a format block, and the result is E_OUTOFMEMORY.
HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source);

// Frees the format block and the pUnk reference, leaving the record without them.
void WINAPI FreeMediaType(AM_MEDIA_TYPE& mediaType);

// Frees a record made by CreateMediaType (or handed out by an enumerator) and its contents.
void WINAPI DeleteMediaType(AM_MEDIA_TYPE* mediaType);

// The bitmap header of a FORMAT_VideoInfo or FORMAT_VideoInfo2 type, inside its format block, or
// null when the type has neither or its block is too short to hold it.
const BITMAPINFOHEADER* BitmapHeaderOf(const AM_MEDIA_TYPE& mediaType);
BITMAPINFOHEADER* BitmapHeaderOf(AM_MEDIA_TYPE& mediaType);

// AvgTimePerFrame of a type BitmapHeaderOf accepts (both headers keep it at the same place).
REFERENCE_TIME AvgTimePerFrameOf(const AM_MEDIA_TYPE& mediaType);

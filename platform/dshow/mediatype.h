#pragma once
// An AM_MEDIA_TYPE that owns its format block and pUnk. It adds no data members and no virtual
// functions, so an array of CMediaType can be handed out as an array of AM_MEDIA_TYPE.

#include <windows.h>
#include <strmif.h>

class CMediaType : public AM_MEDIA_TYPE {
public:
    // Empty type: no GUIDs, fixed-size samples of 1 byte.
    CMediaType();
    explicit CMediaType(const GUID& majorType);
    // Copies throw std::bad_alloc when the format block cannot be copied; Set() reports it instead.
    CMediaType(const AM_MEDIA_TYPE& source);
    CMediaType(const CMediaType& source);
    CMediaType(CMediaType&& source) noexcept;
    ~CMediaType();

    CMediaType& operator=(const AM_MEDIA_TYPE& source);
    CMediaType& operator=(const CMediaType& source);
    CMediaType& operator=(CMediaType&& source) noexcept;

    // Same major type, subtype, format type and format block (length and bytes).
    bool operator==(const CMediaType& other) const;
    bool operator!=(const CMediaType& other) const { return !(*this == other); }

    // Replaces the contents with a deep copy of `source`: S_OK or E_OUTOFMEMORY.
    HRESULT Set(const AM_MEDIA_TYPE& source);
    // Back to the empty type, freeing the format block and pUnk.
    void InitMediaType();

    bool IsValid() const { return majortype != GUID_NULL; }
    const GUID* Type() const { return &majortype; }
    const GUID* Subtype() const { return &subtype; }
    const GUID* FormatType() const { return &formattype; }
    BYTE* Format() const { return pbFormat; }
    ULONG FormatLength() const { return cbFormat; }

    void SetType(const GUID* type) { majortype = *type; }
    void SetSubtype(const GUID* type) { subtype = *type; }
    void SetFormatType(const GUID* type) { formattype = *type; }
    void SetSampleSize(ULONG size);
    void SetVariableSize();
    void SetTemporalCompression(BOOL compressed) { bTemporalCompression = compressed; }

    // A format block of `length` bytes owned by this type (the current one when it has that
    // length), or null when memory is exhausted (the old block is kept then).
    BYTE* AllocFormatBuffer(ULONG length);
    // Copies `length` bytes into a block of exactly that length; false when memory is exhausted.
    bool SetFormat(const BYTE* data, ULONG length);
    void ResetFormatBuffer();

    // Every GUID that `partial` specifies matches, and so does its format block when it has one.
    bool MatchesPartial(const AM_MEDIA_TYPE& partial) const;
    // A major type, subtype or format type is GUID_NULL.
    bool IsPartiallySpecified() const;
};

// Where a COM contract hands a task-allocated record across (IEnumMediaTypes::Next,
// IMediaSample::GetMediaType, IAMStreamConfig::GetFormat and GetStreamCaps), these two move a
// type's contents across it, so that no path frees a record by hand.

// Takes over a record handed to us: its format block and pUnk become the value's, the record
// itself is freed. Null gives the empty type.
CMediaType AdoptMediaType(AM_MEDIA_TYPE* handedOut) noexcept;

// Hands `value` to a caller as a new task-allocated record at `*out`, which the caller frees with
// DeleteMediaType; `value` is left empty. E_OUTOFMEMORY when there is no room for the record:
// `value` keeps its contents and `*out` is null.
HRESULT HandOutMediaType(CMediaType& value, AM_MEDIA_TYPE** out);

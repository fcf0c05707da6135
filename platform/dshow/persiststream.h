#pragma once
// IPersistStream for a filter. The stream starts with a version header, the software version as
// 11 decimal digits and a space in UTF-16LE (24 bytes), followed by the derived class's data.
// The derived class supplies GetClassID and its IUnknown (through the delegating pattern).

#include <windows.h>
#include <objidl.h>

class CPersistStream : public IPersistStream {
public:
    // The arguments serve derived classes; the base cannot fail.
    CPersistStream(IUnknown* outer, HRESULT* result);
    virtual ~CPersistStream() = default;

    // S_OK while dirty, S_FALSE otherwise.
    STDMETHODIMP IsDirty() override;
    // Reads the header (an optional "-", digits, then a space, tab, line feed, carriage return or
    // 0 character; anything else, including the end of the stream, is VFW_E_INVALID_FILE_FORMAT),
    // keeps its value as the file version and gives the result of ReadFromStream.
    STDMETHODIMP Load(IStream* stream) override;
    // Writes the header and WriteToStream's data; on success the dirty flag becomes !clearDirty.
    STDMETHODIMP Save(IStream* stream, BOOL clearDirty) override;
    // The header plus SizeMax().
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override;

    virtual HRESULT SetDirty(BOOL dirty);

protected:
    virtual DWORD GetSoftwareVersion() { return 0; }
    virtual HRESULT WriteToStream(IStream*) { return S_OK; }
    virtual HRESULT ReadFromStream(IStream*) { return S_OK; }
    // Upper bound of the bytes WriteToStream writes.
    virtual int SizeMax() { return 0; }

    // The version read by the last successful header read.
    DWORD m_fileVersion = 0;

private:
    BOOL m_dirty = FALSE;
};

// CFormatNegotiator: turns the format the camera stands on, and its format catalogue, into the
// media types both output pins offer, and writes accepted types back to the camera. One per
// filter, shared by its pins; every operation holds its lock throughout.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "camera/camera.h"
#include "conversion/formatconverter.h"
#include "platform/slimsync/slimsync.h"

enum class OutputPinKind { Capture, Preview };

class CFormatNegotiator {
public:
    explicit CFormatNegotiator(CQuorinCamera* camera);
    CFormatNegotiator(const CFormatNegotiator&) = delete;
    CFormatNegotiator& operator=(const CFormatNegotiator&) = delete;

    CQuorinCamera* Camera() const { return m_camera; }

    // The camera's current format first (after its decodable conversion, RGB24 or Y800, when hosts
    // cannot decode it), then every conversion target in ascending format index, each with
    // VIDEOINFOHEADER and then VIDEOINFOHEADER2. After a SetFormat the chosen subtype comes first
    // (hosts connect with the first type they are offered).
    int32_t CountOfferedTypes();
    HRESULT OfferedTypeAt(int32_t position, AM_MEDIA_TYPE* mediaType);

    // Whether the camera can take the type; the camera is left as it was.
    HRESULT TestMediaType(const AM_MEDIA_TYPE* mediaType, bool pixelFormatChangeAllowed);
    // Whether the type is one of the capability list's entries (a size of a spanning entry's grid
    // included); the camera is not touched.
    bool NamesCapability(const AM_MEDIA_TYPE* mediaType);
    // Sets the camera from the type; null puts it on its first catalogue format at its largest
    // size. A failure writes the earlier format back. With pixel-format change allowed (the
    // capture pin's SetFormat), a capability puts the camera on the format it is delivered from.
    HRESULT ApplyMediaType(const AM_MEDIA_TYPE* mediaType, bool pixelFormatChangeAllowed);

    // What the capture pin's SetFormat chose: its subtype is offered first from now on, so that
    // hosts connecting without a type get it; null ends that.
    void RememberFormatChoice(const AM_MEDIA_TYPE* mediaType);

    // VIDEOINFOHEADER types, each (subtype, size) pair once, from the camera format that gives it
    // the highest rate: the decodable conversion of a first catalogue format hosts cannot decode;
    // the camera's own (pixel format, size) pairs in catalogue order; per size the converted
    // subtypes, registered ones before aliases; last, per camera format, one entry spanning its
    // size grid. `sizes`, when given, receives the sizes an entry takes.
    int32_t CountCapabilities();
    HRESULT CapabilityTypeAt(int32_t position, AM_MEDIA_TYPE* mediaType, SizeGrid* sizes = nullptr);

    // Builds the VIDEOINFOHEADER type of the camera's current format.
    HRESULT CurrentFormatType(AM_MEDIA_TYPE* mediaType);

    void SetConnected(OutputPinKind pin, bool connected);
    bool IsAnyPinConnected();

private:
    // What GetCurrentFormat of the camera reads.
    struct CameraFormatNow {
        FormatIndex index = FormatIndex::kNone;
        int32_t width = 0;
        int32_t height = 0;
        double rate = 0.0;
    };
    // One entry of the capability list.
    struct Capability {
        FormatIndex index;        // the subtype's
        FormatIndex cameraIndex;  // the catalogue format it is delivered from (index itself when own)
        uint32_t width;           // camera size; the largest of the grid when the entry spans it
        uint32_t height;
        double rate;
        SizeGrid grid;  // the sizes cameraIndex takes
        bool spansGrid;
    };
    std::vector<Capability> Capabilities();
    // The camera format and camera width of the capability a type of that subtype and size names.
    struct CameraSource {
        FormatIndex index;
        int32_t width;
    };
    std::optional<CameraSource> SourceOf(FormatIndex target, int32_t width, int32_t height);
    // The camera width behind a type's biWidth (which built types round up to their alignment).
    int32_t CameraWidth(FormatIndex cameraIndex, FormatIndex target, int32_t width, int32_t height);
    static int32_t CameraWidthOn(const SizeGrid& grid, FormatIndex target, int32_t width, int32_t height);
    // The format index of offered pair k (positions 2k and 2k + 1).
    HRESULT OfferedIndexAt(FormatIndex cameraIndex, int32_t k, FormatIndex* index) const;

    HRESULT ReadCurrentFormat(CameraFormatNow& now);
    // Puts the camera back on a format read earlier; its result does not matter to the callers.
    void WriteBack(const CameraFormatNow& earlier);
    HRESULT BuildType(FormatIndex formatIndex, const CameraFormatNow& size, AM_MEDIA_TYPE* mediaType,
                      bool videoInfo2) const;
    HRESULT SetCameraFromMediaType(const AM_MEDIA_TYPE* mediaType, FormatIndex currentIndex, double currentRate,
                                   bool pixelFormatChangeAllowed);

    slimsync::SlimMutex m_lock;
    CFormatConverter m_converter;
    CQuorinCamera* const m_camera;
    bool m_captureConnected = false;
    bool m_previewConnected = false;
    // The subtype a SetFormat chose; kNone when none.
    FormatIndex m_preferredIndex = FormatIndex::kNone;
};

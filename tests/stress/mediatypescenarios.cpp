// Media types a careless or hostile host may hand the pins: a table of types that describe
// something else, and random bytes as format blocks.
#include <windows.h>
#include <dshow.h>
#include <dvdmedia.h>

#include <random>
#include <vector>

#include "platform/dshow/mediatype.h"
#include "tests/module/emulatedcameras.h"
#include "tests/stress/scenario.h"
#include "tests/stress/streamrig.h"

namespace {

// Subtypes made from a FOURCC differ only in Data1, so any of them can serve as the pattern. Y800
// becomes 0x30303859 there, its characters in little-endian order.
GUID FourccSubtype(DWORD fourcc) {
    GUID subtype = MEDIASUBTYPE_YUY2;
    subtype.Data1 = fourcc;
    return subtype;
}

const GUID kY800 = FourccSubtype(MAKEFOURCC('Y', '8', '0', '0'));

// The defaults form a consistent Y800 type: 64 x 48 at one byte a pixel is 3072 bytes. Nothing
// recomputes imageSize, so a row that changes the size or depth carries the old value unless it
// sets a new one.
struct VideoFields {
    GUID subtype = kY800;
    bool videoInfo2 = false;
    LONG width = 64;
    LONG height = 48;
    WORD bitCount = 8;
    DWORD compression = MAKEFOURCC('Y', '8', '0', '0');
    DWORD imageSize = 64 * 48;
};

// Writes the fields as they are, contradictions included, since those are what most rows are
// about.
CMediaType VideoType(const VideoFields& fields) {
    CMediaType type(MEDIATYPE_Video);
    type.SetSubtype(&fields.subtype);
    type.SetFormatType(fields.videoInfo2 ? &FORMAT_VideoInfo2 : &FORMAT_VideoInfo);
    const ULONG length = fields.videoInfo2 ? sizeof(VIDEOINFOHEADER2) : sizeof(VIDEOINFOHEADER);
    BYTE* block = type.AllocFormatBuffer(length);
    // Fields not set below, such as the rectangles and the aspect ratio, must be 0 and not
    // leftover memory.
    ZeroMemory(block, length);
    BITMAPINFOHEADER* header = fields.videoInfo2 ? &reinterpret_cast<VIDEOINFOHEADER2*>(block)->bmiHeader
                                                 : &reinterpret_cast<VIDEOINFOHEADER*>(block)->bmiHeader;
    // Both headers begin with the same fields up to AvgTimePerFrame, so one cast serves for both;
    // bmiHeader lies further back in VIDEOINFOHEADER2 and needs its own. 400000 units of 100 ns
    // are 40 ms, or 25 frames a second.
    reinterpret_cast<VIDEOINFOHEADER*>(block)->AvgTimePerFrame = 400000;
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = fields.width;
    header->biHeight = fields.height;
    header->biPlanes = 1;
    header->biBitCount = fields.bitCount;
    header->biCompression = fields.compression;
    header->biSizeImage = fields.imageSize;
    type.SetSampleSize(fields.imageSize);
    return type;
}

// One row: the type and whether SetFormat, QueryAccept and ConnectDirect must each take it.
struct HostileType {
    const char* what;
    bool accepted;
    CMediaType type;
};

std::vector<HostileType> HostileTypes() {
    std::vector<HostileType> table;
    auto add = [&](const char* what, bool accepted, CMediaType type) {
        table.push_back({what, accepted, std::move(type)});
    };
    const VideoFields y800;
    add("Y800 at the camera's size", true, VideoType(y800));
    VideoFields rgb32;
    rgb32.subtype = MEDIASUBTYPE_RGB32;
    rgb32.bitCount = 32;
    rgb32.compression = BI_RGB;
    rgb32.imageSize = 64 * 48 * 4;
    add("RGB32 at the camera's size", true, VideoType(rgb32));
    // Consistent in itself, with 1280 * 960 * 4 = 4915200 bytes, so only the size can be the
    // reason to refuse it.
    VideoFields large = rgb32;
    large.width = 1280;
    large.height = 960;
    large.imageSize = 1280 * 960 * 4;
    add("RGB32 above the camera's largest size (never delivered)", false, VideoType(large));

    CMediaType audio = VideoType(y800);
    audio.SetType(&MEDIATYPE_Audio);
    add("major type audio", false, audio);
    CMediaType wave = VideoType(y800);
    wave.SetFormatType(&FORMAT_WaveFormatEx);
    add("format type WAVEFORMATEX", false, wave);
    CMediaType none = VideoType(y800);
    none.SetFormatType(&FORMAT_None);
    add("format type none", false, none);
    CMediaType shortBlock = VideoType(y800);
    // Only the stated length shrinks, from 88 to 84 bytes; the allocation keeps its full size.
    shortBlock.cbFormat = sizeof(VIDEOINFOHEADER) - 4;
    add("format block shorter than its header", false, shortBlock);
    VideoFields shortVih2 = y800;
    shortVih2.videoInfo2 = true;
    CMediaType shortVih2Block = VideoType(shortVih2);
    // The stated 88 bytes end 16 bytes into the bmiHeader, which starts at offset 72 in
    // VIDEOINFOHEADER2: width and height are still inside, biCompression no longer is.
    shortVih2Block.cbFormat = sizeof(VIDEOINFOHEADER);
    add("VIDEOINFOHEADER2 type with a VIDEOINFOHEADER block", false, shortVih2Block);

    VideoFields fields = rgb32;
    fields.bitCount = 8;
    add("biBitCount 8 with RGB32", false, VideoType(fields));
    fields = rgb32;
    fields.bitCount = 24;
    add("biBitCount 24 with RGB32", false, VideoType(fields));
    fields = y800;
    fields.compression = MAKEFOURCC('Y', 'U', 'Y', '2');
    add("biCompression YUY2 with Y800", false, VideoType(fields));
    fields = rgb32;
    fields.compression = MAKEFOURCC('Y', '8', '0', '0');
    add("biCompression Y800 with RGB32", false, VideoType(fields));
    fields = y800;
    // A size computed from a depth of 0 would be 0, and 1 byte would seem enough for it; the Y800
    // image needs 3072.
    fields.bitCount = 0;
    fields.imageSize = 1;
    add("biSizeImage 1 with biBitCount 0", false, VideoType(fields));
    fields = y800;
    fields.width = 0;
    add("width 0", false, VideoType(fields));
    fields.width = -64;
    add("negative width", false, VideoType(fields));
    fields = y800;
    fields.height = 0;
    add("height 0", false, VideoType(fields));
    fields = y800;
    fields.videoInfo2 = true;
    // 10^9 * 48 bytes is far above 32 bits, while biSizeImage still says 3072.
    fields.width = 1000000000;
    add("width 10^9 in VIDEOINFOHEADER2", false, VideoType(fields));
    fields = rgb32;
    // 65536 * 65536 * 4 is 2^34, whose low 32 bits are 0, so a wrapped product would agree with
    // the biSizeImage of 0.
    fields.width = 65536;
    fields.height = 65536;
    fields.imageSize = 0;
    add("65536 x 65536 RGB32 (image size wraps to 0)", false, VideoType(fields));
    fields = rgb32;
    fields.width = 40000;
    // 40000 * 30000 * 4 is 4800000000, which wraps to 505032704 in 32 bits. The negative height
    // means top-down rows, so its magnitude counts.
    fields.height = -30000;
    add("40000 x -30000 RGB32 (image size above 32 bits)", false, VideoType(fields));
    fields = y800;
    // The width fits a LONG, but multiplying it by 8 bits a pixel passes 32 bits before any
    // division back to bytes.
    fields.width = 0x7FFFFFF0;
    fields.height = 2;
    add("width near 2^31 (stride overflows)", false, VideoType(fields));
    return table;
}

// SUCCEEDED would not do here: QueryAccept refuses with S_FALSE, which is a success code.
bool Accepted(HRESULT hr) {
    return hr == S_OK;
}

}  // namespace

void HostileTypesScenario(Tally& tally) {
    LoadCameras({EmulatedCamera("QC-64", {"Mono8"})});
    {
        // The inner scope destroys the rig, and its filter with it, before ResetCameras takes the
        // cameras away.
        StreamRig rig;
        if (rig.AddSource() != S_OK) {
            tally.Failure("no filter");
            return;
        }
        std::vector<HostileType> table = HostileTypes();
        for (int round = 0; round < tally.Count(); ++round) {
            // With 10 rounds the warm-up is 10 / 4 = 2 rounds, with 2 rounds it is 1. The table is
            // built before that, so its memory does not count as growth.
            if (round == tally.WarmUp())
                tally.MarkSteadyState();
            for (HostileType& row : table) {
                tally.Iteration();
                const HRESULT set = rig.StreamConfig()->SetFormat(&row.type);
                if (Accepted(set) != row.accepted)
                    tally.Failure("SetFormat of %s gave 0x%08lX", row.what, set);
                rig.StreamConfig()->SetFormat(nullptr);
                const HRESULT query = rig.CapturePin()->QueryAccept(&row.type);
                if (Accepted(query) != row.accepted)
                    tally.Failure("QueryAccept of %s gave 0x%08lX", row.what, query);
                const HRESULT connect = rig.Graph().ConnectDirect(rig.Source(), &rig.CaptureSink(), &row.type);
                if (Accepted(connect) != row.accepted)
                    tally.Failure("ConnectDirect of %s gave 0x%08lX", row.what, connect);
                // A connection made with a success code other than S_OK has been reported above
                // and is still run.
                if (SUCCEEDED(connect) && rig.RunUntilFrame() != S_OK)
                    tally.Failure("%s connected but did not stream", row.what);
                // Pins can be disconnected only in a stopped graph, hence the order. Refused rows
                // pass here too, so every row starts from the same state.
                rig.Graph().Stop();
                rig.Disconnect();
                rig.StreamConfig()->SetFormat(nullptr);
            }
        }
        // Measured while the rig still exists, as it did at the steady state; otherwise its
        // teardown would hide growth.
        tally.MarkEnd();
    }
    ResetCameras();
}

namespace {

// A format block of random bytes, now and then over a header that looks plausible.
CMediaType RandomType(std::mt19937& random) {
    static const GUID kSubtypes[] = {kY800,
                                     MEDIASUBTYPE_RGB32,
                                     MEDIASUBTYPE_RGB24,
                                     MEDIASUBTYPE_YUY2,
                                     MEDIASUBTYPE_UYVY,
                                     FourccSubtype(MAKEFOURCC('I', '4', '2', '0')),
                                     MEDIASUBTYPE_YV12,
                                     MEDIASUBTYPE_RGB8,
                                     MEDIASUBTYPE_Y41P,
                                     GUID_NULL};
    static const GUID kFormatTypes[] = {FORMAT_VideoInfo, FORMAT_VideoInfo2, FORMAT_None, GUID_NULL};
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    CMediaType type(pick(10) == 0 ? MEDIATYPE_Audio : MEDIATYPE_Video);
    // The 10 is the length of kSubtypes and must follow it when an entry is added or removed.
    type.SetSubtype(&kSubtypes[pick(10)]);
    // One type in eight gets FORMAT_None or GUID_NULL (index 2 or 3), the others one of the two
    // video headers.
    type.SetFormatType(&kFormatTypes[pick(8) == 0 ? 2 + pick(2) : pick(2)]);
    // One block in four has a random length, from 0 to 63 bytes above the larger header; the rest
    // fit their header exactly.
    const ULONG length = pick(4) == 0                           ? ULONG(pick(int(sizeof(VIDEOINFOHEADER2)) + 64))
                         : type.formattype == FORMAT_VideoInfo2 ? sizeof(VIDEOINFOHEADER2)
                                                                : sizeof(VIDEOINFOHEADER);
    if (length == 0)
        return type;
    BYTE* block = type.AllocFormatBuffer(length);
    for (ULONG i = 0; i < length; ++i)
        block[i] = BYTE(random());
    if (pick(2) == 0 && length >= sizeof(VIDEOINFOHEADER)) {
        // Small sizes, so that some types get past the size checks to the camera.
        auto* header = reinterpret_cast<VIDEOINFOHEADER*>(block);
        // Widths run from -16 to 2031 and heights from -1024 to 1023, so zero, negative and
        // top-down sizes all occur.
        header->bmiHeader.biWidth = LONG(random() % 2048) - 16;
        header->bmiHeader.biHeight = LONG(random() % 2048) - 1024;
    }
    return type;
}

// What no pin may accept, whatever else the type says.
bool CannotBeVideo(const CMediaType& type) {
    if (type.majortype != MEDIATYPE_Video)
        return true;
    if (type.formattype == FORMAT_VideoInfo)
        return type.cbFormat < sizeof(VIDEOINFOHEADER);
    if (type.formattype == FORMAT_VideoInfo2)
        return type.cbFormat < sizeof(VIDEOINFOHEADER2);
    return true;
}

}  // namespace

void RandomFormatBlocksScenario(Tally& tally) {
    LoadCameras({EmulatedCamera("QC-64", {"Mono8"})});
    {
        StreamRig rig;
        if (rig.AddSource() != S_OK) {
            tally.Failure("no filter");
            return;
        }
        // The fixed seed makes every run draw the same types, so a failure comes back at the same
        // iteration, and a short run covers the first 3000 of the full one.
        std::mt19937 random(14);
        for (int i = 0; i < tally.Count(); ++i) {
            if (i == tally.WarmUp())
                tally.MarkSteadyState();
            tally.Iteration();
            CMediaType type = RandomType(random);
            const HRESULT query = rig.CapturePin()->QueryAccept(&type);
            // Random types have no expected answer, so only the acceptance of an impossible one
            // counts as a failure; a refusal passes.
            if (query == S_OK && CannotBeVideo(type))
                tally.Failure("QueryAccept took a type that is no video");
            // Every sixteenth type also goes to SetFormat, 6250 of 100000. Nothing here sets the
            // format back, so later queries meet the pin as the last call left it.
            if (i % 16 == 0) {
                const HRESULT set = rig.StreamConfig()->SetFormat(&type);
                if (set == S_OK && CannotBeVideo(type))
                    tally.Failure("SetFormat took a type that is no video");
            }
        }
        tally.MarkEnd();
    }
    ResetCameras();
}

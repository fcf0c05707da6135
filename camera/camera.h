// CQuorinCamera: one filter's camera. Its concerns, each in the file named after it:
//   camera.cpp           its life: the list is made when it is built, everything given back when it goes
//   cameralist.cpp       the camera list: the reachable cameras (CameraEntry) and what a host reads of them
//   opendevice.cpp       the open device: selection, opening and release; its feature access is
//                        nodeaccess.h
//   formatcatalogue.cpp  the open device's formats (CameraFormat): which it offers, which it stands
//                        on, writing a chosen one back
//   acquisition.cpp      the acquisition stream: preparation, the acquisition thread, the grab buffers
//                        and the hand-off of frames to the sample callbacks (the lending: grabbuffer.h),
//                        start, stop and trigger
//   removal.cpp          losing the camera: the unplugged picture, the dropped devices
//   configcallbacks.cpp  the configuration callbacks, told which device is active
//
// Locks, in this order: the camera lock (re-entrant, LockCamera), then the configuration-callback
// lock. The acquisition thread takes neither. The grab-buffer lending's lock (grabbuffer.h) is a
// leaf, taken on whichever thread lets go of a frame.
//
// Ownership: the SDK objects are held by owners (sdkowners.h) declared in the order they are made,
// so that they go in the reverse one: the transport layers after every device, a device's removal
// callback and stream grabber before the device. What lives from preparing acquisition to releasing
// it (the thread, the grab buffers, their lending) is one acquisition object, engaged and reset under
// the camera lock; its thread starts after it is made and ends before it goes, and reads it without
// the lock.
//
// Errors, one rule: a failure is the HRESULT an operation returns, and no exception leaves one. An
// SDK or GenApi exception becomes E_FAIL (logged with its description) at the step that called the
// SDK (SdkStep, common/comerror.h); a missing node map is a failure like any other (nodeaccess.h);
// exhausted memory is E_OUTOFMEMORY. Code of others that the layer calls (sample and configuration
// callbacks) and the threads that call into it (the acquisition thread, the SDK's removal report)
// meet it through ComBoundary, as the COM methods above the layer do. Construction alone has no
// result: the constructor lists what it can, and AddSampleCallback lets std::bad_alloc out to the
// filter's creation.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include <wrl/client.h>

#include "camera/cameraevents.h"
#include "camera/grabbuffer.h"
#include "camera/samplecallback.h"
#include "camera/sdkowners.h"
#include "common/bstr.h"
#include "common/criticalsection.h"
#include "common/uniquehandle.h"
#include "conversion/formatdescriptors.h"
#include "platform/genicam/genapi.h"
#include "platform/velto/velto.h"
#include "quorin.h"

struct CameraEntry {
    UniqueBstr friendlyName;
    UniqueBstr identifier;       // the device's full name
    int32_t transportLayer = 0;  // position in the transport-layer list
};

struct FormatSize {
    int64_t width = 0;
    int64_t height = 0;
    double frameRate = 0.0;  // the highest frame rate at this size
};

inline constexpr uint32_t kMaxFormatSizes = 20;

// The sizes a camera takes in one pixel format: from the smallest to the largest, in steps.
struct SizeGrid {
    int64_t minWidth = 0;
    int64_t minHeight = 0;
    int64_t maxWidth = 0;
    int64_t maxHeight = 0;
    int64_t widthStep = 1;
    int64_t heightStep = 1;

    bool Holds(int64_t width, int64_t height) const {
        return width >= minWidth && width <= maxWidth && height >= minHeight && height <= maxHeight &&
               (width - minWidth) % widthStep == 0 && (height - minHeight) % heightStep == 0;
    }
};

// One pixel format of the camera: entry 0 is the largest size, then the standard sizes the
// camera takes, largest first; `grid` holds every size it takes.
struct CameraFormat {
    FormatIndex formatIndex = FormatIndex::kNone;
    const char* pixelFormatName = nullptr;  // the PixelFormat entry the camera listed for it
    uint32_t sizeCount = 0;
    FormatSize sizes[kMaxFormatSizes] = {};
    SizeGrid grid;
};

class CQuorinCamera {
public:
    // ---- Life (camera.cpp) ----

    // Lists the reachable cameras; opens none.
    CQuorinCamera();
    ~CQuorinCamera();
    CQuorinCamera(const CQuorinCamera&) = delete;
    CQuorinCamera& operator=(const CQuorinCamera&) = delete;

    std::unique_lock<CriticalSection> LockCamera() { return std::unique_lock<CriticalSection>(m_cameraLock); }

    // ---- Camera list (cameralist.cpp) ----

    int32_t GetCameraCount();
    HRESULT GetCameraFriendlyName(int32_t index, BSTR* name);
    HRESULT GetCameraID(int32_t index, BSTR* identifier);

    // ---- Open device (opendevice.cpp) ----

    // Opens the camera at a list position, closing the open one first. The caller holds the camera
    // lock. S_OK, E_INVALIDARG (no such position), E_FAIL (it could not be opened).
    HRESULT SelectCamera(int32_t index);
    // Opens the camera with that identifier; the empty (or null) identifier closes the open camera.
    // S_OK, E_FAIL, or E_INVALIDARG when no camera has that identifier.
    HRESULT SelectCameraByID(const OLECHAR* identifier);
    // Closes the open camera; an unplugged one is only put aside (the SDK's removal thread calls
    // this), and destroyed at the next release that is not an unplug. Acquisition must not be
    // prepared.
    HRESULT ReleaseCamera(bool unplugged);
    // With no camera open: E_FAIL and a new empty string.
    HRESULT GetSelectedCameraID(BSTR* identifier);
    // The open device (null and E_FAIL when none).
    HRESULT GetActiveDevice(Velto::IVeltoDevice** device);
    // The open device's feature node map, or null. The caller holds the camera lock for as long as
    // it uses the map.
    GenApi::INodeMap* GetDeviceNodeMap();

    // ---- Format catalogue (formatcatalogue.cpp) ----

    int32_t GetFormatCount();
    HRESULT GetFormatIndexAt(uint32_t position, FormatIndex* formatIndex);
    uint32_t GetSizeCount(FormatIndex formatIndex);
    HRESULT GetSize(FormatIndex formatIndex, uint32_t sizePosition, uint32_t* width, uint32_t* height,
                    double* frameRate);
    // The sizes the camera takes in a catalogue format; E_INVALIDARG when the catalogue has none.
    HRESULT GetSizeGrid(FormatIndex formatIndex, SizeGrid* grid);
    // What the camera stands on now; outputs written only on S_OK.
    HRESULT GetCurrentFormat(FormatIndex* formatIndex, int32_t* width, int32_t* height, double* frameRate);
    // Sets pixel format, size and the frame-rate limit; 0 (or a rate the camera refuses) runs the
    // camera without a limit. A size the camera does not take exactly is E_INVALIDARG.
    HRESULT SetCameraFormat(FormatIndex formatIndex, int32_t width, int32_t height, double frameRate);

    // "YUV422_YUYV_Packed" (or "YCbCr422_8" on a USB device) for YUY2, ... ; "Undefined" for others.
    static const char* PixelFormatName(FormatIndex formatIndex, bool usbDevice);
    // The entry name the camera listed for a catalogue format; PixelFormatName when the catalogue
    // has none. The caller holds the camera lock.
    const char* ListedPixelFormatName(FormatIndex formatIndex) const;
    // The format index of a PixelFormat entry name, FormatIndex::kNone when it is not supported.
    static FormatIndex FormatIndexFromName(const GenICam::gcstring& name);
    // The formats up to DKBY; the deeper and R-first ones come after them.
    static bool IsEightBitFormat(FormatIndex formatIndex);
    // Whether a camera is better put on `candidate` than on `other` when it opens: any 8-bit
    // format before a deeper one, then the higher format index.
    static bool PreferredFormat(FormatIndex candidate, FormatIndex other);

    // ---- Acquisition stream (acquisition.cpp) ----

    // Registered callbacks receive every frame in registration order, each free to keep it (see
    // samplecallback.h); a null one is ignored. Call only before any acquisition, while the owner is
    // built (std::bad_alloc without memory); a callback stays valid as long as this object.
    void AddSampleCallback(ISampleOutputCallback* callback);
    // Where acquisition failures and the device's loss are reported; set once, before any
    // acquisition, and valid as long as this object.
    void SetEventCallback(ICameraEventCallback* callback) { m_eventCallback = callback; }
    // Registers and queues the grab buffers and starts the acquisition thread; S_OK when already
    // prepared, E_UNEXPECTED with no camera open, E_FAIL when the camera cannot be prepared.
    HRESULT PrepareAcquisition();
    // Ends the acquisition thread, takes back the frames the callbacks keep (waiting for those being
    // read) and gives the buffers back. Does not stop the camera.
    void ReleaseAcquisition();
    HRESULT StartAcquisition();
    HRESULT StopAcquisition();
    // mode 1: frames only on triggers; 0: free run.
    HRESULT SetTriggerMode(int32_t mode);
    // One frame from the software trigger; TriggerSource is left as it was. E_UNEXPECTED when
    // trigger mode is off or no camera is open.
    HRESULT ExecuteSoftwareTrigger();
    bool IsTriggerModeOn();

    // ---- Removal (removal.cpp) ----

    // The SDK's removal report (on its own thread). For the open device: acquisition is released,
    // the unplugged picture handed over, the configuration callbacks told, the device dropped.
    // Reports for any other device change nothing.
    void OnDeviceRemoved(Velto::IVeltoDevice* device);

    // ---- Configuration callbacks (configcallbacks.cpp) ----

    // Clients hear DeviceValid after every opening and DeviceInvalid at every release. Cookies count
    // from 0 and are never reused.
    HRESULT AddConfigCallback(IUnknown* client, int32_t* cookie);
    HRESULT RemoveConfigCallback(int32_t cookie);
    BOOL IsConfigCallbackSet(int32_t cookie);

private:
    // Life
    Velto::VeltoAutoInitTerm m_libraryGuard;
    CriticalSection m_cameraLock;

    // Camera list
    HRESULT EnumerateCameras();
    // Gives the transport layers back to the factory, or, when other camera objects live, leaves
    // them to the SDK's guard.
    void ReleaseTransportLayers(bool lastCameraObject);
    HRESULT CopyEntryText(int32_t index, BSTR* text, UniqueBstr CameraEntry::*field);
    // Declared before every device: they go after the devices they made.
    std::vector<UniqueTransportLayer> m_transportLayers;
    std::vector<CameraEntry> m_cameras;

    // Open device
    HRESULT OpenCamera(int32_t index);
    bool CreateDeviceFor(const CameraEntry& entry, int32_t index, const GenICam::gcstring& identifier);
    // Puts device in m_device and gives back the one held before, to be destroyed outside the lock.
    [[nodiscard]] UniqueDevice ExchangeDevice(UniqueDevice device);
    void DestroyDevice();
    bool IsUsbDevice() const;
    int32_t m_selectedIndex = -1;
    // The open device's SDK objects in the order they are made, given back in the reverse one.
    UniqueDevice m_device;
    UniqueStreamGrabber m_streamGrabber;           // stream grabber 0, closed before the device goes
    Velto::IChunkParser* m_chunkParser = nullptr;  // the device's own, valid as long as it
    bool m_chunkModeActive = false;
    UniqueRemovalCallback m_removalCallback;

    // Format catalogue
    void HideUnsupportedPixelFormats();
    HRESULT BuildFormatList();
    // Runs step(the open device's node map) as one SDK step: E_UNEXPECTED with no camera open.
    template <class Step>
    HRESULT FormatStep(Step step, const char* failureFormat);
    HRESULT ProbeFormatSizes(CameraFormat& format);
    HRESULT ProbeMaxFrameRate(int64_t width, int64_t height, double& frameRate);
    std::vector<CameraFormat> m_formats;

    // Acquisition stream
    HRESULT ReadAcquisitionSettings();
    void ReadTriggerMode();
    // Executes a command node of the open device, under the camera lock or, on the acquisition
    // thread, without it.
    HRESULT ExecuteAcquisitionCommand(const char* command, const char* doneMessage, const char* failureMessage);
    HRESULT ExecuteDeviceCommand(const char* command, const char* doneMessage, const char* failureMessage);
    // Gives back the grab and its buffers, and with them the acquisition object.
    void EndGrab();
    static unsigned __stdcall AcquisitionThread(void* camera);
    void RunAcquisitionLoop();
    // One poll: waits for a result and delivers or requeues it; an SDK failure throws. Lost: a
    // frame that did not come whole.
    enum class GrabPoll { Nothing, Delivered, Lost };
    GrabPoll PollGrabResult(FormatIndex formatIndex, int& buffersOut);
    void ReportAcquisitionFailure(HRESULT error);
    void CreateGrabBuffers();
    void DeregisterGrabBuffers();
    // Lends a filled buffer to the callbacks; it is queued again when they are done with it.
    void DeliverFrame(const Velto::GrabResult& result, FormatIndex formatIndex);
    std::vector<ISampleOutputCallback*> m_sampleCallbacks;
    ICameraEventCallback* m_eventCallback = nullptr;
    int64_t m_payloadSize = 0;
    int64_t m_width = 0;
    int64_t m_height = 0;
    GenICam::gcstring m_pixelFormat;
    bool m_triggerMode = false;
    // What lives from PrepareAcquisition to ReleaseAcquisition: engaged by the one and reset by the
    // other, under the camera lock. The settings above stay until the camera is released (the
    // unplugged picture has the last frame size).
    struct Acquisition {
        std::vector<GrabBuffer> grabBuffers;  // registered with the stream grabber
        GrabBufferLending lending;
        std::atomic<uint32_t> stopThread{0};
        UniqueHandle thread;
    };
    std::optional<Acquisition> m_acquisition;

    // Removal: unplugged devices, destroyed at the next release.
    void DeliverUnpluggedFrame();
    // Keeps the open device and its removal callback aside; without memory for that, leaves them
    // to the SDK's guard.
    HRESULT DropDevice();
    struct DroppedDevice {
        UniqueDevice device;
        UniqueRemovalCallback removalCallback;  // deregistered before the device goes
    };
    std::vector<DroppedDevice> m_droppedDevices;

    // Configuration callbacks
    struct ConfigCallbackEntry {
        Microsoft::WRL::ComPtr<IQuorinGenICamConfigCallback> callback;
        int32_t cookie = 0;
    };
    template <class Call>
    void NotifyConfigCallbacks(Call call);
    void NotifyDeviceValid();
    void NotifyDeviceInvalid();
    CriticalSection m_configCallbackLock;
    std::vector<ConfigCallbackEntry> m_configCallbacks;
    int32_t m_nextCookie = 0;
};

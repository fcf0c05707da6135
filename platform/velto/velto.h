// The camera SDK (VeltoBase): transport-layer factory, transport layers, devices, stream grabbers,
// grab results, chunk parsing and pixel-type helpers.
//
// Interfaces are abstract classes defined entirely here; the objects behind them live inside the
// SDK DLL and are reached only through virtual calls and the exported functions marked VELTO_API.
// Every call may throw a GenICam::GenericException (or one of its kinds).
//
// Life cycle of a camera, as a client sees it:
//   VeltoAutoInitTerm guard;                          // keeps the SDK initialised
//   CTlFactory& factory = CTlFactory::GetInstance();
//   TlInfoList tls;  factory.EnumerateTls(tls);
//   ITransportLayer* tl = factory.CreateTl(tls[0]);
//   DeviceInfoList devices;  tl->EnumerateDevices(devices);
//   IVeltoDevice* device = tl->CreateDevice(devices[0]);
//   device->Open(Control | Stream | Event);
//   IStreamGrabber* grabber = device->GetStreamGrabber(0);  grabber->Open();
//   ... PrepareGrab, RegisterBuffer, QueueBuffer, AcquisitionStart, Wait/RetrieveResult ...
//   grabber->Close();  device->Close();  tl->DestroyDevice(device);  factory.ReleaseTl(tl);
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/genicam/gcbase.h"
#include "platform/genicam/genapi.h"

#if defined(QUORIN_VELTO_BUILD)
#define VELTO_API __declspec(dllexport)
#elif defined(_WIN64)
#define VELTO_API __declspec(dllimport)
#else
// i686 binutils leaves a dllimport slot bound through a delay-import library empty until the
// library is loaded; plain declarations call through the library's own loading thunks instead.
#define VELTO_API
#endif

namespace Velto {

using GenICam::gcstring;

// ---- Library guard ---------------------------------------------------------------------------

// Counted: the SDK starts with the first call and shuts down (closing every device and transport
// layer still open) with the matching last VeltoTerminate.
VELTO_API void VeltoInitialize();
VELTO_API void VeltoTerminate();

class VeltoAutoInitTerm {
public:
    VeltoAutoInitTerm() { VeltoInitialize(); }
    ~VeltoAutoInitTerm() { VeltoTerminate(); }
    VeltoAutoInitTerm(const VeltoAutoInitTerm&) = delete;
    VeltoAutoInitTerm& operator=(const VeltoAutoInitTerm&) = delete;
};

// ---- Device and transport-layer information ----------------------------------------------------

class CInfoBase {
public:
    // What users are shown, e.g. "QC-1920C (40000001)".
    const gcstring& GetFriendlyName() const { return m_friendlyName; }
    // Identifies a device uniquely across every transport layer, e.g. "QuorinGigE#QC-1920C#40000001".
    const gcstring& GetFullName() const { return m_fullName; }
    // The transport technology, e.g. "QuorinGigE" or "QuorinUsb".
    const gcstring& GetDeviceClass() const { return m_deviceClass; }
    const gcstring& GetVendorName() const { return m_vendorName; }
    const gcstring& GetModelName() const { return m_modelName; }

    void SetFriendlyName(const gcstring& text) { m_friendlyName = text; }
    void SetFullName(const gcstring& text) { m_fullName = text; }
    void SetDeviceClass(const gcstring& text) { m_deviceClass = text; }
    void SetVendorName(const gcstring& text) { m_vendorName = text; }
    void SetModelName(const gcstring& text) { m_modelName = text; }

private:
    gcstring m_friendlyName;
    gcstring m_fullName;
    gcstring m_deviceClass;
    gcstring m_vendorName;
    gcstring m_modelName;
};

class CTlInfo : public CInfoBase {};

class CDeviceInfo : public CInfoBase {
public:
    const gcstring& GetSerialNumber() const { return m_serialNumber; }
    void SetSerialNumber(const gcstring& text) { m_serialNumber = text; }

private:
    gcstring m_serialNumber;
};

template <class T>
using TList = std::vector<T>;
using TlInfoList = TList<CTlInfo>;
using DeviceInfoList = TList<CDeviceInfo>;

// ---- Pixel types ------------------------------------------------------------------------------

// Bits 16 to 23 hold the bits per pixel; the low 16 bits tell the layouts apart.
enum EPixelType : uint32_t {
    PixelType_Undefined = 0,
    PixelType_Mono8 = 0x01080001,
    PixelType_Mono10 = 0x01100003,
    PixelType_Mono12 = 0x01100005,
    PixelType_Mono16 = 0x01100007,
    PixelType_BayerGR8 = 0x01080008,
    PixelType_BayerRG8 = 0x01080009,
    PixelType_BayerGB8 = 0x0108000A,
    PixelType_BayerBG8 = 0x0108000B,
    PixelType_BayerRG12 = 0x01100011,
    PixelType_RGB8packed = 0x02180014,
    PixelType_BGR8packed = 0x02180015,
    PixelType_RGBA8packed = 0x02200016,
    PixelType_BGRA8packed = 0x02200017,
    PixelType_YUV411packed = 0x020C001E,
    PixelType_YUV422packed = 0x0210001F,
    PixelType_YUV444packed = 0x02180020,
    PixelType_YUV422_YUYV_Packed = 0x02100032,
    PixelType_YCbCr422_8 = 0x0210003B,  // the layout of YUV422_YUYV_Packed
    // Packed deeper mono: "p" packs least significant bit first, "Packed" two pixels in three bytes.
    PixelType_Mono10p = 0x010A0046,
    PixelType_Mono12p = 0x010C0047,
    PixelType_Mono10packed = 0x010C0004,
    PixelType_Mono12packed = 0x010C0006,
    PixelType_BayerGR10 = 0x0110000C,
    PixelType_BayerRG10 = 0x0110000D,
    PixelType_BayerGB10 = 0x0110000E,
    PixelType_BayerBG10 = 0x0110000F,
    PixelType_BayerGR12 = 0x01100010,
    PixelType_BayerGB12 = 0x01100012,
    PixelType_BayerBG12 = 0x01100013,
    PixelType_BayerGR16 = 0x0110002E,
    PixelType_BayerRG16 = 0x0110002F,
    PixelType_BayerGB16 = 0x01100030,
    PixelType_BayerBG16 = 0x01100031,
    PixelType_BayerBG10p = 0x010A0052,
    PixelType_BayerGB10p = 0x010A0054,
    PixelType_BayerGR10p = 0x010A0056,
    PixelType_BayerRG10p = 0x010A0058,
    PixelType_BayerBG12p = 0x010C0053,
    PixelType_BayerGB12p = 0x010C0055,
    PixelType_BayerGR12p = 0x010C0057,
    PixelType_BayerRG12p = 0x010C0059,
};

// Bits per pixel of a pixel type (12 for YUV411packed); InvalidArgumentException for
// PixelType_Undefined and values that are no pixel type.
VELTO_API uint32_t BitPerPixel(EPixelType pixelType);

// ---- Grab results ------------------------------------------------------------------------------

using StreamBufferHandle = void*;

// clang-format off
enum EGrabStatus {
    _UndefinedGrabStatus = -1,
    Idle = 0,      // registered, not queued
    Queued = 1,    // waiting for a frame
    Grabbed = 2,   // filled with a frame
    Canceled = 3,  // returned unfilled by CancelGrab
    Failed = 4,    // the frame could not be delivered; see the error code and description
};
// clang-format on

class GrabResult {
public:
    StreamBufferHandle Handle() const { return m_handle; }
    // The registered block; null when the SDK delivered no data for this result.
    void* Buffer() const { return m_buffer; }
    const void* Context() const { return m_context; }
    EGrabStatus Status() const { return m_status; }
    bool Succeeded() const { return m_status == Grabbed; }
    EPixelType GetPixelType() const { return m_pixelType; }
    uint32_t GetSizeX() const { return m_sizeX; }
    uint32_t GetSizeY() const { return m_sizeY; }
    // Unused pixels at the end of every line: a line takes (SizeX + PaddingX) * bits / 8 bytes.
    uint32_t GetPaddingX() const { return m_paddingX; }
    // Bytes written into the block: the image and, in chunk mode, the chunk data after it.
    size_t GetPayloadSize() const { return m_payloadSize; }
    // Device clock in nanoseconds at the start of the frame.
    uint64_t GetTimeStamp() const { return m_timeStamp; }
    // The camera's frame counter; it counts every frame the sensor made, delivered or not.
    uint64_t GetFrameNumber() const { return m_frameNumber; }
    uint32_t GetErrorCode() const { return m_errorCode; }
    const gcstring& GetErrorDescription() const { return m_errorDescription; }

    struct Fields {
        StreamBufferHandle handle = nullptr;
        void* buffer = nullptr;
        const void* context = nullptr;
        EGrabStatus status = _UndefinedGrabStatus;
        EPixelType pixelType = PixelType_Undefined;
        uint32_t sizeX = 0;
        uint32_t sizeY = 0;
        uint32_t paddingX = 0;
        size_t payloadSize = 0;
        uint64_t timeStamp = 0;
        uint64_t frameNumber = 0;
        uint32_t errorCode = 0;
        gcstring errorDescription;
    };
    // Used by the SDK to fill a result.
    void Assign(const Fields& fields) {
        m_handle = fields.handle;
        m_buffer = fields.buffer;
        m_context = fields.context;
        m_status = fields.status;
        m_pixelType = fields.pixelType;
        m_sizeX = fields.sizeX;
        m_sizeY = fields.sizeY;
        m_paddingX = fields.paddingX;
        m_payloadSize = fields.payloadSize;
        m_timeStamp = fields.timeStamp;
        m_frameNumber = fields.frameNumber;
        m_errorCode = fields.errorCode;
        m_errorDescription = fields.errorDescription;
    }

private:
    StreamBufferHandle m_handle = nullptr;
    void* m_buffer = nullptr;
    const void* m_context = nullptr;
    EGrabStatus m_status = _UndefinedGrabStatus;
    EPixelType m_pixelType = PixelType_Undefined;
    uint32_t m_sizeX = 0;
    uint32_t m_sizeY = 0;
    uint32_t m_paddingX = 0;
    size_t m_payloadSize = 0;
    uint64_t m_timeStamp = 0;
    uint64_t m_frameNumber = 0;
    uint32_t m_errorCode = 0;
    gcstring m_errorDescription;
};

// ---- Stream grabber ----------------------------------------------------------------------------

class WaitObject {
public:
    // True when a result is ready to be retrieved, false when the time-out passed first.
    virtual bool Wait(uint32_t timeoutMs) const = 0;

protected:
    virtual ~WaitObject() {}
};

// One stream channel of a device. The order of use:
//   Open; set MaxBufferSize and MaxNumBuffer on GetNodeMap(); PrepareGrab; RegisterBuffer and
//   QueueBuffer each buffer; (the camera fills queued buffers while it acquires) Wait and
//   RetrieveResult, QueueBuffer again; CancelGrab; RetrieveResult until false; DeregisterBuffer
//   each; FinishGrab; Close.
// Buffers are written only between QueueBuffer and the RetrieveResult that hands them back.
// After the device was removed, the host-side calls (CancelGrab, RetrieveResult, DeregisterBuffer,
// FinishGrab, Close) keep working so that a client can release its buffers.
class IStreamGrabber {
public:
    // Needs the device open with Stream access; only one stream grabber of a camera can be open.
    virtual void Open() = 0;
    // Also cancels and finishes a grab still prepared and forgets every registration.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // The block must hold at most MaxBufferSize bytes; at most MaxNumBuffer blocks can be
    // registered. BadAllocException when the SDK lacks the memory to take the buffer on.
    virtual StreamBufferHandle RegisterBuffer(void* buffer, size_t bufferSize) = 0;
    // Gives the block back; LogicalErrorException while it is queued or not yet retrieved.
    virtual void* DeregisterBuffer(StreamBufferHandle handle) = 0;

    virtual void PrepareGrab() = 0;
    // Cancels what is still queued and discards results not yet retrieved.
    virtual void FinishGrab() = 0;
    // context comes back with the buffer's result.
    virtual void QueueBuffer(StreamBufferHandle handle, const void* context = nullptr) = 0;
    // Every queued buffer comes back as a result with status Canceled; a frame being written when
    // it is called is finished first.
    virtual void CancelGrab() = 0;
    // False when no result is ready.
    virtual bool RetrieveResult(GrabResult& result) = 0;
    // Signalled while results are ready.
    virtual const WaitObject& GetWaitObject() const = 0;

    // MaxBufferSize, MaxNumBuffer (both locked while a grab is prepared).
    virtual GenApi::INodeMap* GetNodeMap() = 0;

protected:
    virtual ~IStreamGrabber() {}
};

// ---- Chunk parser ------------------------------------------------------------------------------

// Reads the chunk data that a camera in chunk mode (ChunkModeActive) appends to each payload and
// shows it through the chunk features of the device node map (ChunkFrameCounter, ChunkTimestamp).
class IChunkParser {
public:
    // buffer holds payloadSize bytes of one grab result. A payload without chunk data makes the
    // chunk features unavailable; malformed chunk data throws RuntimeException.
    virtual void AttachBuffer(const void* buffer, size_t payloadSize, const void* context = nullptr) = 0;
    // Makes the chunk features unavailable until the next AttachBuffer.
    virtual void DetachBuffer() = 0;

protected:
    virtual ~IChunkParser() {}
};

// ---- Device ------------------------------------------------------------------------------------

// Access modes of IVeltoDevice::Open, combined with operator|.
// clang-format off
enum EDeviceAccessMode {
    Stream = 1,     // the stream grabbers may be opened
    Exclusive = 2,  // no other device object of this camera may be open at the same time
    Control = 3,    // take control of the camera; only one holder at a time, in any application
    Event = 4,      // receive the camera's event messages
};
// clang-format on

class AccessModeSet {
public:
    AccessModeSet() = default;
    AccessModeSet(EDeviceAccessMode mode) : m_bits(Bit(mode)) {}
    AccessModeSet& operator|=(AccessModeSet other) {
        m_bits |= other.m_bits;
        return *this;
    }
    bool Contains(EDeviceAccessMode mode) const { return (m_bits & Bit(mode)) != 0; }
    bool Empty() const { return m_bits == 0; }
    uint32_t Bits() const { return m_bits; }
    friend AccessModeSet operator|(AccessModeSet a, AccessModeSet b) { return a |= b; }
    friend bool operator==(AccessModeSet a, AccessModeSet b) { return a.m_bits == b.m_bits; }

private:
    static uint32_t Bit(EDeviceAccessMode mode) { return 1u << static_cast<unsigned>(mode); }
    uint32_t m_bits = 0;
};

inline AccessModeSet operator|(EDeviceAccessMode a, EDeviceAccessMode b) {
    return AccessModeSet(a) | AccessModeSet(b);
}

class IVeltoDevice;

using DeviceCallback = std::function<void(IVeltoDevice* device)>;
// 0 means none.
using DeviceCallbackHandle = uintptr_t;

class IVeltoDevice {
public:
    // AccessException when another holder has control of the camera (another device object, or
    // another application) or Exclusive access is in the way; RuntimeException when the camera is
    // gone. Opening an open device throws LogicalErrorException.
    virtual void Open(AccessModeSet mode = Control | Stream | Event) = 0;
    // Closes its open stream grabbers too. Closing a closed device does nothing.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual AccessModeSet GetAccessMode() const = 0;

    virtual const CDeviceInfo& GetDeviceInfo() const = 0;

    virtual uint32_t GetNumStreamGrabberChannels() const = 0;
    // Available before Open; opening it needs the device open. Null for an index without a channel.
    virtual IStreamGrabber* GetStreamGrabber(uint32_t index) = 0;

    // The camera's features; LogicalErrorException while the device is not open.
    virtual GenApi::INodeMap* GetNodeMap() = 0;
    // The transport layer's settings for this device (e.g. MigrationModeEnable); available before
    // Open. Null when the transport layer has none.
    virtual GenApi::INodeMap* GetTLNodeMap() = 0;

    // The device's chunk parser, owned by the device (the same one on every call, valid until the
    // device is destroyed); null when the camera has no chunk features.
    virtual IChunkParser* CreateChunkParser() = 0;

    // The callback runs once, on a thread of the SDK's own, when the camera is lost. Deregistering
    // does not wait for a callback that is already running.
    virtual DeviceCallbackHandle RegisterRemovalCallback(DeviceCallback callback) = 0;
    // False when the handle is not registered (any more).
    virtual bool DeregisterRemovalCallback(DeviceCallbackHandle handle) = 0;

    // True once the camera behind this device object was lost; a re-plugged camera needs a new one.
    virtual bool IsRemoved() const = 0;

protected:
    virtual ~IVeltoDevice() {}
};

// Binds a member function as the removal callback.
template <class Client>
DeviceCallbackHandle RegisterRemovalCallback(IVeltoDevice* device, Client& client,
                                             void (Client::*member)(IVeltoDevice*)) {
    return device->RegisterRemovalCallback([&client, member](IVeltoDevice* lost) { (client.*member)(lost); });
}

// ---- Transport layers ----------------------------------------------------------------------------

class ITransportLayer {
public:
    virtual const CTlInfo& GetTlInfo() const = 0;
    // The devices this transport layer reaches now, in a fixed order. addToList true appends to the
    // list, false replaces its contents. Returns the number of devices found.
    virtual int EnumerateDevices(DeviceInfoList& list, bool addToList = false) = 0;
    // A new device object for the device with that full name, or null when it is not reachable.
    virtual IVeltoDevice* CreateDevice(const CDeviceInfo& info) = 0;
    // Closes the device if it is open and frees it. A device not made by this layer throws
    // LogicalErrorException.
    virtual void DestroyDevice(IVeltoDevice* device) = 0;

protected:
    virtual ~ITransportLayer() {}
};

class CTlFactory {
public:
    // RuntimeException when the SDK is not initialised (see VeltoAutoInitTerm).
    static VELTO_API CTlFactory& GetInstance();

    // Fills the list with every transport layer, in a fixed order, and returns their number.
    virtual int EnumerateTls(TlInfoList& list) = 0;
    // The transport layer of that full name (counted: every CreateTl needs a ReleaseTl), or null
    // when there is none.
    virtual ITransportLayer* CreateTl(const CTlInfo& info) = 0;
    // The last release destroys the transport layer with every device it made. A pointer that is
    // no created transport layer throws LogicalErrorException.
    virtual void ReleaseTl(const ITransportLayer* transportLayer) = 0;

protected:
    virtual ~CTlFactory() {}
};

}  // namespace Velto

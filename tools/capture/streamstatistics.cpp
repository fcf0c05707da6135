/*
 * Collects stream counters from the camera the source filter has open. The filter's own interface
 * hands out the active device as an integer, which is cast back to the SDK's type and used to
 * reach the node map of the first stream grabber. The result follows the order of the table, and
 * is empty when any step before the counters yields nothing.
 */
#include "tools/capture/streamstatistics.h"

#include <wrl/client.h>

#include "platform/velto/velto.h"
#include "quorin.h"

using Microsoft::WRL::ComPtr;

std::vector<StreamCount> ReadStreamStatistics(IBaseFilter* filter) {
    static const struct {
        const char* feature;
        const wchar_t* what;
    } kCounts[] = {
        {"StreamDeliveredFrameCount", L"frames delivered"},
        {"StreamIncompleteFrameCount", L"incomplete"},
        {"StreamBufferUnderrunCount", L"buffer underruns"},
        {"StreamMissedPacketCount", L"packets missed"},
        {"StreamResentPacketCount", L"resent"},
        {"StreamResendRequestCount", L"resend requests"},
        {"StreamForeignPacketCount", L"foreign packets"},
    };
    std::vector<StreamCount> read;
    ComPtr<IQuorinGenICamConfigControl> control;
    INT_PTR active = 0;
    // Only S_OK with a nonzero value counts as an active device, since the value is used as a
    // pointer below.
    if (FAILED(filter->QueryInterface(IID_PPV_ARGS(&control))) || control->GetActiveDevice(&active) != S_OK || !active)
        return read;
    // The camera SDK is loaded in this process by the filter; its libraries are reached only now.
    auto* device = reinterpret_cast<Velto::IVeltoDevice*>(active);
    try {
        if (device->GetDeviceInfo().GetDeviceClass() != "GigEVision")
            return read;
        Velto::IStreamGrabber* grabber = device->GetStreamGrabber(0);
        GenApi::INodeMap* features = grabber ? grabber->GetNodeMap() : nullptr;
        for (const auto& count : kCounts) {
            // A feature the node map lacks, or one that is not an integer, gives a null pointer.
            // IsReadable is false for that, so the counter is skipped and the others are still
            // read.
            GenApi::CIntegerPtr node = features ? features->GetNode(count.feature) : nullptr;
            if (GenApi::IsReadable(node))
                read.push_back({count.what, node->GetValue()});
        }
    } catch (const GenICam::GenericException&) {
        read.clear();  // no counts rather than some
    }
    return read;
}

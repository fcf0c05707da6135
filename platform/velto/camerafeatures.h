// The device node map of one emulated camera: the features a description asks for, their ranges
// and dependants (PayloadSize and ResultingFrameRateAbs follow Width, Height, PixelFormat and the
// timing controls), the acquisition commands that drive the camera's acquisition engine, and the
// chunk features the chunk parser fills.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "platform/genicam/nodemapbuilder.h"
#include "platform/velto/acquisitionengine.h"
#include "platform/velto/cameradescription.h"
#include "platform/velto/chunklayout.h"

namespace veltoimpl {

// The settings a camera starts with, straight from its description.
CameraSettings InitialSettings(const CameraDescription& description);

class CameraFeatures {
public:
    CameraFeatures(const CameraDescription& description, AcquisitionEngine& engine);
    CameraFeatures(const CameraFeatures&) = delete;
    CameraFeatures& operator=(const CameraFeatures&) = delete;

    GenApi::INodeMap* NodeMap() const { return m_map.NodeMap(); }
    bool Has(const std::string& feature) const;
    bool HasChunks() const { return m_description.Has("ChunkModeActive"); }

    CameraSettings Settings() const;
    int64_t PayloadSize() const;

    // The controlling device went away: acquisition stops as by AcquisitionStop.
    void StopAcquisition();
    // Shows one payload's chunk values, or makes the chunk features unavailable.
    void ShowChunks(const std::optional<ChunkValues>& values);
    // Every feature access throws from now on.
    void MarkRemoved();

    void InjectFault(const std::string& feature, genapiimpl::FaultAccess access, const std::string& description,
                     genapiimpl::FaultKind kind, int count);
    void ClearFaults();

private:
    void AddImageFormat();
    void AddAcquisition();
    void AddExposureAndGain();
    void AddTrigger();
    void AddChunks();
    void SettingsChanged();
    void SetAcquiring(bool acquiring);
    void Remember(const char* feature) { m_features.emplace_back(feature); }

    const CameraDescription& m_description;
    AcquisitionEngine& m_engine;
    genapiimpl::CNodeMapBuilder m_map;
    std::vector<std::string> m_features;  // every value feature added, for MarkRemoved
    std::atomic<bool> m_removed = false;
};

}  // namespace veltoimpl

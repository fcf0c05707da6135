// The test-control API (veltotest.h): thin exports over the emulation and the log sink.
#include "platform/velto/cameradescription.h"
#include "platform/velto/emulation.h"
#include "platform/velto/logsink.h"
#include "platform/velto/veltotest.h"

namespace veltotest {

using veltoimpl::Emulation;

void LoadDescription(const std::string& json) {
    // Parsing finishes before Load is entered, so text that makes the parser throw never reaches
    // the emulation.
    Emulation::Instance().Load(veltoimpl::ParseEmulationDescription(json));
}

void LoadDescriptionFile(const std::string& path) {
    Emulation::Instance().Load(veltoimpl::ReadEmulationDescriptionFile(path));
}

void ResetEmulation() {
    Emulation::Instance().Reset();
}

std::string DefaultDescription() {
    // Just returns text; the emulation is not touched.
    return veltoimpl::DefaultDescriptionText();
}

std::string AddCamera(const std::string& transportLayer, const std::string& cameraJson) {
    return Emulation::Instance().AddCamera(transportLayer, cameraJson);
}

void RemoveCamera(const std::string& fullName) {
    Emulation::Instance().RemoveCamera(fullName);
}

void Unplug(const std::string& fullName) {
    Emulation::Instance().Unplug(fullName);
}

void Replug(const std::string& fullName) {
    Emulation::Instance().Replug(fullName);
}

void SetHeldByOtherApplication(const std::string& fullName, bool held) {
    Emulation::Instance().SetHeldByOtherApplication(fullName, held);
}

void FireHardwareTrigger(const std::string& fullName, const std::string& line) {
    Emulation::Instance().FireHardwareTrigger(fullName, line);
}

void SetFillObserver(const std::string& fullName, FillObserver observer, void* context) {
    // The context pointer is passed on as it is; nothing here takes ownership of what it points
    // to.
    Emulation::Instance().SetFillObserver(fullName, observer, context);
}

void InjectFault(const Fault& fault) {
    // Serves both kinds of target, operation names such as "IStreamGrabber::Open" and feature
    // names such as "MaxBufferSize".
    Emulation::Instance().InjectFault(fault);
}

void InjectGrabResultFault(const GrabResultFault& fault) {
    Emulation::Instance().InjectGrabResultFault(fault);
}

void SetRegistrationMemoryLimit(const std::string& fullName, int64_t bytes) {
    // The stream grabber takes a negative limit as none. It compares the limit with its total of
    // registered bytes on each new registration, so lowering it does not affect buffers registered
    // already.
    Emulation::Instance().SetRegistrationMemoryLimit(fullName, bytes);
}

void ClearFaults() {
    Emulation::Instance().ClearFaults();
}

CameraState GetCameraState(const std::string& fullName) {
    return Emulation::Instance().State(fullName);
}

std::vector<LogRecord> LogRecords() {
    // Log records live in LogSink, apart from the emulation's state, and ClearLog is the call here
    // that empties them directly.
    return veltoimpl::LogSink::Instance().Records();
}

void ClearLog() {
    veltoimpl::LogSink::Instance().Clear();
}

}  // namespace veltotest

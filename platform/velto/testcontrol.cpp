// The test-control API (veltotest.h): thin exports over the emulation and the log sink.
#include "platform/velto/cameradescription.h"
#include "platform/velto/emulation.h"
#include "platform/velto/logsink.h"
#include "platform/velto/veltotest.h"

namespace veltotest {

using veltoimpl::Emulation;

void LoadDescription(const std::string& json) {
    Emulation::instance().load(veltoimpl::parseEmulationDescription(json));
}

void LoadDescriptionFile(const std::string& path) {
    Emulation::instance().load(veltoimpl::readEmulationDescriptionFile(path));
}

void ResetEmulation() {
    Emulation::instance().reset();
}

std::string DefaultDescription() {
    return veltoimpl::defaultDescriptionText();
}

std::string AddCamera(const std::string& transportLayer, const std::string& cameraJson) {
    return Emulation::instance().addCamera(transportLayer, cameraJson);
}

void RemoveCamera(const std::string& fullName) {
    Emulation::instance().removeCamera(fullName);
}

void Unplug(const std::string& fullName) {
    Emulation::instance().unplug(fullName);
}

void Replug(const std::string& fullName) {
    Emulation::instance().replug(fullName);
}

void SetHeldByOtherApplication(const std::string& fullName, bool held) {
    Emulation::instance().setHeldByOtherApplication(fullName, held);
}

void FireHardwareTrigger(const std::string& fullName, const std::string& line) {
    Emulation::instance().fireHardwareTrigger(fullName, line);
}

void SetFillObserver(const std::string& fullName, FillObserver observer, void* context) {
    Emulation::instance().setFillObserver(fullName, observer, context);
}

void InjectFault(const Fault& fault) {
    Emulation::instance().injectFault(fault);
}

void InjectGrabResultFault(const GrabResultFault& fault) {
    Emulation::instance().injectGrabResultFault(fault);
}

void SetRegistrationMemoryLimit(const std::string& fullName, int64_t bytes) {
    Emulation::instance().setRegistrationMemoryLimit(fullName, bytes);
}

void ClearFaults() {
    Emulation::instance().clearFaults();
}

CameraState GetCameraState(const std::string& fullName) {
    return Emulation::instance().state(fullName);
}

std::vector<LogRecord> LogRecords() {
    return veltoimpl::LogSink::instance().records();
}

void ClearLog() {
    veltoimpl::LogSink::instance().clear();
}

}  // namespace veltotest

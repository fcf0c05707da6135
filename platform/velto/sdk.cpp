// The SDK's exported entry points: the library guard and the transport-layer factory.
#include "platform/velto/emulation.h"
#include "platform/velto/gigetransport.h"
#include "platform/velto/operationfaults.h"
#include "platform/velto/velto.h"

namespace veltoimpl {

namespace {

class TlFactory final : public Velto::CTlFactory {
public:
    int EnumerateTls(Velto::TlInfoList& list) override {
        // The fault check comes before the initialization check, so an armed fault is thrown even
        // when the library is not initialized.
        CheckFault("CTlFactory::EnumerateTls");
        Emulation::Instance().RequireInitialized();
        // The assignment drops whatever the caller's list held; the GigE layers are then appended,
        // and the returned count covers both groups.
        list = Emulation::Instance().TransportLayers();
        for (const Velto::CTlInfo& gige : GigeLayers::Instance().TransportLayers())
            list.push_back(gige);
        return int(list.size());
    }

    Velto::ITransportLayer* CreateTl(const Velto::CTlInfo& info) override {
        CheckFault("CTlFactory::CreateTl", info.GetFriendlyName().c_str());
        Emulation::Instance().RequireInitialized();
        // A null result means that the GigE side did not take this info, and the emulation gets it
        // next. ReleaseTl asks in the same order.
        if (Velto::ITransportLayer* gige = GigeLayers::Instance().Create(info))
            return gige;
        return Emulation::Instance().CreateTransportLayer(info);
    }

    void ReleaseTl(const Velto::ITransportLayer* transportLayer) override {
        // Not scoped: the pointer is checked only by the release itself.
        CheckFault("CTlFactory::ReleaseTl");
        if (!GigeLayers::Instance().Release(transportLayer))
            Emulation::Instance().ReleaseTransportLayer(transportLayer);
    }
};

}  // namespace

}  // namespace veltoimpl

namespace Velto {

void VeltoInitialize() {
    veltoimpl::Emulation::Instance().Initialize();
}

void VeltoTerminate() {
    // The GigE layers are released when Terminate returns true, and after it has run; otherwise
    // they stay.
    if (veltoimpl::Emulation::Instance().Terminate())
        veltoimpl::GigeLayers::Instance().ReleaseAll();
}

CTlFactory& CTlFactory::GetInstance() {
    veltoimpl::Emulation::Instance().RequireInitialized();
    // Created on the first call and not deleted, so the reference stays valid during static
    // destruction. The initialization check above runs on every call.
    static veltoimpl::TlFactory* factory = new veltoimpl::TlFactory();
    return *factory;
}

}  // namespace Velto

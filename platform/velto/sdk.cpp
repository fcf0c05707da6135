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
        checkFault("CTlFactory::EnumerateTls");
        Emulation::instance().requireInitialized();
        list = Emulation::instance().transportLayers();
        for (const Velto::CTlInfo& gige : GigeLayers::instance().transportLayers())
            list.push_back(gige);
        return int(list.size());
    }

    Velto::ITransportLayer* CreateTl(const Velto::CTlInfo& info) override {
        checkFault("CTlFactory::CreateTl", info.GetFriendlyName().c_str());
        Emulation::instance().requireInitialized();
        if (Velto::ITransportLayer* gige = GigeLayers::instance().create(info))
            return gige;
        return Emulation::instance().createTransportLayer(info);
    }

    void ReleaseTl(const Velto::ITransportLayer* transportLayer) override {
        // Not scoped: the pointer is checked only by the release itself.
        checkFault("CTlFactory::ReleaseTl");
        if (!GigeLayers::instance().release(transportLayer))
            Emulation::instance().releaseTransportLayer(transportLayer);
    }
};

}  // namespace

}  // namespace veltoimpl

namespace Velto {

void VeltoInitialize() {
    veltoimpl::Emulation::instance().initialize();
}

void VeltoTerminate() {
    if (veltoimpl::Emulation::instance().terminate())
        veltoimpl::GigeLayers::instance().releaseAll();
}

CTlFactory& CTlFactory::GetInstance() {
    veltoimpl::Emulation::instance().requireInitialized();
    static veltoimpl::TlFactory* factory = new veltoimpl::TlFactory();
    return *factory;
}

}  // namespace Velto

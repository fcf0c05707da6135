// The SDK's exported entry points: the library guard and the transport-layer factory.
#include "platform/velto/emulation.h"
#include "platform/velto/operationfaults.h"
#include "platform/velto/velto.h"

namespace velto {

namespace {

class TlFactory final : public Velto::CTlFactory {
public:
    int EnumerateTls(Velto::TlInfoList& list) override
    {
        checkFault("CTlFactory::EnumerateTls");
        Emulation::instance().requireInitialized();
        list = Emulation::instance().transportLayers();
        return int(list.size());
    }

    Velto::ITransportLayer* CreateTl(const Velto::CTlInfo& info) override
    {
        checkFault("CTlFactory::CreateTl", info.GetFriendlyName().c_str());
        Emulation::instance().requireInitialized();
        return Emulation::instance().createTransportLayer(info);
    }

    void ReleaseTl(const Velto::ITransportLayer* transportLayer) override
    {
        // Not scoped: the pointer is checked only by the release itself.
        checkFault("CTlFactory::ReleaseTl");
        Emulation::instance().releaseTransportLayer(transportLayer);
    }
};

}  // namespace

}  // namespace velto

namespace Velto {

void VeltoInitialize()
{
    velto::Emulation::instance().initialize();
}

void VeltoTerminate()
{
    velto::Emulation::instance().terminate();
}

CTlFactory& CTlFactory::GetInstance()
{
    velto::Emulation::instance().requireInitialized();
    static velto::TlFactory* factory = new velto::TlFactory();
    return *factory;
}

}  // namespace Velto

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
        list = Emulation::instance().transportLayers();
        return int(list.size());
    }

    Velto::ITransportLayer* CreateTl(const Velto::CTlInfo& info) override
    {
        checkFault("CTlFactory::CreateTl", info.GetFriendlyName().c_str());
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
    velto::Emulation::initialize();
}

void VeltoTerminate()
{
    velto::Emulation::terminate();
}

CTlFactory& CTlFactory::GetInstance()
{
    velto::Emulation::instance();  // throws when the SDK is not initialised
    static velto::TlFactory* factory = new velto::TlFactory();
    return *factory;
}

}  // namespace Velto

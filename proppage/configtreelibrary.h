// The feature-tree control library, loaded from the module's own folder by the first page that
// asks for it and kept for the rest of the process. Without it a page works without the control.
#pragma once

#include "platform/configtree/configtreecontrol.h"

class ConfigTreeLibrary {
public:
    // Null when the library or one of its two entries cannot be found.
    static const ConfigTreeLibrary* Get();

    // Null when the library refuses.
    ConfigTreeControl* Create() const;
    void Destroy(ConfigTreeControl* control) const;

private:
    ConfigTreeLibrary(CreateConfigTreeControlFunction create, DestroyConfigTreeControlFunction destroy)
        : m_create(create), m_destroy(destroy) {}

    CreateConfigTreeControlFunction m_create;
    DestroyConfigTreeControlFunction m_destroy;
};

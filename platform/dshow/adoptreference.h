#pragma once
// mingw-w64's Microsoft::WRL::ComPtr::Attach adds a reference of its own, unlike the contract
// of Attach, so a pointer that already carries our reference is taken over with this instead.

#include <wrl/client.h>

template <typename Interface>
Microsoft::WRL::ComPtr<Interface> AdoptReference(Interface* counted) {
    Microsoft::WRL::ComPtr<Interface> holder;
    *holder.GetAddressOf() = counted;
    return holder;
}

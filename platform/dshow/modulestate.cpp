#include "platform/dshow/modulestate.h"

HINSTANCE g_hInst = nullptr;

namespace {
volatile LONG liveObjects = 0;
volatile LONG serverLocks = 0;
}  // namespace

void KitObjectCreated() {
    InterlockedIncrement(&liveObjects);
}
void KitObjectDestroyed() {
    InterlockedDecrement(&liveObjects);
}
LONG KitLiveObjects() {
    return InterlockedCompareExchange(&liveObjects, 0, 0);
}

void KitLockServer(bool lock) {
    if (lock) {
        InterlockedIncrement(&serverLocks);
    } else {
        InterlockedDecrement(&serverLocks);
    }
}
LONG KitServerLocks() {
    return InterlockedCompareExchange(&serverLocks, 0, 0);
}

/*
 * Each function looks its category up on its first call and keeps the ID in a local static, whose
 * initialisation is thread-safe.
 */
#include "common/log.h"

vtlog::CatID CameraLogCategory() {
    static const vtlog::CatID id = vtlog::LogGetCatID("velto.GenICamSource");
    return id;
}

vtlog::CatID AcquisitionLogCategory() {
    static const vtlog::CatID id = vtlog::LogGetCatID("velto.GenICamSource.Acquisition");
    return id;
}

vtlog::CatID FormatLogCategory() {
    static const vtlog::CatID id = vtlog::LogGetCatID("velto.GenICamSource.Format");
    return id;
}

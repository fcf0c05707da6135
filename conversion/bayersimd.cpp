/*
 * Picks the whole-frame demosaic from a table indexed by the dispatch level, with the scalar form
 * at 0. The entries must stay in level order, one for each level.
 */
#include "bayersimd.h"

#include "bayer.h"
#include "primitives.h"

int32_t BayerToBgr24AtLevel(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                            int32_t height, int32_t phase) {
    using Demosaic = int32_t (*)(const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, int32_t, int32_t);
    static constexpr Demosaic kByLevel[] = {BayerToBgr24, prim::BayerToBgr24Level1, prim::BayerToBgr24Level2,
                                            prim::BayerToBgr24Level3};
    return kByLevel[prim::DispatchLevel()](src, srcStep, dst, dstStep, width, height, phase);
}

// The demosaic at the current dispatch level. Every level gives the same bytes as the scalar
// BayerToBgr24; levels 1 to 3 get there with vector code.
#pragma once

#include <cstdint>

int32_t BayerToBgr24AtLevel(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                            int32_t height, int32_t phase);

// The vector forms, each defined in its level's own file.
namespace prim {
int32_t BayerToBgr24Level1(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                           int32_t height, int32_t phase);
int32_t BayerToBgr24Level2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                           int32_t height, int32_t phase);
int32_t BayerToBgr24Level3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                           int32_t height, int32_t phase);
}  // namespace prim

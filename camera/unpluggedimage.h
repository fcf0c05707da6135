// The picture handed downstream when the camera is lost: "Device Unplugged!" in light grey bold
// Arial, centred on black.
#pragma once

#include <cstdint>

// Draws a bottom-up 32-bit BGR0 image of width x height pixels (stride width * 4) into destination,
// which holds width * 4 * |height| bytes. False when GDI could not give a device context or a DIB
// section; destination is then untouched.
bool CreateUnpluggedImage(uint8_t* destination, uint32_t width, int32_t height);

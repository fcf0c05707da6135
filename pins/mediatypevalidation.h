// Whether a media type describes video the pins can deliver, before anything of it reaches the
// camera: a video type with one of the two video-info headers, a bitmap header that agrees with
// its subtype, and a size whose image fits the 32-bit fields and buffers it ends up in. A size
// above the camera's largest is fine: the camera clamps it.
#pragma once

#include <windows.h>
#include <strmif.h>

bool IsDeliverableVideoType(const AM_MEDIA_TYPE& mediaType);

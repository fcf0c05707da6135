// Whether a media type describes video the pins can deliver, before anything of it reaches the
// camera: a video type with one of the two video-info headers, a bitmap header that agrees with
// its subtype, and a size whose image fits the 32-bit fields and buffers it ends up in. Whether the
// camera takes the size is the camera's to say.
#pragma once

#include <windows.h>
#include <strmif.h>

bool IsDeliverableVideoType(const AM_MEDIA_TYPE& mediaType);

// Whether the type's biSizeImage is that of its own size (or 0, "not given"): a connection that
// announced another would disagree with every sample.
bool AnnouncesItsImageSize(const AM_MEDIA_TYPE& mediaType);

#include "platform/dshow/mediatypes.h"

#include <amvideo.h>
#include <dvdmedia.h>
#include <uuids.h>

#include <cstddef>
#include <cstring>

AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* source) {
    auto* copy = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!copy)
        return nullptr;
    if (FAILED(CopyMediaType(copy, source))) {
        FreeMediaType(*copy);
        CoTaskMemFree(copy);
        return nullptr;
    }
    return copy;
}

HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) {
    *target = *source;
    target->cbFormat = 0;
    target->pbFormat = nullptr;
    if (target->pUnk)
        target->pUnk->AddRef();
    if (source->cbFormat == 0 || !source->pbFormat)
        return S_OK;

    target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
    if (!target->pbFormat)
        return E_OUTOFMEMORY;
    std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
    target->cbFormat = source->cbFormat;
    return S_OK;
}

void WINAPI FreeMediaType(AM_MEDIA_TYPE& mediaType) {
    CoTaskMemFree(mediaType.pbFormat);
    mediaType.pbFormat = nullptr;
    mediaType.cbFormat = 0;
    if (mediaType.pUnk) {
        mediaType.pUnk->Release();
        mediaType.pUnk = nullptr;
    }
}

void WINAPI DeleteMediaType(AM_MEDIA_TYPE* mediaType) {
    if (!mediaType)
        return;
    FreeMediaType(*mediaType);
    CoTaskMemFree(mediaType);
}

BITMAPINFOHEADER* BitmapHeaderOf(AM_MEDIA_TYPE& mediaType) {
    if (!mediaType.pbFormat)
        return nullptr;
    if (mediaType.formattype == FORMAT_VideoInfo && mediaType.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        return &reinterpret_cast<VIDEOINFOHEADER*>(mediaType.pbFormat)->bmiHeader;
    }
    if (mediaType.formattype == FORMAT_VideoInfo2 && mediaType.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
        return &reinterpret_cast<VIDEOINFOHEADER2*>(mediaType.pbFormat)->bmiHeader;
    }
    return nullptr;
}

const BITMAPINFOHEADER* BitmapHeaderOf(const AM_MEDIA_TYPE& mediaType) {
    return BitmapHeaderOf(const_cast<AM_MEDIA_TYPE&>(mediaType));
}

REFERENCE_TIME AvgTimePerFrameOf(const AM_MEDIA_TYPE& mediaType) {
    static_assert(offsetof(VIDEOINFOHEADER, AvgTimePerFrame) == offsetof(VIDEOINFOHEADER2, AvgTimePerFrame));
    return reinterpret_cast<const VIDEOINFOHEADER*>(mediaType.pbFormat)->AvgTimePerFrame;
}

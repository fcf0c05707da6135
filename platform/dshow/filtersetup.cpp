#include "platform/dshow/filtersetup.h"

#include <strmif.h>
#include <uuids.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

bool IsAbsentEntry(HRESULT hr) {
    return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

HRESULT RegisterFilterSetup(const AMOVIESETUP_FILTER& setup, bool doRegister) {
    ComPtr<IFilterMapper2> mapper;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&mapper));
    if (FAILED(hr))
        return hr;
    if (!doRegister) {
        hr = mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, *setup.clsID);
        return IsAbsentEntry(hr) ? S_OK : hr;
    }
    REGFILTER2 record{};
    record.dwVersion = 1;
    record.dwMerit = setup.dwMerit;
    record.cPins = setup.nPins;
    record.rgPins = setup.lpPin;
    return mapper->RegisterFilter(*setup.clsID, setup.strName, nullptr, &CLSID_LegacyAmFilterCategory, nullptr,
                                  &record);
}

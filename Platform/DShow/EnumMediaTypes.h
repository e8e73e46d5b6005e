// IEnumMediaTypes over a CBasePin's GetMediaType list.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "Platform/DShow/BasePin.h"

// Holds a reference on the pin (that is, its filter). Next hands out CoTaskMemAlloc types
// (free them with DeleteMediaType); VFW_E_ENUM_OUT_OF_SYNC once the pin's type version changed.
class CEnumMediaTypes : public IEnumMediaTypes
{
public:
    CEnumMediaTypes(CBasePin* pPin, CEnumMediaTypes* pEnumMediaTypes);
    virtual ~CEnumMediaTypes();

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) override;
    STDMETHODIMP Skip(ULONG cMediaTypes) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumMediaTypes** ppEnum) override;

private:
    BOOL __AreWeOutOfSync() const { return m_pPin->GetMediaTypeVersion() != m_Version; }

    int m_Position;
    CBasePin* m_pPin;
    LONG m_Version;
    volatile LONG m_cRef;
};

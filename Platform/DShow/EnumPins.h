// IEnumPins over a CBaseFilter's pins.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "Platform/DShow/BaseFilter.h"

// Holds a reference on the filter. Next answers VFW_E_ENUM_OUT_OF_SYNC once the filter's pin
// version changed; Reset resynchronises.
class CEnumPins : public IEnumPins
{
public:
    // pEnumPins: the enumerator to clone (its position and version), or NULL.
    CEnumPins(CBaseFilter* pFilter, CEnumPins* pEnumPins);
    virtual ~CEnumPins();

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) override;
    STDMETHODIMP Skip(ULONG cPins) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumPins** ppEnum) override;

private:
    BOOL __AreWeOutOfSync() const { return m_pFilter->GetPinVersion() != m_Version; }

    int m_Position;
    int m_PinCount;
    CBaseFilter* m_pFilter;
    LONG m_Version;
    volatile LONG m_cRef;
};

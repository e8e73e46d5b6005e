// Push-source filter: a CBaseFilter whose pins are CSourceStream worker pins.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "Platform/DShow/BaseFilter.h"

class CSourceStream;

class CSource : public CBaseFilter
{
public:
    CSource(LPCTSTR pName, LPUNKNOWN lpunk, CLSID clsid, HRESULT* phr);
    CSource(LPCTSTR pName, LPUNKNOWN lpunk, CLSID clsid);
    CSource(LPCSTR pName, LPUNKNOWN lpunk, CLSID clsid, HRESULT* phr);
    CSource(LPCSTR pName, LPUNKNOWN lpunk, CLSID clsid);
    // Deletes the remaining pins.
    ~CSource() override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

    // The filter lock.
    CCritSec* pStateLock() { return &m_cStateLock; }

    // Pins add and remove themselves (CSourceStream constructor and destructor).
    HRESULT AddPin(CSourceStream* pStream);
    HRESULT RemovePin(CSourceStream* pStream);

    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
    // 0-based index of the pin, -1 when it is not one of ours.
    int FindPinNumber(IPin* iPin);

protected:
    int m_iPins;
    CSourceStream** m_paStreams;
    CCritSec m_cStateLock;
};

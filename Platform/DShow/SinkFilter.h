// Base of a filter that ends its streams (a renderer or a file writer): IAMFilterMiscFlags
// reports it as a renderer, so the graph waits for its EC_COMPLETE, and an end of stream that
// comes while the filter is paused is held back until it runs. Stop drops a held one.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "Platform/DShow/BaseFilter.h"

class AM_NOVTABLE CSinkFilter : public CBaseFilter, public IAMFilterMiscFlags
{
public:
    CSinkFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP Stop() override;
    // From stopped: PrepareToStream(), then the pins activate.
    STDMETHODIMP Pause() override;
    // Reports an end of stream held back while paused.
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;

    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

protected:
    // Called under the filter lock when pausing from stopped; a failure stays stopped.
    virtual HRESULT PrepareToStream() { return S_OK; }
    // EC_COMPLETE now when running, else once the filter runs.
    void ReportEndOfStream();

    CCritSec m_csFilter;
    // Guards the held end of stream and the running flag; taken alone or innermost.
    CCritSec m_csEos;

private:
    bool m_bEosPending;
    bool m_bRunning;
};

// The file dump filter: one input pin that accepts any type and writes every sample to the
// file named through IFileSinkFilter. Byte-stream samples that carry times are written at
// the byte offset of their start time (as multiplexers send them); others are appended.
#pragma once

#include <windows.h>

#include "Platform/DShow/Streams.h"
#include "Tapewell/OutsideInterfaces/DumpFilter.h"

class CDumpFilter;

class CDumpInputPin : public CBaseInputPin
{
public:
    CDumpInputPin(CDumpFilter* pFilter, CCritSec* pLock, HRESULT* phr);

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

    const CMediaType& CurrentMediaType() const { return m_mt; }

private:
    CDumpFilter* m_pDump;
};

class CDumpFilter : public CSinkFilter, public IFileSinkFilter
{
    friend class CDumpInputPin;

public:
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    ~CDumpFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pPin : NULL; }

    // Closes the file.
    STDMETHODIMP Stop() override;

    // IFileSinkFilter
    STDMETHODIMP SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override;

private:
    CDumpFilter(LPUNKNOWN pUnk, HRESULT* phr);
    // Opens the file.
    HRESULT PrepareToStream() override;
    HRESULT __Open();
    void __Close();
    HRESULT __Write(IMediaSample* pSample);

    CCritSec m_csReceive;
    CDumpInputPin* m_pPin;
    WCHAR* m_pszFileName;
    HANDLE m_hFile;
    LONGLONG m_llEnd;   // bytes appended so far
};

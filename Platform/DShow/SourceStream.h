// Output pin of a CSource with its own worker thread that fills and delivers samples.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "Platform/DShow/AMThread.h"
#include "Platform/DShow/OutputPin.h"
#include "Platform/DShow/Source.h"

// Worker protocol: Active creates the thread and sends CMD_INIT (OnThreadCreate) then
// CMD_PAUSE; Run sends CMD_RUN; Inactive sends CMD_STOP and CMD_EXIT (OnThreadDestroy)
// and joins the thread. While paused or running DoBufferProcessingLoop delivers buffers
// filled by FillBuffer until a command arrives.
class AM_NOVTABLE CSourceStream : public CAMThread, public CBaseOutputPin
{
public:
    CSourceStream(LPCTSTR pObjectName, HRESULT* phr, CSource* pms, LPCWSTR pName);
    CSourceStream(LPCSTR pObjectName, HRESULT* phr, CSource* pms, LPCWSTR pName);
    ~CSourceStream() override;

protected:
    CSource* m_pFilter;   // The owning source (hides CBasePin::m_pFilter).

    // Fills one sample (data, times). S_FALSE ends the stream (end of stream is delivered).
    virtual HRESULT FillBuffer(IMediaSample* pSample) = 0;

    virtual HRESULT OnThreadCreate() { return NOERROR; }
    virtual HRESULT OnThreadDestroy() { return NOERROR; }
    virtual HRESULT OnThreadStartPlay() { return NOERROR; }

    HRESULT Active() override;
    HRESULT Inactive() override;

public:
    enum Command { CMD_INIT, CMD_PAUSE, CMD_RUN, CMD_STOP, CMD_EXIT };

    HRESULT Init() { return CallWorker(CMD_INIT); }
    HRESULT Exit() { return CallWorker(CMD_EXIT); }
    HRESULT Run() { return CallWorker(CMD_RUN); }
    HRESULT Pause() { return CallWorker(CMD_PAUSE); }
    HRESULT Stop() { return CallWorker(CMD_STOP); }

    // Keeps CBasePin::Run(REFERENCE_TIME) reachable.
    using CBaseOutputPin::Run;

protected:
    Command GetRequest() { return static_cast<Command>(CAMThread::GetRequest()); }
    BOOL CheckRequest(Command* pCom) { return CAMThread::CheckRequest(reinterpret_cast<DWORD*>(pCom)); }

    DWORD ThreadProc() override;
    virtual HRESULT DoBufferProcessingLoop();

    // Single-type pins override GetMediaType(CMediaType*); these two then use it.
    HRESULT CheckMediaType(const CMediaType* pMediaType) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    virtual HRESULT GetMediaType(CMediaType* pMediaType) { (void)pMediaType; return E_UNEXPECTED; }

public:
    // The pin's 1-based index in its source, as text (CSource::FindPin takes it back).
    STDMETHODIMP QueryId(LPWSTR* Id) override;
};

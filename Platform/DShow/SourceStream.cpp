/*
 * An output pin with a worker thread that fills samples and delivers them downstream. Active
 * commits the allocator, starts the worker and sends it the initialise and pause commands;
 * Inactive decommits, then stops and ends it. The worker takes commands in ThreadProc and streams
 * in DoBufferProcessingLoop, where it looks for a new command between samples. A caller blocks
 * until its command is answered, so each command needs exactly one Reply.
 */
#include "Platform/DShow/SourceStream.h"

#include <evcode.h>
#include <vfwmsgs.h>
#include <wchar.h>

// The pin shares the filter's lock and adds itself to the filter's list. *phr is overwritten only
// if that fails, so an error from a base constructor is kept.
CSourceStream::CSourceStream(LPCTSTR pObjectName, HRESULT* phr, CSource* pms, LPCWSTR pName)
    : CAMThread(phr), CBaseOutputPin(pObjectName, pms, pms->pStateLock(), phr, pName), m_pFilter(pms)
{
    HRESULT hr = m_pFilter->AddPin(this);
    if (FAILED(hr) && phr != NULL)
        *phr = hr;
}

CSourceStream::CSourceStream(LPCSTR pObjectName, HRESULT* phr, CSource* pms, LPCWSTR pName)
    : CAMThread(phr), CBaseOutputPin(pObjectName, pms, pms->pStateLock(), phr, pName), m_pFilter(pms)
{
    HRESULT hr = m_pFilter->AddPin(this);
    if (FAILED(hr) && phr != NULL)
        *phr = hr;
}

CSourceStream::~CSourceStream()
{
    m_pFilter->RemovePin(this);
}

HRESULT CSourceStream::Active()
{
    CAutoLock lock(m_pFilter->pStateLock());
    if (m_pFilter->IsActive())
        return S_FALSE;
    if (!IsConnected())
        return NOERROR;

    // The allocator is committed before the worker starts, so its first GetDeliveryBuffer can get
    // a sample.
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr))
        return hr;

    if (!Create())
        return E_FAIL;
    hr = Init();
    if (FAILED(hr)) {
        // The worker ends after refusing to start.
        Close();
        return hr;
    }
    return Pause();
}

HRESULT CSourceStream::Inactive()
{
    CAutoLock lock(m_pFilter->pStateLock());
    if (!IsConnected())
        return NOERROR;

    // Decommitting first releases a worker blocked in GetDeliveryBuffer.
    HRESULT hr = CBaseOutputPin::Inactive();
    if (FAILED(hr))
        return hr;

    if (ThreadExists()) {
        hr = Stop();
        HRESULT hrExit = Exit();
        if (SUCCEEDED(hr))
            hr = hrExit;
        // Join only a worker that is ending (it answered exit, or it is gone).
        if (SUCCEEDED(hrExit) || WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0)
            Close();
        if (FAILED(hr))
            return hr;
    }
    return NOERROR;
}

// Until CMD_INIT arrives, other commands are refused with E_UNEXPECTED. The answer to CMD_INIT is
// held back until OnThreadCreate has run, so Init in Active returns its result.
DWORD CSourceStream::ThreadProc()
{
    Command com;
    do {
        com = GetRequest();
        if (com != CMD_INIT)
            Reply(static_cast<DWORD>(E_UNEXPECTED));
    } while (com != CMD_INIT);

    HRESULT hr = OnThreadCreate();
    if (FAILED(hr)) {
        OnThreadDestroy();
        Reply(static_cast<DWORD>(hr));
        return 1;
    }
    Reply(NOERROR);

    Command cmd;
    do {
        cmd = GetRequest();
        switch (cmd) {
        case CMD_EXIT:
            Reply(NOERROR);
            break;
        case CMD_RUN:
        case CMD_PAUSE:
            // Answered before streaming starts; otherwise Active would block, holding the filter
            // lock, for as long as the loop runs.
            Reply(NOERROR);
            DoBufferProcessingLoop();
            break;
        case CMD_STOP:
            Reply(NOERROR);
            break;
        default:
            Reply(static_cast<DWORD>(E_NOTIMPL));
            break;
        }
    } while (cmd != CMD_EXIT);

    hr = OnThreadDestroy();
    return FAILED(hr) ? 1 : 0;
}

// CheckRequest only looks at a waiting command. Run and pause are answered here and streaming goes
// on, but a stop is left unanswered so that ThreadProc picks it up with GetRequest and replies.
HRESULT CSourceStream::DoBufferProcessingLoop()
{
    Command com;
    OnThreadStartPlay();
    do {
        while (!CheckRequest(&com)) {
            IMediaSample* pSample = NULL;
            HRESULT hr = GetDeliveryBuffer(&pSample, NULL, NULL, 0);
            if (FAILED(hr) || pSample == NULL) {
                // Happens when the allocator is decommitted, among other cases. The pause avoids a
                // busy loop, and continue checks for the stop command that follows from Inactive.
                Sleep(1);
                continue;
            }
            // S_OK delivers the sample, S_FALSE means the stream has ended, and any other result
            // ends the stream and aborts the graph with EC_ERRORABORT. After each of these exits
            // the worker waits in ThreadProc for another command.
            hr = FillBuffer(pSample);
            if (hr == S_OK) {
                hr = Deliver(pSample);
                pSample->Release();
                // Downstream refused (stopping, flushing, error): wait for the next command.
                if (hr != S_OK)
                    return S_OK;
            } else if (hr == S_FALSE) {
                pSample->Release();
                DeliverEndOfStream();
                return S_OK;
            } else {
                pSample->Release();
                DeliverEndOfStream();
                m_pFilter->NotifyEvent(EC_ERRORABORT, hr, 0);
                return hr;
            }
        }
        if (com == CMD_RUN || com == CMD_PAUSE)
            Reply(NOERROR);
        else if (com != CMD_STOP)
            Reply(static_cast<DWORD>(E_UNEXPECTED));
    } while (com != CMD_STOP);
    return S_FALSE;
}

// Accepts only the single type that GetMediaType(CMediaType*) offers; a pin with several types has
// to override this and the indexed version.
HRESULT CSourceStream::CheckMediaType(const CMediaType* pMediaType)
{
    CAutoLock lock(m_pFilter->pStateLock());
    CMediaType mt;
    if (FAILED(GetMediaType(&mt)))
        return E_FAIL;
    return mt == *pMediaType ? NOERROR : E_FAIL;
}

HRESULT CSourceStream::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    CAutoLock lock(m_pFilter->pStateLock());
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    return GetMediaType(pMediaType);
}

STDMETHODIMP CSourceStream::QueryId(LPWSTR* Id)
{
    if (Id == NULL)
        return E_POINTER;
    // FindPinNumber gives -1 for an unlisted pin, which becomes 0 and is rejected; the first pin
    // gets "1".
    int i = 1 + m_pFilter->FindPinNumber(this);
    if (i < 1)
        return VFW_E_NOT_FOUND;
    *Id = static_cast<LPWSTR>(CoTaskMemAlloc(12 * sizeof(WCHAR)));
    if (*Id == NULL)
        return E_OUTOFMEMORY;
    // Twelve characters hold the longest int, 11 characters, and the terminator. The caller frees
    // the string with CoTaskMemFree.
    _snwprintf(*Id, 12, L"%d", i);
    (*Id)[11] = 0;
    return NOERROR;
}

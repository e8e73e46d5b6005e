// One multipart/related POST of the request's Atom entry and files over
// WinInet, used synchronously on the calling (worker) thread.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <string>

#include "Platform/Com/CritSec.h"
#include "Program/Sharing/ThreadBase.h"
#include "Program/Sharing/UploadClock.h"
#include "Program/Sharing/UploadObserver.h"
#include "Program/Sharing/UploadRequest.h"

class CInternetHandle;

class CUploadJob
{
public:
    CUploadJob(IUploadObserver* pObserver, CUploadRequest* pRequest, CUploadResponse* pResponse);
    virtual ~CUploadJob() {}

    // The whole exchange; the result is stored in the response and returned.
    virtual HRESULT Post();
    // From any thread: ends the post as cancelled. The request handle is
    // closed here, which makes a write or wait blocked in it return.
    void Cancel();

    const std::string& GetReplyBody() const { return m_strReplyBody; }
    // Tests give a scripted clock; the system's clock otherwise.
    void SetClock(IUploadClock* pClock) { m_pClock = pClock ? pClock : CSystemUploadClock::Instance(); }

    void __DispatchStatus(HINTERNET hInternet, DWORD dwStatus, LPVOID pInfo, DWORD cbInfo);

private:
    struct Totals
    {
        DWORD dwAllSent;
        DWORD dwAllTotal;
    };

    HRESULT __Exchange(CInternetHandle& root, CInternetHandle& connect, CInternetHandle& request);
    HRESULT __WritePart(HINTERNET hRequest, const std::string& boundary, const CUploadFileEntry& entry,
                        Totals& totals);
    HRESULT __SendData(HINTERNET hRequest, HANDLE hFile, DWORD fileSize, LPCWSTR path, Totals& totals);
    HRESULT __Write(HINTERNET hRequest, const void* data, DWORD cb);
    bool __IsAborted();
    // The failure of a call, or the cancel when one was asked for meanwhile.
    HRESULT __Failure(HRESULT hr);
    void __ReadReply(HINTERNET hRequest);
    static void CALLBACK __StatusCallback(HINTERNET hInternet, DWORD_PTR context, DWORD dwStatus, LPVOID pInfo,
                                          DWORD cbInfo);

    IUploadObserver* m_pObserver;
    CUploadRequest* m_pRequest;
    CUploadResponse* m_pResponse;
    std::string m_strReplyBody;
    IUploadClock* m_pClock;
    CCritSec m_csAbort;
    bool m_bAborted;           // Cancel was called
    HINTERNET m_hLiveRequest;  // the request handle while Post uses it; Cancel closes it
    DWORD m_dwWorker;          // the thread running Post
};

// The worker thread of one upload: Post, then OnComplete with the result.
class CUploadThread : public CThreadBase
{
public:
    CUploadThread(CUploadJob* pJob, IUploadObserver* pObserver) : m_pJob(pJob), m_pObserver(pObserver) {}
    DWORD Run() override;

private:
    CUploadJob* m_pJob;
    IUploadObserver* m_pObserver;
};

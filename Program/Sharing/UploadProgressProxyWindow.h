// A hidden window of the UI thread between the upload's worker thread and its
// observer: every notification but the cancel query is posted to the window
// and run there against the target observer.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxWnd.h"
#include "Program/Sharing/UploadObserver.h"

#define WM_UPLOAD_PROXY_CALL (WM_APP + 0x2A)

class CProxyCall;

class CUploadProgressProxyWindow : public CWnd
{
public:
    enum
    {
        kForwardSendingRequest = 0x1,
        kForwardRequestSent = 0x2,
    };

    explicit CUploadProgressProxyWindow(IUploadObserver* pTarget);
    ~CUploadProgressProxyWindow() override;

    // A hidden pop-up window of size 0 without parent, on the calling thread.
    BOOL Create();
    void SetFlags(DWORD flags) { InterlockedExchange((LONG*)&m_dwFlags, (LONG)flags); }
    DWORD GetFlags() const { return m_dwFlags; }
    // What the worker thread is given.
    IUploadObserver* GetObserver() { return &m_observer; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    class CObserverPart : public IUploadObserver
    {
    public:
        explicit CObserverPart(CUploadProgressProxyWindow* pOwner) : m_pOwner(pOwner) {}
        void OnResolvingName(LPCWSTR text) override;
        void OnNameResolved(LPCWSTR text) override;
        void OnConnecting(LPCWSTR text) override;
        void OnConnected(LPCWSTR text) override;
        void OnSendingRequest() override;
        void OnRequestSent(DWORD cbSent) override;
        void OnReceivingResponse() override;
        void OnResponseReceived(DWORD cbReceived) override;
        void OnClosingConnection() override;
        void OnConnectionClosed() override;
        void OnFileBegin(LPCWSTR path) override;
        void OnProgress(LPCWSTR path, DWORD fileSent, DWORD fileSize, DWORD fileTicksLeft, DWORD allSent,
                        DWORD allTotal, DWORD allTicksLeft, DWORD rate) override;
        void OnFileEnd(LPCWSTR path, HRESULT hr) override;
        bool IsCancelled() override;
        void OnNotice() override;
        void OnComplete(HRESULT hr) override;

    private:
        CUploadProgressProxyWindow* m_pOwner;
    };

    void __Post(CProxyCall* pCall);

    CObserverPart m_observer;
    IUploadObserver* m_pTarget;
    volatile DWORD m_dwFlags;
};

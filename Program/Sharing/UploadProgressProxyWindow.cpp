/*
 * Carries upload notifications from the worker thread to the thread that owns the window. The
 * worker calls the inner observer, which wraps each notification in a heap-allocated call object
 * and posts it as a window message; WindowProc then runs it against the target and deletes it.
 * Cancel queries skip the queue, as the worker needs the answer at once. Create must succeed
 * before the observer is used: with a null handle PostMessageW would queue to the calling thread
 * instead, and WindowProc would not see the call.
 */
#include "Program/Sharing/UploadProgressProxyWindow.h"

#include "Program/Sharing/ProxyCall.h"

CUploadProgressProxyWindow::CUploadProgressProxyWindow(IUploadObserver* pTarget)
    : m_observer(this), m_pTarget(pTarget), m_dwFlags(0xFFFFFFFF)
{
}

CUploadProgressProxyWindow::~CUploadProgressProxyWindow()
{
    // Calls still queued for the window are dropped with it.
    HWND h = GetSafeHwnd();
    MSG msg;
    // A null handle must not reach PeekMessageW, which would then match messages of other windows
    // of this thread. It sees only the calling thread's windows, so destruction belongs on the
    // creating thread.
    while (h && ::PeekMessageW(&msg, h, WM_UPLOAD_PROXY_CALL, WM_UPLOAD_PROXY_CALL, PM_REMOVE))
        delete (CProxyCall*)msg.lParam;
}

BOOL CUploadProgressProxyWindow::Create()
{
    return CreateEx(0, NULL, L"", WS_POPUP, 0, 0, 0, 0, NULL, NULL);
}

// The target may delete this window while a call runs (the completion does):
// nothing of the object is touched after Execute.
LRESULT CUploadProgressProxyWindow::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_UPLOAD_PROXY_CALL)
    {
        CProxyCall* call = (CProxyCall*)lp;
        if (call)
        {
            call->Execute();
            // The call has already left the queue, so a destructor run inside Execute cannot
            // delete it too.
            delete call;
        }
        return 0;
    }
    return CWnd::WindowProc(msg, wp, lp);
}

void CUploadProgressProxyWindow::__Post(CProxyCall* pCall)
{
    // A successful post hands ownership to the window; a failed one drops the notification.
    if (!::PostMessageW(GetSafeHwnd(), WM_UPLOAD_PROXY_CALL, 0, (LPARAM)pCall))
        delete pCall;
    Sleep(0);
}

#define PROXY_TEXT(name)                                                                              \
    void CUploadProgressProxyWindow::CObserverPart::name(LPCWSTR text)                                \
    {                                                                                                 \
        m_pOwner->__Post(new CProxyCallText(m_pOwner->m_pTarget, &IUploadObserver::name, text));     \
    }
#define PROXY_VOID(name)                                                                              \
    void CUploadProgressProxyWindow::CObserverPart::name()                                            \
    {                                                                                                 \
        m_pOwner->__Post(new CProxyCallVoid(m_pOwner->m_pTarget, &IUploadObserver::name));           \
    }

PROXY_TEXT(OnResolvingName)
PROXY_TEXT(OnNameResolved)
PROXY_TEXT(OnConnecting)
PROXY_TEXT(OnConnected)
PROXY_TEXT(OnFileBegin)
PROXY_VOID(OnReceivingResponse)
PROXY_VOID(OnClosingConnection)
PROXY_VOID(OnConnectionClosed)
PROXY_VOID(OnNotice)

#undef PROXY_TEXT
#undef PROXY_VOID

void CUploadProgressProxyWindow::CObserverPart::OnSendingRequest()
{
    // The flag is tested when the worker reports, so clearing it does not withdraw calls already
    // queued.
    if (m_pOwner->m_dwFlags & kForwardSendingRequest)
        m_pOwner->__Post(new CProxyCallVoid(m_pOwner->m_pTarget, &IUploadObserver::OnSendingRequest));
}

void CUploadProgressProxyWindow::CObserverPart::OnRequestSent(DWORD cbSent)
{
    if (m_pOwner->m_dwFlags & kForwardRequestSent)
        m_pOwner->__Post(new CProxyCallDword(m_pOwner->m_pTarget, &IUploadObserver::OnRequestSent, cbSent));
}

void CUploadProgressProxyWindow::CObserverPart::OnResponseReceived(DWORD cbReceived)
{
    m_pOwner->__Post(new CProxyCallDword(m_pOwner->m_pTarget, &IUploadObserver::OnResponseReceived, cbReceived));
}

void CUploadProgressProxyWindow::CObserverPart::OnProgress(LPCWSTR path, DWORD fileSent, DWORD fileSize,
                                                           DWORD fileTicksLeft, DWORD allSent, DWORD allTotal,
                                                           DWORD allTicksLeft, DWORD rate)
{
    const DWORD values[7] = {fileSent, fileSize, fileTicksLeft, allSent, allTotal, allTicksLeft, rate};
    m_pOwner->__Post(new CProxyCallProgress(m_pOwner->m_pTarget, path, values));
}

void CUploadProgressProxyWindow::CObserverPart::OnFileEnd(LPCWSTR path, HRESULT hr)
{
    m_pOwner->__Post(new CProxyCallFileEnd(m_pOwner->m_pTarget, path, hr));
}

// Answered on the worker thread, from the target's own flag.
bool CUploadProgressProxyWindow::CObserverPart::IsCancelled()
{
    // The target must therefore tolerate this call while its own thread is busy with other
    // notifications.
    return m_pOwner->m_pTarget->IsCancelled();
}

void CUploadProgressProxyWindow::CObserverPart::OnComplete(HRESULT hr)
{
    // Posted messages keep their order, so earlier notifications run first. Nothing may be
    // reported afterwards, because the target may delete the window; __Post itself touches no
    // member once it has posted.
    m_pOwner->__Post(new CProxyCallComplete(m_pOwner->m_pTarget, hr));
}

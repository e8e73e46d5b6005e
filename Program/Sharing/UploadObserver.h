// Notifications of one upload. Every operation is called on the upload's
// worker thread; an observer that touches windows must hand the call over.
#pragma once

#include <windows.h>

class IUploadObserver
{
public:
    virtual void OnResolvingName(LPCWSTR text) = 0;
    virtual void OnNameResolved(LPCWSTR text) = 0;
    virtual void OnConnecting(LPCWSTR text) = 0;
    virtual void OnConnected(LPCWSTR text) = 0;
    virtual void OnSendingRequest() = 0;
    virtual void OnRequestSent(DWORD cbSent) = 0;
    virtual void OnReceivingResponse() = 0;
    virtual void OnResponseReceived(DWORD cbReceived) = 0;
    virtual void OnClosingConnection() = 0;
    virtual void OnConnectionClosed() = 0;
    virtual void OnFileBegin(LPCWSTR path) = 0;
    // Ticks are 500 ms; the rate is bytes per tick. 0xFFFFFFFF: no estimate.
    virtual void OnProgress(LPCWSTR path, DWORD fileSent, DWORD fileSize, DWORD fileTicksLeft, DWORD allSent,
                            DWORD allTotal, DWORD allTicksLeft, DWORD rate) = 0;
    virtual void OnFileEnd(LPCWSTR path, HRESULT hr) = 0;
    // Asked before the first chunk of a file and after every chunk.
    virtual bool IsCancelled() = 0;
    // Not raised by the upload client.
    virtual void OnNotice() = 0;
    // Once, after the post has ended.
    virtual void OnComplete(HRESULT hr) = 0;
};

// An observer that does nothing; derive and override what is needed.
class CUploadObserverBase : public IUploadObserver
{
public:
    void OnResolvingName(LPCWSTR) override {}
    void OnNameResolved(LPCWSTR) override {}
    void OnConnecting(LPCWSTR) override {}
    void OnConnected(LPCWSTR) override {}
    void OnSendingRequest() override {}
    void OnRequestSent(DWORD) override {}
    void OnReceivingResponse() override {}
    void OnResponseReceived(DWORD) override {}
    void OnClosingConnection() override {}
    void OnConnectionClosed() override {}
    void OnFileBegin(LPCWSTR) override {}
    void OnProgress(LPCWSTR, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) override {}
    void OnFileEnd(LPCWSTR, HRESULT) override {}
    bool IsCancelled() override { return false; }
    void OnNotice() override {}
    void OnComplete(HRESULT) override {}
};

// Step 4 of the upload wizard: the upload on its worker thread, with progress and result.
#pragma once

#include "Program/Dialogs/YouTubeStep.h"
#include "Program/Sharing/UploadJob.h"
#include "Program/Sharing/UploadObserver.h"
#include "Program/Sharing/UploadProgressProxyWindow.h"
#include "Program/Sharing/UploadRequest.h"

class CYouTubeStep4 : public CYouTubeStep
{
public:
    CYouTubeStep4(CYouTubeSheetDlg* sheet, CTessary* rootLayout);
    ~CYouTubeStep4() override;
    BOOL OnInitDialog() override;
    BOOL OnBack() override;
    // The sheet's finish: the upload until it started, nothing afterwards.
    void RunNextAction();
    void OnUpload();
    // Stops a running upload: at its next chunk, or at once when it waits on the connection.
    void RequestCancel();
    BOOL IsUploading() const { return m_pThread != NULL; }
    DWORD GetUploadThreadId() const { return m_pThread ? m_pThread->GetThreadId() : 0; }
    BOOL IsSucceeded() const { return m_bSucceeded; }
    void SetProgress(double fraction);

    CUploadRequest m_request;
    CUploadResponse m_response;

protected:
    void OnLink(UINT id) override;

private:
    class CObserverPart : public CUploadObserverBase
    {
    public:
        explicit CObserverPart(CYouTubeStep4* owner) : m_pOwner(owner) {}
        void OnProgress(LPCWSTR, DWORD, DWORD, DWORD, DWORD allSent, DWORD allTotal, DWORD, DWORD) override;
        bool IsCancelled() override { return m_pOwner->m_bCancel != FALSE; }
        void OnComplete(HRESULT hr) override { m_pOwner->__OnComplete(hr); }

    private:
        CYouTubeStep4* m_pOwner;
    };
    void StartUpload();
    void __OnComplete(HRESULT hr);
    void __Show(UINT id, BOOL show);

    CObserverPart m_observer;
    BOOL m_bUploadAction;
    CUploadJob* m_pJob;
    CUploadThread* m_pThread;
    CUploadProgressProxyWindow* m_pProxy;
    volatile BOOL m_bCancel;
    BOOL m_bSucceeded;
};

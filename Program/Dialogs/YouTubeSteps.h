// The pages of the upload wizard.
#pragma once

#include "Program/Component/SkinDialog.h"
#include "Program/Sharing/UploadJob.h"
#include "Program/Sharing/UploadObserver.h"
#include "Program/Sharing/UploadProgressProxyWindow.h"
#include "Program/Sharing/UploadRequest.h"

class CYouTubeSheetDlg;

// What every step shares: the sheet, and Backspace kept inside the edits.
class CYouTubeStep : public CSkinPropertyPage
{
public:
    CYouTubeStep(UINT id, LPCWSTR skin, CYouTubeSheetDlg* sheet, CTessary* rootLayout);
    UINT GetDialogID() override { return m_nDialogId; }
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnLinkClicked(WPARAM wp, LPARAM lp);
    // Empty by default, so a page without links, such as step 2, need not override it.
    virtual void OnLink(UINT) {}
    void ColourStatics(const UINT* ids, int count);
    void BoldStatic(UINT id);
    BOOL IsEditWithFocus() const;

    CYouTubeSheetDlg* m_pSheet;
    UINT m_nDialogId;
    // A bare pointer with its length in m_nEdits: the array must stay alive for as long as the
    // page uses it, and both fields have to change together.
    const UINT* m_pEdits;
    int m_nEdits;
};

// The first page, so unlike the three later ones it overrides no OnBack.
class CYouTubeStep1 : public CYouTubeStep
{
public:
    CYouTubeStep1(CYouTubeSheetDlg* sheet, CTessary* rootLayout);
    BOOL OnInitDialog() override;
    BOOL OnNext() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnSignIn();
    void OnSignUp();
    void OnLink(UINT id) override;
    BOOL __SignIn();
};

class CYouTubeStep2 : public CYouTubeStep
{
public:
    CYouTubeStep2(CYouTubeSheetDlg* sheet, CTessary* rootLayout);
    BOOL OnInitDialog() override;
    BOOL OnNext() override;
    BOOL OnBack() override;
    int m_nCategoryCount;

private:
    void __FillCategories();
};

class CYouTubeStep3 : public CYouTubeStep
{
public:
    CYouTubeStep3(CYouTubeSheetDlg* sheet, CTessary* rootLayout);
    BOOL OnInitDialog() override;
    BOOL OnNext() override;
    BOOL OnBack() override;
    void ApplyState();

protected:
    DECLARE_MESSAGE_MAP()
    void OnAgree();
    void OnLink(UINT id) override;
};

// The last page overrides no OnNext; the sheet's finish comes in through RunNextAction. The upload
// reports back through m_observer, which passes progress, the cancel query and completion to this
// object.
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
    // Asks a running upload to stop at its next chunk.
    void RequestCancel() { m_bCancel = TRUE; }
    // The thread pointer doubles as the state flag, so it must be NULL whenever no upload is
    // running.
    BOOL IsUploading() const { return m_pThread != NULL; }
    BOOL IsSucceeded() const { return m_bSucceeded; }
    void SetProgress(double fraction);

    CUploadRequest m_request;
    CUploadResponse m_response;

protected:
    void OnLink(UINT id) override;

private:
    // As a nested class it may reach the page's private members, here m_bCancel and __OnComplete.
    // The page holds it by value, so the back pointer stays valid for the observer's whole life.
    class CObserverPart : public CUploadObserverBase
    {
    public:
        explicit CObserverPart(CYouTubeStep4* owner) : m_pOwner(owner) {}
        void OnProgress(LPCWSTR, DWORD, DWORD, DWORD, DWORD allSent, DWORD allTotal, DWORD, DWORD) override;
        // Cancelling is polled: RequestCancel only sets the flag, and nothing stops until the
        // upload asks here.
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
    // Set by RequestCancel and read through the observer; volatile makes each poll read memory
    // afresh.
    volatile BOOL m_bCancel;
    BOOL m_bSucceeded;
};

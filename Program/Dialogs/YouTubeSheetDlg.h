// The four-step wizard that uploads one video to the video-sharing site: sign
// in, describe the video, accept the terms, upload with progress and result.
#pragma once

#include "Program/Component/QBasePropertySheet.h"
#include "Program/Sharing/YouTubeService.h"

class CQButton;
class CYouTubeStep1;
class CYouTubeStep2;
class CYouTubeStep3;
class CYouTubeStep4;

enum
{
    YOUTUBE_STATE_DEFAULT = 0,
    YOUTUBE_STATE_FIRST = 1,
    YOUTUBE_STATE_TERMS_OPEN = 2,
    YOUTUBE_STATE_TERMS_CONFIRMED = 3,
    YOUTUBE_STATE_READY = 4,
    YOUTUBE_STATE_UPLOADING = 5,
    YOUTUBE_STATE_FINISHED = 6,
};

// A page asks the sheet to re-apply the terms step's state.
#define YOUTUBE_PAGE_EVENT_TERMS 5

class CYouTubeSheetDlg : public CQBasePropertySheet
{
public:
    CYouTubeSheetDlg(LPCWSTR videoPath, CTessary* rootLayout, CWnd* parent, const RECT* view = NULL);
    ~CYouTubeSheetDlg() override;

    BOOL OnInitDialog() override;
    void OnFinish() override;
    void OnCancel() override;
    void OnPageEvent(LPARAM lParam, int event) override;
    void SetWizardState(int state);

    // The site's help pages (settings with defaults); only web addresses are opened.
    static CString GetSitePage(LPCWSTR name);
    static void OpenSitePage(HWND owner, LPCWSTR name);

    CYouTubeStep1* m_pStep1;
    CYouTubeStep2* m_pStep2;
    CYouTubeStep3* m_pStep3;
    CYouTubeStep4* m_pStep4;
    CQButton* m_pBack;
    CQButton* m_pNext;
    CQButton* m_pCancel;
    BOOL m_bFinished;
    CYouTubeService m_service;
    CString m_strVideoPath;
    CString m_strTitle, m_strDescription, m_strTags;
    CString m_strCategory;  // the term
    CString m_strPrivacy;
    WCHAR m_szReplyFile[MAX_PATH];

protected:
    DECLARE_MESSAGE_MAP()
    void OnNextButton();
    void OnCancelButton();
    void OnBackButton();

private:
    void __LookUpButtons();
    BOOL m_bButtonsReady;
};

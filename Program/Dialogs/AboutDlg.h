// The About box: the version line and SR number, and (when updates are
// allowed) two small web views with the pages the update description names.
// Its command 217 leads to the add-on offers.
#pragma once

#include <vector>

#include "Platform/Afx/AfxString.h"
#include "Program/Component/HtmlCtrl.h"
#include "Program/Component/SkinDialog.h"
#include "Program/Resource.h"

class CUpdateChecker;
class CQButton;

class CAboutDlg : public CSkinDialog
{
public:
    enum { kTimerId = 1, kTimerMs = 200, kMaxTicks = 50 };

    CAboutDlg(CUpdateChecker* checker, CTessary* rootLayout, BOOL hasOffers);
    ~CAboutDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL DestroyWindow() override;

    // The string preference "Device", "Panel" when absent.
    static void GetDeviceLabel(CString& out);
    // The ProductVersion of the running program's version resource; FALSE (and "") when none.
    static BOOL GetProductVersionString(CString& out);
    // The version with the build number in place of its last part, then "(device)" unless the device is "Panel".
    static CString ComposeVersionLine(const CString& version, const CString& build, const CString& device);
    // Only absolute http and https addresses are shown in the views.
    static BOOL IsShowableUrl(LPCWSTR url);

    const CString& GetBannerUrl() const { return m_strBannerUrl; }
    const CString& GetRunTextUrl() const { return m_strRunTextUrl; }
    const std::vector<CString>& GetBanners() const { return m_banners; }
    BOOL WasNavigated() const { return m_bNavigated; }
    CHtmlCtrl& BannerView() { return m_banner; }
    CHtmlCtrl& RunTextView() { return m_runText; }
    int GetTicks() const { return m_nTicks; }
    BOOL IsTimerRunning() const { return m_nTimer != 0; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnBtnOK();
    void OnCloseButton();
    void OnTimer(UINT_PTR id);
    void OnPaint();
    void OnRButtonUp(UINT flags, CPoint pt);

    void BuildVersionText();
    BOOL AreViewsReady();
    void ShowViews(BOOL show);

    CUpdateChecker* m_pChecker;
    CQButton* m_pOffersButton;
    CQButton* m_pCloseButton;
    CString m_strBannerUrl;
    CString m_strRunTextUrl;
    CHtmlCtrl m_banner;
    CHtmlCtrl m_runText;
    std::vector<CString> m_banners;
    HBITMAP m_hBackground;
    BOOL m_bViewsReady;
    BOOL m_bNavigated;
    int m_nTicks;
    UINT_PTR m_nTimer;
    BOOL m_bHasOffers;

private:
    static BOOL __IsComplete(CHtmlCtrl& view, const CString& url);
    void __Navigate(CHtmlCtrl& view, const CString& url);
};

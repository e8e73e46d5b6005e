/*
 * Runs the About box: composes the version line, picks web pages from the update checker's link
 * list and loads them into two embedded views. OnInitDialog sets up the controls and starts the
 * navigation; a 200 ms timer then polls the views until one has loaded or the tick limit is
 * passed. Timer, painting and right click share one readiness test, AreViewsReady. DestroyWindow
 * stops the timer and destroys the view windows before the base class takes the dialog down.
 */
#include "Program/Dialogs/AboutDlg.h"

#include <stdlib.h>
#include <time.h>

#include "Outside/Quillon/Quillon.h"
#include "Program/Common/BitmapDraw.h"
#include "Program/Common/DumpMsg.h"
#include "Program/Common/Preference.h"
#include "Program/Component/ButtonTextColors.h"
#include "Program/Component/HyperLink.h"
#include "Program/Dialogs/DialogButton.h"
#include "Program/Definition/DefFunction.h"
#include "Program/Definition/SkinTextColors.h"
#include "Program/Update/UpdateChecker.h"

#define IDD_ABOUT 39

namespace {

// The running-text background of the layout, read once per process.
HBITMAP g_hRunTextBackground = NULL;
// Set at the first attempt even if no image results, so the layout is not asked again at each
// repaint.
BOOL g_bRunTextBackgroundRead = FALSE;

// Frees the bitmap when the process ends. Dialogs only borrow it, so none of them may delete it.
struct CRunTextBackgroundRelease
{
    ~CRunTextBackgroundRelease()
    {
        if (g_hRunTextBackground)
            DeleteObject(g_hRunTextBackground);
    }
} g_runTextBackgroundRelease;

} // namespace

BEGIN_MESSAGE_MAP(CAboutDlg, CSkinDialog)
    ON_BN_CLICKED(IDC_ABOUT_OFFERS, OnBtnOK)
    ON_BN_CLICKED(IDC_ABOUT_CLOSE, OnCloseButton)
    ON_WM_TIMER()
    ON_WM_PAINT()
    ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg(CUpdateChecker* checker, CTessary* rootLayout, BOOL hasOffers)
    : CSkinDialog(NULL, IDD_ABOUT, rootLayout, L"skin_AboutDlg.xml"), m_pChecker(checker), m_pOffersButton(NULL),
      m_pCloseButton(NULL), m_hBackground(NULL), m_bViewsReady(FALSE), m_bNavigated(FALSE), m_nTicks(0),
      m_nTimer(0), m_bHasOffers(hasOffers)
{
}

CAboutDlg::~CAboutDlg()
{
    if (m_hBackground)
        DeleteObject(m_hBackground);
}

void CAboutDlg::GetDeviceLabel(CString& out)
{
    GetPrefString(out, L"Device", L"Panel");
}

BOOL CAboutDlg::GetProductVersionString(CString& out)
{
    // Emptied first, so each FALSE return below leaves out empty.
    out.Empty();
    WCHAR path[MAX_PATH] = {0};
    if (!GetModuleFileNameW(NULL, path, MAX_PATH))
        return FALSE;
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path, &handle);
    if (!size)
        return FALSE;
    std::vector<BYTE> data(size);
    if (!GetFileVersionInfoW(path, 0, size, data.data()))
        return FALSE;
    WORD* translation = NULL;
    UINT cb = 0;
    // cb counts bytes. One language and code page pair is two WORDs, so with fewer than 4 bytes
    // translation[1] could not be read.
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", (void**)&translation, &cb) || cb < 4)
        return FALSE;
    CString key;
    // Each number becomes four hex digits: language 0x0409 with code page 0x04B0 gives 040904b0.
    key.Format(L"\\StringFileInfo\\%04x%04x\\ProductVersion", translation[0], translation[1]);
    LPWSTR value = NULL;
    if (!VerQueryValueW(data.data(), key, (void**)&value, &cb) || !value)
        return FALSE;
    // value points into data, so the text is copied out before the vector goes.
    out = value;
    return TRUE;
}

CString CAboutDlg::ComposeVersionLine(const CString& version, const CString& build, const CString& device)
{
    CString line = version;
    if (!build.IsEmpty())
    {
        int dot = line.ReverseFind(L'.');
        line = (dot >= 0 ? line.Left(dot + 1) : CString()) + build;
    }
    if (device.Compare(L"Panel") != 0)
        line += L"(" + device + L")";
    return line;
}

BOOL CAboutDlg::IsShowableUrl(LPCWSTR url)
{
    // The prefix test ignores case and also rejects null, so IsOpenableURL is asked only about web
    // addresses.
    if (!url || (_wcsnicmp(url, L"http://", 7) != 0 && _wcsnicmp(url, L"https://", 8) != 0))
        return FALSE;
    return CHyperLink::IsOpenableURL(url);
}

BOOL CAboutDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    CString text;
    text.LoadString(233);
    SetWindowTextW(text);
    CenterOnParent(this);

    TEXT_COLOR colours = GetSkinButtonTextColors();
    m_pOffersButton = SetUpDialogButton(this, IDC_ABOUT_OFFERS, 238, TRUE, &colours);
    if (m_pOffersButton && !m_bHasOffers)
        m_pOffersButton->EnableWindow(FALSE);
    m_pCloseButton = SetUpDialogButton(this, IDC_ABOUT_CLOSE, 134, TRUE, &colours);
    static const UINT kStatics[] = {IDS_ABOUT_PRODUCT, IDS_ABOUT_LINE1, IDS_ABOUT_LINE2, IDS_ABOUT_LINE3,
                                    IDS_ABOUT_LINE4, IDS_ABOUT_VERSION, IDS_ABOUT_SR};
    // FromHandlePermanent finds only windows already attached to a C++ object, and the cast drops
    // those of another class, so a missing or plain control is passed over.
    for (UINT id : kStatics)
        if (CQStatic* s = dynamic_cast<CQStatic*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, id))))
            s->SetTextColor(*GetStaticTextColor());

    CTessary* layout = m_skinLayout.m_pLayout;
    CRect rc;
    // The banner starts hidden; __Navigate shows it once there is a page to load.
    if (layout && layout->GetRectTag(L"IDR_PROMOTE_BANNER", rc) >= 0 && m_banner.Create(&rc, this, TRUE))
        m_banner.ShowWindow(SW_HIDE);
    if (layout && layout->GetRectTag(L"IDR_PROMOTE_RUN_TEXT", rc) >= 0)
        m_runText.Create(&rc, this, TRUE);

    BuildVersionText();
    if (m_nTimer)
        KillTimer(m_nTimer);
    m_nTimer = SetTimer(kTimerId, kTimerMs);

    BOOL connect = TRUE, disable = FALSE;
    GetConnectForUpdate(&connect);
    GetDisableBannerAndRunningText(&disable);
    if (connect == 1 && disable == 0)
    {
        if (m_pChecker)
        {
            int count = m_pChecker->GetLinkCount();
            for (int i = 0; i < count; ++i)
            {
                CString key, value;
                m_pChecker->GetLinkEntry(i, key, value);
                // Banner values are collected for the random pick below, while for RunText the
                // last entry wins.
                if (key.Compare(L"Banner") == 0)
                    m_banners.push_back(value);
                else if (key.Compare(L"RunText") == 0)
                    m_strRunTextUrl = value;
            }
        }
        if (!m_banners.empty())
        {
            srand((unsigned)time(NULL));
            // The modulo keeps the index inside the list: with 3 banners a rand() of 10 picks
            // entry 1. The test for an empty list also prevents a division by zero.
            m_strBannerUrl = m_banners[rand() % m_banners.size()];
        }
        // Pages named by the downloaded description: web addresses only.
        if (!m_strBannerUrl.IsEmpty() && !IsShowableUrl(m_strBannerUrl))
        {
            DUMP_MSG(L"Banner address refused: %s\n", m_strBannerUrl.GetString());
            m_strBannerUrl.Empty();
        }
        if (!m_strRunTextUrl.IsEmpty() && !IsShowableUrl(m_strRunTextUrl))
        {
            DUMP_MSG(L"Running-text address refused: %s\n", m_strRunTextUrl.GetString());
            m_strRunTextUrl.Empty();
        }
        // Silent mode has to be on before the navigation, so that the browser raises no dialogs of
        // its own while a page loads.
        for (CHtmlCtrl* view : {&m_banner, &m_runText})
            if (view->GetBrowser())
                view->GetBrowser()->put_Silent(VARIANT_TRUE);
        if (!m_strBannerUrl.IsEmpty() && m_banner.IsWindow())
            __Navigate(m_banner, m_strBannerUrl);
        if (!m_strRunTextUrl.IsEmpty() && m_runText.IsWindow())
            __Navigate(m_runText, m_strRunTextUrl);
        else if (m_strRunTextUrl.IsEmpty() && m_runText.IsWindow())
            m_runText.ShowWindow(SW_HIDE);
    }
    else
    {
        // Without permission to connect, the offers button is disabled even if there are offers.
        if (m_pOffersButton)
            m_pOffersButton->EnableWindow(FALSE);
        if (m_runText.IsWindow())
            m_runText.ShowWindow(SW_HIDE);
    }
    return TRUE;
}

void CAboutDlg::__Navigate(CHtmlCtrl& view, const CString& url)
{
    // Without an HTML engine the view keeps its plain fallback and names the page.
    view.SetFallbackText(url);
    view.Navigate(url);
    m_bNavigated = TRUE;
    if (!view.IsWindowVisible())
        view.ShowWindow(SW_SHOW);
}

void CAboutDlg::BuildVersionText()
{
    CString version, build, device;
    GetProductVersionString(version);
    // TRUE from the getter: the value is absent.
    if (GetDisplayBuildNumber(build) || build.IsEmpty())
    {
        // The preference gave no build number, so the update checker's product parameter is tried.
        // If build stays empty, the line shows the full product version.
        build.Empty();
        CUpdateChecker::GetProductParam(L"DisplayBuildNumber=", GetProductName(), build);
    }
    GetDeviceLabel(device);
    if (HWND line = ::GetDlgItem(m_hWnd, IDS_ABOUT_VERSION))
        ::SetWindowTextW(line, ComposeVersionLine(version, build, device));
    CString sr;
    if (!GetServiceReleaseNumber(sr) && !sr.IsEmpty())
        if (HWND srText = ::GetDlgItem(m_hWnd, IDS_ABOUT_SR))
            ::SetWindowTextW(srText, sr);
}

BOOL CAboutDlg::__IsComplete(CHtmlCtrl& view, const CString& url)
{
    // A view without an address does not count as complete, so an empty page that has finished
    // loading is not taken for content.
    return view.IsWindow() && !url.IsEmpty() && view.GetReadyState() == READYSTATE_COMPLETE;
}

BOOL CAboutDlg::AreViewsReady()
{
    if (!m_bNavigated)
        return FALSE;
    // One loaded view is enough, so a page that hangs does not hold back the other.
    m_bViewsReady = __IsComplete(m_banner, m_strBannerUrl) || __IsComplete(m_runText, m_strRunTextUrl);
    return m_bViewsReady;
}

void CAboutDlg::ShowViews(BOOL show)
{
    BOOL both = m_banner.IsWindow() && m_runText.IsWindow();
    if (!show || !AreViewsReady())
    {
        if (both)
        {
            m_banner.ShowWindow(SW_HIDE);
            m_runText.ShowWindow(SW_HIDE);
        }
        return;
    }
    if (__IsComplete(m_banner, m_strBannerUrl))
        m_banner.ShowWindow(SW_HIDE);
    // Readiness may have come from the banner alone, so the running text is tested for its own
    // page.
    if (m_runText.IsWindow())
        m_runText.ShowWindow(__IsComplete(m_runText, m_strRunTextUrl) ? SW_SHOW : SW_HIDE);
}

void CAboutDlg::OnTimer(UINT_PTR id)
{
    if (id == kTimerId)
    {
        // The count is tested before this tick's increment, so the limit first applies at m_nTicks
        // 51. That is the 52nd tick, about 10.4 seconds after the start.
        if (m_nTicks > kMaxTicks && m_nTimer)
        {
            KillTimer(m_nTimer);
            m_nTimer = 0;
        }
        if (AreViewsReady())
        {
            ShowViews(TRUE);
            if (m_nTimer)
                KillTimer(m_nTimer);
            // Zero marks the timer as stopped for IsTimerRunning and for the tests before the
            // other KillTimer calls.
            m_nTimer = 0;
        }
        ++m_nTicks;
    }
    Default();
}

void CAboutDlg::OnPaint()
{
    CPaintDC paint(this);
    HDC dc = paint.GetSafeHdc();
    PaintBackground(&paint);
    if (AreViewsReady() && !m_strBannerUrl.IsEmpty())
    {
        if (__IsComplete(m_runText, m_strRunTextUrl) && !m_runText.IsWindowVisible())
            m_runText.ShowWindow(SW_SHOW);
    }
    else if (m_strRunTextUrl.IsEmpty())
    {
        // With no running-text address the view gives way to the layout's background image, drawn
        // below. With an address that is still loading neither branch runs, and only the dialog
        // background is painted.
        if (m_runText.IsWindow())
            m_runText.ShowWindow(SW_HIDE);
        CTessary* layout = m_skinLayout.m_pLayout;
        if (!g_bRunTextBackgroundRead && layout)
        {
            g_bRunTextBackgroundRead = TRUE;
            layout->LoadImageTag(L"IDP_PROMOTE_RUN_TEXT_BG", g_hRunTextBackground);
        }
        CRect rc;
        if (g_hRunTextBackground && layout && layout->GetRectTag(L"IDR_PROMOTE_RUN_TEXT_BG", rc) >= 0)
            DrawImageScaled(dc, g_hRunTextBackground, rc.left, rc.top, rc.Width(), rc.Height());
    }
}

void CAboutDlg::OnRButtonUp(UINT, CPoint)
{
    Default();
    if (AreViewsReady() && m_banner.IsWindow())
        m_banner.ShowWindow(SW_HIDE);
    RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CAboutDlg::OnBtnOK()
{
    // DoModal returns this id, which lets the caller tell a click on the offers button from a
    // plain close.
    EndDialog(IDC_ABOUT_OFFERS);
}

void CAboutDlg::OnCloseButton()
{
    OnCancel();
}

void CAboutDlg::OnOK()
{
    // Enter goes the close button's way, so it does not end the dialog with IDOK.
    OnCancel();
}

BOOL CAboutDlg::DestroyWindow()
{
    if (m_nTimer)
    {
        KillTimer(m_nTimer);
        m_nTimer = 0;
    }
    if (m_hBackground)
    {
        DeleteObject(m_hBackground);
        m_hBackground = NULL;
    }
    if (m_banner.IsWindow())
        m_banner.DestroyWindow();
    if (m_runText.IsWindow())
        m_runText.DestroyWindow();
    return CSkinDialog::DestroyWindow();
}

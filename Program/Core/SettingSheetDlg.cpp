/*
 * Hosts the capture, enhance, document and time-info pages as one sheet and answers questions
 * about their settings. Accessors hand the call to the page that holds the value, so the sheet
 * keeps few settings itself. Enabling and disabling works with or without an open window:
 * m_nPageState remembers what could not be shown yet, and OnInitDialog applies it. OK runs the
 * pages' OnApply in turn and closes only when all agree, while Cancel lets the enhance and
 * document pages take back their changes. SetStandaloneMode and SetIMMode switch the capture and
 * enhance pages between their two handlers.
 */
#include "Program/Core/SettingSheetDlg.h"

#include "Outside/Quillon/Quillon.h"
#include "Program/Common/Preference.h"
#include "Program/Resource.h"
#include "Program/Setting/Pages/SettingPageCapture.h"
#include "Program/Setting/Pages/SettingPageDocument.h"
#include "Program/Setting/Pages/SettingPageEnhance.h"
#include "Program/Setting/Pages/SettingPageSupport.h"
#include "Program/Setting/Pages/SettingPageTimeInfo.h"

namespace {
// Shown by its own style: the sheet itself may not be visible yet.
BOOL IsShown(CWnd* w)
{
    // IsWindowVisible would also ask the parents, so a button on a sheet still being set up would
    // count as hidden; the style bit speaks for the button alone.
    return w && w->GetSafeHwnd() && (::GetWindowLongW(w->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE);
}

// The index ties this table to kTabTexts, to m_pTabButtons and to the order of the AddPage calls.
// __EnableEnhance relies on entry 1 being the enhance tab.
const UINT kTabIds[4] = {IDC_SETTING_TAB_CAPTURE, IDC_SETTING_TAB_ENHANCE, IDC_SETTING_TAB_DOCUMENT,
                         IDC_SETTING_TAB_TIMEINFO};
const UINT kTabTexts[4] = {729, 730, 852, 871};
const UINT kRecordBoundWidth = 640;
const UINT kRecordBoundHeight = 480;
} // namespace

CSettingSheetDlg::CSettingSheetDlg(CTessary* layout, CWnd* parent, int startPage)
    : CQBasePropertySheet(parent, 39, layout, L"skin_SettingDlg.xml", startPage, 24, 48, FALSE, NULL),
      m_pLayout(layout), m_pParent(parent), m_nStartPage(startPage), m_bPagesDraggable(FALSE), m_pOKButton(NULL),
      m_pCancelButton(NULL), m_nPageState(PAGE_STATE_ALL_ENABLED)
{
    // The sheet is laid out in its own design size, not in its parent's.
    m_pViewOwner = this;
    for (CQButton*& b : m_pTabButtons)
        b = NULL;
    m_rcAnchor = RECT{0, 0, 0, 0};
    m_pCapturePage = new CSettingPageCapture(this, layout);
    m_pEnhancePage = new CSettingPageEnhance(this, layout);
    m_pDocumentPage = new CSettingPageDocument(this, layout);
    m_pTimeInfoPage = new CSettingPageTimeInfo(this, layout);
    AddPage(m_pCapturePage, kTabIds[0]);
    AddPage(m_pEnhancePage, kTabIds[1]);
    AddPage(m_pDocumentPage, kTabIds[2]);
    AddPage(m_pTimeInfoPage, kTabIds[3]);
}

CSettingSheetDlg::~CSettingSheetDlg()
{
    // The window goes while the page objects still exist, since its destruction may still reach
    // them. The sheet owns the pages and deletes them afterwards.
    if (GetSafeHwnd())
        DestroyWindow();
    delete m_pTimeInfoPage;
    delete m_pDocumentPage;
    delete m_pEnhancePage;
    delete m_pCapturePage;
}

BEGIN_MESSAGE_MAP(CSettingSheetDlg, CQBasePropertySheet)
    ON_WM_DESTROY()
    ON_COMMAND(IDC_SETTING_OK, OnOKButton)
    ON_COMMAND(IDC_SETTING_CANCEL, OnCancelButton)
    ON_COMMAND(IDC_SETTING_TAB_CAPTURE, OnTabCapture)
    ON_COMMAND(IDC_SETTING_TAB_ENHANCE, OnTabEnhance)
    ON_COMMAND(IDC_SETTING_TAB_DOCUMENT, OnTabDocument)
    ON_COMMAND(IDC_SETTING_TAB_TIMEINFO, OnTabTimeInfo)
END_MESSAGE_MAP()

// ---- modes ----

void CSettingSheetDlg::SetStandaloneMode(CFxRecWrapper* wrapper, BOOL stopFirst, BOOL reselect)
{
    // Only the capture and enhance pages depend on the mode; the document and time-info pages are
    // left as they are in both.
    m_pWrapper = wrapper;
    m_pCapturePage->SelectStandaloneHandler(wrapper, stopFirst, reselect);
    m_pEnhancePage->SelectStandaloneHandler(wrapper);
}

void CSettingSheetDlg::SetIMMode(CVideoEffect* videoEffect, HWND deviceInfoWindow, int reselect)
{
    m_pCapturePage->SelectIMHandler(videoEffect, reselect);
    m_pEnhancePage->SelectIMHandler(videoEffect, deviceInfoWindow);
}

void CSettingSheetDlg::SetPagesFlag(BOOL draggable)
{
    m_bPagesDraggable = draggable;
    CQBasePropertySheet::SetPagesFlag(draggable);
}

// ---- capture accessors ----

BOOL CSettingSheetDlg::HasCaptureDevice() const { return m_pCapturePage->HasCaptureDevice(); }
BOOL CSettingSheetDlg::IsCaptureDeviceSelected() const { return m_pCapturePage->IsCaptureDeviceSelected(); }
CString CSettingSheetDlg::GetCaptureDeviceName() const { return m_pCapturePage->GetCaptureDeviceName(); }
int CSettingSheetDlg::GetCaptureQuality() const { return m_pCapturePage->GetCaptureQuality(); }
int CSettingSheetDlg::GetBurstCount() const { return m_pCapturePage->GetBurstCount(); }
UINT CSettingSheetDlg::GetShutterInterval() const { return m_pCapturePage->GetShutterInterval(); }
BOOL CSettingSheetDlg::IsDeviceChangePending() const { return m_pCapturePage->IsDeviceChangePending(); }
int CSettingSheetDlg::GetPendingDeviceIndex() const { return m_pCapturePage->GetPendingDeviceIndex(); }
void CSettingSheetDlg::ClearPendingDeviceIndex() { m_pCapturePage->ClearPendingDeviceIndex(); }
BOOL CSettingSheetDlg::IsResolutionChanged() const { return m_pCapturePage->IsResolutionChanged(); }
void CSettingSheetDlg::ClearResolutionChanged() { m_pCapturePage->ClearResolutionChanged(); }
BOOL CSettingSheetDlg::IsStillPinResolution() const { return m_pCapturePage->IsStillPinResolution(); }
void CSettingSheetDlg::RefreshDevices() { m_pCapturePage->RefreshDevices(); }
void CSettingSheetDlg::SetDeviceArrived(BOOL arrived) { m_pCapturePage->SetDeviceArrived(arrived); }

void CSettingSheetDlg::GetCaptureFolder(CString& out, BOOL check) const
{
    m_pCapturePage->GetCaptureFolder(out, check);
}

BOOL CSettingSheetDlg::GetCaptureFolder(CString& out) const
{
    // Short form without the check: an empty folder is the only failure it reports.
    GetCaptureFolder(out, FALSE);
    return !out.IsEmpty();
}

void CSettingSheetDlg::GetResolution(UINT* cx, UINT* cy) const { m_pCapturePage->GetResolution(cx, cy); }

void CSettingSheetDlg::GetResolution(SIZE* size) const
{
    if (!size)
        return;
    // These values stand if the page leaves the variables alone.
    UINT cx = 320, cy = 240;
    GetResolution(&cx, &cy);
    size->cx = (LONG)cx;
    size->cy = (LONG)cy;
}

void CSettingSheetDlg::SetResolution(UINT cx, UINT cy) { m_pCapturePage->SetResolution(cx, cy); }
void CSettingSheetDlg::SetResolution(SIZE size) { SetResolution((UINT)size.cx, (UINT)size.cy); }

BOOL CSettingSheetDlg::IsResolutionAtLeastQVGA() const
{
    UINT cx = 0, cy = 0;
    GetResolution(&cx, &cy);
    // The product is taken in 64 bits so that large sizes cannot overflow. The area counts, not
    // the sides: 320 x 240 gives 76800 and passes, 640 x 120 gives the same and passes, 176 x 144
    // gives 25344 and fails.
    return (ULONGLONG)cx * cy >= 76800;
}

double CSettingSheetDlg::GetResolutionScale() const
{
    UINT cx = 0, cy = 0;
    GetResolution(&cx, &cy);
    // 0.003125 is 1/320, so the scale is relative to a picture 320 wide: 640 gives 2.0 and 160
    // gives 0.5. The height plays no part.
    return cx * 0.003125;
}

void CSettingSheetDlg::GetRecordBound(UINT* cx, UINT* cy) const
{
    if (cx)
        *cx = kRecordBoundWidth;
    if (cy)
        *cy = kRecordBoundHeight;
}

BOOL CSettingSheetDlg::IsBeyondRecordingBound() const
{
    UINT boundW = 0, boundH = 0;
    GetRecordBound(&boundW, &boundH);
    BOOL highResolution = TRUE;
    GetPrefFlag(&highResolution, L"IsSupportHighResolutionRecording", TRUE);
    // Without a selected camera the width stays 320, which passes the width test below.
    UINT cx = 320, cy = 240;
    if (IsCaptureDeviceSelected())
        GetResolution(&cx, &cy);
    // With the preference off, a still-pin size counts as beyond the bound whatever its width.
    if (IsStillPinResolution() && !highResolution)
        return TRUE;
    // The bound itself still fits: a width of 640 gives FALSE, 800 gives TRUE.
    return boundW < cx;
}

// ---- other accessors ----

int CSettingSheetDlg::GetPPTDuration() const { return m_pDocumentPage->GetPPTDuration(); }
int CSettingSheetDlg::GetImageDuration() const { return m_pDocumentPage->GetImageDuration(); }
const CString* CSettingSheetDlg::GetStampDateFormat() const { return &m_pTimeInfoPage->m_strDatePicture; }
const CString* CSettingSheetDlg::GetStampTimeFormat() const { return &m_pTimeInfoPage->m_strTimePicture; }
const CString* CSettingSheetDlg::GetStampFontName() const { return &m_pTimeInfoPage->m_strFontName; }
const COLORREF* CSettingSheetDlg::GetStampColor() const { return &m_pTimeInfoPage->m_crColor; }
UINT CSettingSheetDlg::GetStampFontSize() const { return m_pTimeInfoPage->m_nFontSize; }
UINT CSettingSheetDlg::GetStampPlacement() const { return m_pTimeInfoPage->m_nPlacement; }
void CSettingSheetDlg::RestoreBackupProperties() { m_pEnhancePage->RestoreBackupProperties(); }

// ---- the window ----

BOOL CSettingSheetDlg::OnInitDialog()
{
    CQBasePropertySheet::OnInitDialog();
    CenterOnParent(m_pParent);
    SetWindowText(LoadResText(152));
    m_pOKButton = SettingItem<CQButton>(this, IDC_SETTING_OK);
    m_pCancelButton = SettingItem<CQButton>(this, IDC_SETTING_CANCEL);
    TEXT_COLOR colors = SettingButtonTextColors();
    if (m_pOKButton)
    {
        m_pOKButton->SetWindowTextW(LoadResText(150));
        m_pOKButton->SetTextColor(colors);
    }
    if (m_pCancelButton)
    {
        m_pCancelButton->SetWindowTextW(LoadResText(151));
        m_pCancelButton->SetTextColor(colors);
    }
    for (int i = 0; i < 4; ++i)
    {
        m_pTabButtons[i] = SettingItem<CQButton>(this, kTabIds[i]);
        if (m_pTabButtons[i])
            m_pTabButtons[i]->SetWindowTextW(LoadResText(kTabTexts[i]));
    }
    if (!m_pCapturePage->IsCaptureDeviceSelected())
        EnableEnhancePage(FALSE);
    // Applies a state chosen while the sheet had no window, for example by DisableAllPages before
    // it was opened; the buttons can be reached only from here on.
    if (m_nPageState == PAGE_STATE_ENHANCE_DISABLED)
        EnableEnhancePage(FALSE);
    else if (m_nPageState == PAGE_STATE_ALL_DISABLED)
        DisableAllPages();
    PlaceNextToMainWindow();
    return TRUE;
}

void CSettingSheetDlg::OnDestroy()
{
    // The buttons die with the window. NULL makes IsShown answer FALSE, so a later __EnablePages
    // stores its state instead of calling a dead control.
    m_pOKButton = m_pCancelButton = NULL;
    for (CQButton*& b : m_pTabButtons)
        b = NULL;
    CSkinDialog::OnDestroy();
}

void CSettingSheetDlg::PlaceNextToMainWindow()
{
    if (!m_pCapturePage->IsStandalone() || !GetSafeHwnd())
        return;
    int W = ::GetSystemMetrics(SM_CXSCREEN), H = ::GetSystemMetrics(SM_CYSCREEN);
    CRect owner(0, 0, 0, 0), sheet;
    if (m_pParent && m_pParent->GetSafeHwnd())
        m_pParent->GetWindowRect(&owner);
    GetWindowRect(&sheet);
    int w = sheet.Width(), h = sheet.Height();
    // The sheet goes 10 pixels right of the anchor, or left of it when that overruns the screen.
    // On a screen 1920 wide with a sheet of 500, an anchor from 100 to 900 gives x = 910; one from
    // 800 to 1600 gives 1610, which would end at 2110, so x becomes 800 - 500 - 10 = 290. If the
    // left side has no room either, the sheet is set flush with the right screen edge.
    int x = m_rcAnchor.right + 10;
    int y = (owner.top + owner.bottom) / 2 - h / 2;
    // An anchor that ends more than 10 pixels left of the primary screen sends the sheet to the
    // corner 0, 0.
    if (x < 0)
        x = y = 0;
    if (x + w > W)
    {
        x = m_rcAnchor.left - w - 10;
        if (x < 0)
            x = W - w;
    }
    if (y + h > H)
        y = H - h;
    SetWindowPos(NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSettingSheetDlg::OnOK()
{
    // The chain stops at the first page that refuses: the sheet stays open and later pages are not
    // asked, but OnApply of the pages before it has already run.
    if (!m_pCapturePage->OnApply() || !m_pEnhancePage->OnApply() || !m_pDocumentPage->OnApply() ||
        !m_pTimeInfoPage->OnApply())
        return;
    // An accepted sheet forgets an earlier disabled state; the next OnInitDialog disables the
    // enhance page again if no camera is selected.
    m_nPageState = PAGE_STATE_ALL_ENABLED;
    CQBasePropertySheet::OnOK();
}

void CSettingSheetDlg::OnCancel()
{
    m_pEnhancePage->RestoreOnCancel();
    // Durations changed with the buttons but not stored are dropped.
    m_pDocumentPage->LoadDurations(FALSE);
    CQBasePropertySheet::OnCancel();
}

void CSettingSheetDlg::OnPageEvent(LPARAM lParam, int event)
{
    // Device events change the enhance page only for the open sheet: __EnableEnhance leaves
    // m_nPageState alone, so the next opening does not inherit them.
    if (event == PAGE_EVENT_OTHER_DEVICE)
        __EnableEnhance(FALSE);
    else if (event == PAGE_EVENT_SAME_DEVICE)
        __EnableEnhance(TRUE);
    else
        CQBasePropertySheet::OnPageEvent(lParam, event);
}

void CSettingSheetDlg::__EnableEnhance(BOOL on)
{
    if (m_pEnhancePage->GetSafeHwnd())
        m_pEnhancePage->EnableWindow(on);
    if (IsShown(m_pTabButtons[1]))
        m_pTabButtons[1]->EnableWindow(on);
}

void CSettingSheetDlg::EnableEnhancePage(BOOL on)
{
    __EnableEnhance(on);
    // Stored whether or not a window exists, so this choice, unlike one from a page event, is
    // applied again by OnInitDialog.
    m_nPageState = on ? PAGE_STATE_ALL_ENABLED : PAGE_STATE_ENHANCE_DISABLED;
}

void CSettingSheetDlg::__EnablePages(BOOL on)
{
    // The Cancel button is not in any of these groups, so a sheet with everything disabled can
    // still be closed.
    CSkinPropertyPage* pages[] = {m_pCapturePage, m_pEnhancePage, m_pDocumentPage, m_pTimeInfoPage};
    for (CSkinPropertyPage* p : pages)
        if (p->GetSafeHwnd())
            p->EnableWindow(on);
    // The OK button stands for the whole sheet here. When it is shown the change takes effect at
    // once and the stored state stays as it was; otherwise the state is kept for OnInitDialog.
    if (IsShown(m_pOKButton))
        m_pOKButton->EnableWindow(on);
    else
        m_nPageState = on ? PAGE_STATE_ALL_ENABLED : PAGE_STATE_ALL_DISABLED;
    for (CQButton* b : m_pTabButtons)
        if (IsShown(b))
            b->EnableWindow(on);
}

void CSettingSheetDlg::EnableAllPages() { __EnablePages(TRUE); }
void CSettingSheetDlg::DisableAllPages() { __EnablePages(FALSE); }

/*
 * Collects the settings of an unattended recording and hands them on when the user confirms. The
 * record type is the shared index: 0 timer, 1 time lapse, 2 motion detection select the radio
 * button, the chosen time and its text control. LoadSettings brings stored preferences into
 * members and controls, OnConfirm validates the start delay and writes them back, and
 * SetPreviewImage feeds live frames to the region control. The chosen times are not stored; they
 * begin one hour ahead each time the controls are filled.
 */
#include "Program/Dialogs/MonitoringDlg.h"

#include "Outside/Quillon/Quillon.h"
#include "Program/Common/BitmapAux.h"
#include "Program/Common/ImageRegion.h"
#include "Program/Common/Preference.h"
#include "Program/Common/TextMeasure.h"
#include "Program/Core/FxRecWrapper.h"
#include "Program/Definition/DefFunction.h"
#include "Program/Definition/SkinTextColors.h"
#include "Program/Dialogs/DateTimeDlg.h"

namespace {

const wchar_t kTimeFormat[] = L"%y/%m/%d %H:%M:%S";
// Ordered by record type, like m_tChosen and the edit buttons 906 to 908; reordering one means
// reordering all.
const UINT kTimeTextIds[3] = {917, 916, 933};

// The reference points to a static string and stays valid. An id missing from s_ids yields the
// shared empty string, so a new text needs an entry there, a larger s_texts and a higher loop
// bound.
const CString& Text(UINT id)
{
    // Loaded once per process; every text asked for here stays.
    static CString s_texts[4];
    static const UINT s_ids[4] = {134, 909, 604, 151};
    for (int i = 0; i < 4; ++i)
        if (s_ids[i] == id)
        {
            if (s_texts[i].IsEmpty())
                s_texts[i].LoadString(id);
            return s_texts[i];
        }
    static CString s_empty;
    return s_empty;
}

TEXT_COLOR ButtonColors()
{
    // Entries 3 and 7 are a fixed grey; the other six come from the skin's button colours.
    TEXT_COLOR c = {{*GetBtnTextColor0(), *GetBtnTextColor1(), *GetBtnTextColor2(), CSkinTextColors::kGray,
                     *GetBtnTextColor4(), *GetBtnTextColor5(), *GetBtnTextColor6(), CSkinTextColors::kGray}};
    return c;
}

} // namespace

CMonitoringDlg::CMonitoringDlg(CWnd* parent, CTessary* parentLayout, CFxRecWrapper* wrapper)
    : CSkinDialog(parent, kTemplateId, parentLayout, L"skin_MonitoringDlg.xml"), m_nRecordType(0),
      m_tChosen{0, 0, 0}, m_nInterval(3), m_pTimerRadio(NULL), m_pTimerTime(NULL), m_pLapseRadio(NULL),
      m_pLapseTime(NULL), m_pInterval(NULL), m_pMotionRadio(NULL), m_pMotionTime(NULL), m_hPreview(NULL),
      m_pWrapper(wrapper)
{
    // No controls exist yet, so only the interval and record type are read here; OnInitDialog
    // calls again with TRUE.
    LoadSettings(FALSE);
}

CMonitoringDlg::~CMonitoringDlg()
{
    if (m_hPreview)
        DeleteObject(m_hPreview);
}

BEGIN_MESSAGE_MAP(CMonitoringDlg, CSkinDialog)
    ON_WM_NCHITTEST()
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_COMMAND(918, OnConfirm)
    ON_COMMAND(919, OnCancelBtn)
    ON_COMMAND(920, OnCancelBtn)
    ON_COMMAND_RANGE(906, 908, OnEditStartTime)
END_MESSAGE_MAP()

BOOL CMonitoringDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    ModifyStyle(WS_CAPTION, 0);
    CenterOnParent(m_pParentWnd);
    if (CQButton* close = (CQButton*)GetDlgItem(kCloseId))
        close->SetTooltip(Text(134));

    CTessary* layout = m_skinLayout.m_pLayout;
    if (CQStatic* type = (CQStatic*)GetDlgItem(910))
    {
        type->SetTextColor(*GetStaticTextColorCustomize1());
        CRect rc;
        if (layout && layout->GetRectTag(L"IDR_MONITORING_TYPE", rc) >= 0)
        {
            CString text;
            type->GetWindowText(text);
            SIZE size = {0, 0};
            HDC dc = ::GetDC(type->GetSafeHwnd());
            MeasureTextWithHFont(&size, text, type->GetCtrlFont(), rc.Width(), rc.Height(), dc);
            ::ReleaseDC(type->GetSafeHwnd(), dc);
            // The control is narrowed to the measured text, keeping its left edge, and the
            // background is then loaded and applied for that size.
            rc.right = rc.left + size.cx;
            HBITMAP bg = NULL;
            layout->LoadImageTag(L"IDP_SETTING_STATIC_BG", bg);
            type->ChangeResolution(rc, bg, rc.Width(), rc.Height());
            if (bg)
                DeleteObject(bg);
        }
    }
    for (UINT id : {911u, 912u, 914u, 952u, 953u, 954u, 935u, 951u, 921u, 956u})
        if (CQStatic* s = (CQStatic*)GetDlgItem(id))
        {
            s->SetTextColor(*GetStaticTextColor());
            // Controls 953 and 954 repeat the text of string 952, so they need no strings of their
            // own.
            if (id == 953 || id == 954)
            {
                CString t;
                t.LoadString(952);
                s->SetWindowTextW(t);
            }
        }

    CRect region(10, 10, 90, 70);
    if (layout)
        layout->GetRectTag(L"IDR_PREVIEW_REGION", region);
    // The layout decides only the position. The size is forced to kWidth x kHeight because
    // RegionToFractions and SetPreviewImage rely on it.
    region.right = region.left + CPreviewRegion::kWidth;
    region.bottom = region.top + CPreviewRegion::kHeight;
    m_previewRegion.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, region, this, 950);

    // Cached for later use; a control the skin lacks gives null, which is why the users of these
    // pointers test them first.
    m_pTimerTime = (CQStatic*)GetDlgItem(917);
    m_pLapseTime = (CQStatic*)GetDlgItem(916);
    m_pMotionTime = (CQStatic*)GetDlgItem(933);
    m_pInterval = (CQSpinTimeEdit*)GetDlgItem(915);
    m_pTimerRadio = (CQRadioButton*)GetDlgItem(930);
    m_pLapseRadio = (CQRadioButton*)GetDlgItem(931);
    m_pMotionRadio = (CQRadioButton*)GetDlgItem(932);
    if (m_pInterval)
    {
        m_pInterval->SetMinValue(0, 0, 1, 0);
        m_pInterval->SetCurSelColume(1);
    }
    for (UINT id : {906u, 907u, 908u})
        if (CQButton* b = (CQButton*)GetDlgItem(id))
            b->SetTooltip(Text(909));
    const struct
    {
        UINT id, text;
    } buttons[] = {{918, 604}, {919, 151}};
    for (const auto& b : buttons)
        if (CQButton* button = (CQButton*)GetDlgItem(b.id))
        {
            button->SetTextColor(ButtonColors());
            button->SetWindowTextW(Text(b.text));
            button->SetTooltip(Text(b.text));
        }

    // Must follow the lookups and the creation of the preview region, since it fills those
    // controls.
    LoadSettings(TRUE);

    // Built once from the first dialog's layout and reused by later ones. SetWindowRgn takes
    // ownership of the handle it gets, so each window receives a copy and the cached region stays
    // intact.
    static CLayoutRegion* s_region = new CLayoutRegion(layout, L"IDP_BACKGROUND_MONITORING");
    ::SetWindowRgn(m_hWnd, NULL, FALSE);
    if (HRGN copy = s_region->Copy())
        ::SetWindowRgn(m_hWnd, copy, TRUE);
    return TRUE;
}

void CMonitoringDlg::LoadSettings(BOOL fillControls)
{
    DWORD interval = 3, type = 0;
    GetPrefDword(&interval, L"TimeLapsedIntervalTime", 3);
    GetPrefDword(&type, L"TimerRecordType", 0);
    // With fillControls FALSE the work ends after these two members; the detection area, chosen
    // times and radio buttons are left alone.
    m_nInterval = interval;
    m_nRecordType = (int)type;
    if (!fillControls)
        return;
    RECT region = {10, 10, 50, 40};
    GetDetectionRect(&region);
    m_previewRegion.m_rcRegion = region;
    if (m_previewRegion.GetSafeHwnd())
        m_previewRegion.Invalidate(TRUE);
    if (m_pInterval)
    {
        double seconds = m_nInterval;
        m_pInterval->SetCnsTime(SecondsToHundredNs(&seconds));
    }
    // One hour ahead gives each type a start delay above zero, so an untouched dialog can be
    // confirmed.
    const __time64_t later = _time64(NULL) + 3600;
    for (int k = 0; k < 3; ++k)
    {
        m_tChosen[k] = later;
        __ShowChosenTime(k);
    }
    CQRadioButton* radios[3] = {m_pTimerRadio, m_pLapseRadio, m_pMotionRadio};
    // A stored type outside 0 to 2 checks no button; OnConfirm then falls back to the timer
    // recording.
    for (int k = 0; k < 3; ++k)
        if (radios[k])
            radios[k]->SetCheck(m_nRecordType == k ? 1 : 0);
}

void CMonitoringDlg::__ShowChosenTime(int k)
{
    if (CWnd* text = GetDlgItem(kTimeTextIds[k]))
    {
        CString s;
        FormatTime(m_tChosen[k], s, kTimeFormat);
        text->SetWindowTextW(s);
    }
}

LRESULT CMonitoringDlg::OnNcHitTest(CPoint pt)
{
    CRect rc;
    GetWindowRect(&rc);
    // The window has lost WS_CAPTION, so its top 28 pixels are reported as caption to let the user
    // drag it.
    if (pt.x > rc.left && pt.x < rc.right && pt.y > rc.top && pt.y < rc.top + 28)
        return HTCAPTION;
    return HTCLIENT;
}

void CMonitoringDlg::OnPaint()
{
    CPaintDC dc(this);
    PaintBackground(&dc);
    static CString s_caption;
    if (s_caption.IsEmpty())
        s_caption.LoadString(905);
    static CRect s_rcCaption;
    // Retried on each paint while the rectangle is empty, then kept for the life of the process.
    if (s_rcCaption.IsRectEmpty() && m_skinLayout.m_pLayout)
        m_skinLayout.m_pLayout->GetRectTag(L"IDR_MONITORING_RECORDING_CAPTION", s_rcCaption);
    HDC hdc = dc.GetSafeHdc();
    ::SetTextColor(hdc, 0xFFFFFF);
    ::SetBkMode(hdc, TRANSPARENT);
    HGDIOBJ old = NULL;
    if (CFont* font = GetNormalFont())
        old = ::SelectObject(hdc, font->GetSafeHandle());
    RECT rc = s_rcCaption;
    ::DrawTextW(hdc, s_caption, -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // The previous font goes back before dc is destroyed; old is null when no font was selected.
    if (old)
        ::SelectObject(hdc, old);
}

void CMonitoringDlg::OnDestroy()
{
    if (m_previewRegion.GetSafeHwnd())
        m_previewRegion.DestroyWindow();
    CSkinDialog::OnDestroy();
}

// Divides by the 80 x 60 preview size: 0.0125 is 1/80 and 0.016666668 is 1/60. A region of 10, 10,
// 50, 40 becomes about 0.125, 0.167, 0.625, 0.667, independent of the camera's resolution.
void CMonitoringDlg::RegionToFractions(const RECT& r, float out[4])
{
    out[0] = r.left * 0.0125f;
    out[1] = r.top * 0.016666668f;
    out[2] = r.right * 0.0125f;
    out[3] = r.bottom * 0.016666668f;
}

void CMonitoringDlg::OnConfirm()
{
    if (m_pLapseRadio && m_pLapseRadio->GetCheck())
        m_nRecordType = E_TIME_LAPSE;
    else if (m_pMotionRadio && m_pMotionRadio->GetCheck())
        m_nRecordType = E_MOTION_DETECTION;
    else
        m_nRecordType = E_TIMER_RECORD;
    // GetStartDelay reads m_nRecordType, so the type has to be set above first. A time that has
    // passed shows the message and keeps the dialog open, with no preference written.
    if (GetStartDelay() == 0)
    {
        __ShowMessage(kMessageTimePassed);
        return;
    }
    if (m_nRecordType == E_TIME_LAPSE)
    {
        LONGLONG t = m_pInterval ? m_pInterval->GetCnsTime() : 0;
        m_nInterval = (UINT)HundredNsToSeconds(&t);
        SetPrefDword(m_nInterval, L"TimeLapsedIntervalTime");
    }
    else if (m_nRecordType == E_MOTION_DETECTION)
    {
        float fractions[4];
        RegionToFractions(m_previewRegion.m_rcRegion, fractions);
        if (m_pWrapper)
            m_pWrapper->SetMotionDetection(fractions, 50, 1000);
        // The preference keeps preview pixels, which LoadSettings reads back, while the engine was
        // given fractions.
        SetDetectionRect(&m_previewRegion.m_rcRegion);
    }
    SetPrefDword((DWORD)m_nRecordType, L"TimerRecordType");
    EndDialog(kResultStart);
}

void CMonitoringDlg::OnCancelBtn()
{
    EndDialog(kResultCancel);
}

void CMonitoringDlg::OnEditStartTime(UINT id)
{
    const int k = (int)id - 906;
    if (k < 0 || k > 2)
        return;
    __time64_t picked = 0;
    if (!__PickTime(&picked))
        return;
    // GetTime may deliver -1 for an impossible time; GetStartDelay then returns 0 and OnConfirm
    // refuses it.
    m_tChosen[k] = picked;
    __ShowChosenTime(k);
}

BOOL CMonitoringDlg::__PickTime(__time64_t* out)
{
    CDateTimeDlg dlg(901, this);
    if (dlg.DoModal() != IDOK)
        return FALSE;
    dlg.GetTime(out);
    return TRUE;
}

void CMonitoringDlg::__ShowMessage(UINT textId)
{
    CString text;
    text.LoadString(textId);
    ::MessageBoxW(m_hWnd, text, GetAppTitle(), MB_OK);
}

LONGLONG CMonitoringDlg::GetStartDelay() const
{
    // An unknown type counts as the timer recording, which keeps the index inside m_tChosen.
    const int k = (m_nRecordType >= 0 && m_nRecordType <= 2) ? m_nRecordType : 0;
    const __time64_t now = _time64(NULL);
    if (m_tChosen[k] <= now)
        return 0;
    const LONGLONG d = m_tChosen[k] - now;
    // 90 seconds ahead gives 90000 ms. From 2592000 seconds, 30 days, the result is capped, so 40
    // days ahead also gives 2592000000, a value that exceeds a signed 32-bit integer but fits an
    // unsigned one.
    return d >= 2592000 ? kMaxDelayMs : d * 1000;
}

void CMonitoringDlg::SetPreviewImage(HBITMAP frame, const SIZE* size)
{
    if (!m_hWnd || !IsWindowVisible() || !frame || !size)
        return;
    // This object owns m_hPreview and frees the old picture before making the next one.
    if (m_hPreview)
        DeleteObject(m_hPreview);
    m_hPreview = NULL;
    // Turns the bottom-up frame by 180 degrees into a separate bitmap, leaving the caller's frame
    // untouched.
    HBITMAP upright = RotateBitmap(frame, 180);
    if (upright && (size->cx != CPreviewRegion::kWidth || size->cy != CPreviewRegion::kHeight))
    {
        RECT all = {0, 0, size->cx, size->cy};
        HBITMAP scaled = ScaleBitmap(upright, &all, CPreviewRegion::kWidth, CPreviewRegion::kHeight, FALSE, 0);
        // The full-size copy is no longer needed once scaled; a frame already at preview size
        // skips this step.
        DeleteObject(upright);
        upright = scaled;
    }
    m_hPreview = upright;
    if (m_previewRegion.GetSafeHwnd())
    {
        // Also called when rotating or scaling failed: the control then gets null in place of the
        // handle deleted above.
        m_previewRegion.SetBkImage(m_hPreview);
        m_previewRegion.Invalidate(TRUE);
    }
}

/*
 * Keeps two durations, one for shared presentation pages and one for shared pictures.
 * LoadDurations reads them from the preferences into the members, so the getters can answer before
 * the page has a window. The arrow buttons go through __Step and change edit and member at once,
 * while the preferences are written only by OnApply through __StoreEdit. OnInitDialog has to look
 * up the edits before LoadDurations can fill them.
 */
#include "Program/Setting/Pages/SettingPageDocument.h"

#include "Program/Common/Preference.h"
#include "Program/Common/TextMeasure.h"
#include "Program/Definition/SkinTextColors.h"
#include "Program/Resource.h"
#include "Program/Setting/Pages/SettingPageSupport.h"

CSettingPageDocument::CSettingPageDocument(IPageEventSink* sheet, CTessary* rootLayout)
    : CSkinPropertyPage(851, rootLayout, L"skin_SettingPageDocument.xml", sheet), m_pPPTEdit(NULL),
      m_pImageEdit(NULL), m_nPPTDuration(1), m_nImageDuration(1)
{
    // No edits exist yet, so only the members are loaded here; OnInitDialog loads again with TRUE.
    LoadDurations(FALSE);
}

// The four button commands lead to inline handlers in the header, which differ only in the edit,
// member and direction they pass to __Step.
BEGIN_MESSAGE_MAP(CSettingPageDocument, CSkinPropertyPage)
    ON_WM_DESTROY()
    ON_COMMAND(IDC_SETTING_PPT_DOWN, OnPPTDurationDown)
    ON_COMMAND(IDC_SETTING_PPT_UP, OnPPTDurationUp)
    ON_COMMAND(IDC_SETTING_IMAGE_DOWN, OnImageDurationDown)
    ON_COMMAND(IDC_SETTING_IMAGE_UP, OnImageDurationUp)
END_MESSAGE_MAP()

void CSettingPageDocument::LoadDurations(BOOL fillEdits)
{
    DWORD value = 1;
    GetPrefDword(&value, L"FileSharingImageDuration", 1);
    m_nImageDuration = (int)value;
    // Set back to the default so that the second read does not start from the picture duration.
    value = 1;
    GetPrefDword(&value, L"FileSharingPPT_Duration", 1);
    m_nPPTDuration = (int)value;
    if (fillEdits)
    {
        SetEditNumber(m_pPPTEdit, m_nPPTDuration);
        SetEditNumber(m_pImageEdit, m_nImageDuration);
    }
}

// Called from OnInitDialog only for a row that is shown; a control the look-up did not find
// arrives as NULL and is skipped.
void CSettingPageDocument::__SetupEdit(CQEdit* edit)
{
    if (!edit)
        return;
    edit->SetTextColor(0xFFFFFF);
    // Two characters are enough for the maximum of 60.
    edit->SendMessage(EM_LIMITTEXT, 2, 0);
    edit->EnableOnlyNumericalChar(TRUE, kMaxDuration, kMinDuration);
    LayoutSettingEdit(edit);
}

// Gives the layout entry layoutName the rectangle that the control placeOf has now. The rectangle
// comes from the window itself, so it can be read while that control is hidden.
void CSettingPageDocument::__MoveControl(LPCWSTR layoutName, UINT placeOf)
{
    CWnd* place = GetDlgItem(placeOf);
    if (!place || !m_skinLayout.m_pLayout)
        return;
    CRect rc;
    place->GetWindowRect(&rc);
    // GetWindowRect answers in screen coordinates; the layout gets them relative to the page.
    ScreenToClient(&rc);
    m_skinLayout.m_pLayout->UpdateCtrlPos(layoutName, &rc);
}

BOOL CSettingPageDocument::OnInitDialog()
{
    CSkinPropertyPage::OnInitDialog();
    CTessary* layout = m_skinLayout.m_pLayout;

    CQStatic* heading = SettingItem<CQStatic>(this, IDS_SETTING_STATIC_DURATION);
    if (heading)
    {
        heading->SetTextColor(*GetStaticTextColorCustomize1());
        CString text;
        heading->GetWindowText(text);
        SIZE size = {0, 0};
        CFont* font = heading->GetFont();
        if (font)
            MeasureTextWithFont(&size, text, font, 1000, 100, NULL);
        CRect rc;
        if (font && layout && layout->GetRectTag(L"IDR_SETING_TEXT_DURATION", rc) >= 0)
        {
            // The heading keeps the left edge of its layout tag and becomes as wide as its
            // measured text: left 20 and a text width of 130 give right 150.
            rc.right = rc.left + size.cx;
            layout->UpdateCtrlPos(L"IDS_SETTING_STATIC_DURATION", &rc);
        }
    }

    BOOL supportPPT = TRUE;
    GetPrefFlag(&supportPPT, L"IsSupportPPT", TRUE);
    m_pPPTEdit = SettingItem<CQEdit>(this, IDC_SETTING_EDIT_DURATION_OF_PPT);
    m_pImageEdit = SettingItem<CQEdit>(this, IDC_SETTING_EDIT_DURATION_OF_IMAGE);
    // The whole presentation row, which is hidden together when presentations are not supported.
    const UINT pptControls[] = {IDS_SETTING_DURATION_OF_PPT, IDC_SETTING_EDIT_DURATION_OF_PPT, IDS_SETTING_UINT_SEC1,
                                IDC_SETTING_PPT_DOWN, IDC_SETTING_PPT_UP};
    if (supportPPT == 1)
    {
        if (CWnd* s = GetDlgItem(IDS_SETTING_DURATION_OF_PPT))
            s->SetWindowText(FormatResText(854, (int)kMinDuration, (int)kMaxDuration));
        __SetupEdit(m_pPPTEdit);
    }
    else
    {
        for (UINT id : pptControls)
            if (CWnd* w = GetDlgItem(id))
                w->ShowWindow(SW_HIDE);
    }
    if (CWnd* s = GetDlgItem(IDS_SETTING_DURATION_OF_IMAGE))
        s->SetWindowText(FormatResText(857, (int)kMinDuration, (int)kMaxDuration));
    __SetupEdit(m_pImageEdit);
    for (UINT id : {IDS_SETTING_UINT_SEC1, IDS_SETTING_UINT_SEC2})
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(SW_HIDE);
    SetSettingStaticColor(this, IDS_SETTING_DURATION_OF_PPT, *GetStaticTextColor());
    SetSettingStaticColor(this, IDS_SETTING_DURATION_OF_IMAGE, *GetStaticTextColor());

    if (supportPPT != 1)
    {
        // The picture row takes the place of the hidden presentation row, its buttons too.
        __MoveControl(L"IDS_SETTING_DURATION_OF_IMAGE", IDS_SETTING_DURATION_OF_PPT);
        __MoveControl(L"IDC_SETTING_EDIT_DURATION_OF_IMAGE", IDC_SETTING_EDIT_DURATION_OF_PPT);
        __MoveControl(L"IDS_SETTING_UINT_SEC2", IDS_SETTING_UINT_SEC1);
        __MoveControl(L"IDC_SETTING_IMAGE_DOWN", IDC_SETTING_PPT_DOWN);
        __MoveControl(L"IDC_SETTING_IMAGE_UP", IDC_SETTING_PPT_UP);
    }
    // Comes after the position changes above, so that MoveCtrl works with the updated layout.
    if (layout)
    {
        CRect view;
        layout->GetViewRect(view);
        MoveCtrl(&view);
    }
    if (m_pImageEdit)
        LayoutSettingEdit(m_pImageEdit);
    LoadDurations(TRUE);
    return TRUE;
}

// The page object outlives its window. With the pointers cleared, a later __Step or __StoreEdit
// returns without touching destroyed controls.
void CSettingPageDocument::OnDestroy()
{
    m_pPPTEdit = NULL;
    m_pImageEdit = NULL;
    CSkinDialog::OnDestroy();
}

// Steps from the number in the edit, not from the member, so a typed value counts. An empty edit
// reads as 0 and becomes 1 in either direction; 60 stays 60 on the way up and 1 stays 1 on the way
// down.
void CSettingPageDocument::__Step(CQEdit* edit, int& duration, int delta)
{
    if (!edit || !edit->GetSafeHwnd())
        return;
    int n = GetEditNumber(edit);
    if (delta < 0)
        n = n > kMinDuration ? n - 1 : kMinDuration;
    else
        n = n < kMaxDuration ? n + 1 : kMaxDuration;
    duration = n;
    SetEditNumber(edit, n);
}

// Clamps the typed number to 1 to 60 before storing it: 0 is stored as 1 and 75 as 60. With no
// window or an empty edit it returns FALSE and leaves member and preference as they were.
BOOL CSettingPageDocument::__StoreEdit(CQEdit* edit, int& duration, LPCWSTR valueName)
{
    if (!edit || !edit->GetSafeHwnd() || edit->GetWindowTextLength() == 0)
        return FALSE;
    int n = GetEditNumber(edit);
    if (n < kMinDuration)
        n = kMinDuration;
    if (n > kMaxDuration)
        n = kMaxDuration;
    duration = n;
    SetPrefDword((DWORD)n, valueName);
    return TRUE;
}

// An edit that could not be stored does not stop the sheet, since the results are ignored. A
// hidden presentation edit was still filled by LoadDurations, so its value is written back too.
BOOL CSettingPageDocument::OnApply()
{
    __StoreEdit(m_pPPTEdit, m_nPPTDuration, L"FileSharingPPT_Duration");
    __StoreEdit(m_pImageEdit, m_nImageDuration, L"FileSharingImageDuration");
    return TRUE;
}

/*
 * Lets the user choose format, font, size, colour and corner of the time stamp, with a preview of
 * the choice. Each choice is stored as an index into a table or list, and Load turns the indexes
 * back into pictures, font name, size and colour in the members. The constructor loads the members
 * alone; OnInitDialog finds the controls, fills the format list and then loads again to fill the
 * rest. The change handlers touch only the preview, while OnApply updates members and preferences
 * together.
 */
#include "Program/Setting/Pages/SettingPageTimeInfo.h"

#include "Outside/Quillon/Quillon.h"
#include "Program/Common/BitmapAux.h"
#include "Program/Common/OSVersion.h"
#include "Program/Common/Preference.h"
#include "Program/Common/TextMeasure.h"
#include "Program/Definition/DefFunction.h"
#include "Program/Definition/SkinTextColors.h"
#include "Program/Resource.h"
#include "Program/Setting/Pages/SettingPageSupport.h"

namespace {

// Date picture and time picture of each format; an empty one leaves that part out. The row number
// is what the preference stores, so a new order would change the meaning of stored settings. The
// quotes make the separators literal text.
const WCHAR* const kFormatTable[CSettingPageTimeInfo::kFormatCount][2] = {
    {L"yyyy'/'MM'/'dd", L""},           {L"yyyy'/'MM'/'dd", L"hh':'mm"}, {L"yyyy'/'MM'/'dd", L"hh':'mm':'ss"},
    {L"MM'/'dd'/'yyyy", L""},           {L"MM'/'dd'/'yyyy", L"hh':'mm"}, {L"MM'/'dd'/'yyyy", L"hh':'mm':'ss"},
    {L"dd'/'MM'/'yyyy", L""},           {L"dd'/'MM'/'yyyy", L"hh':'mm"}, {L"dd'/'MM'/'yyyy", L"hh':'mm':'ss"},
    {L"", L"hh':'mm"},                  {L"", L"hh':'mm':'ss"},
};

// Corner images by placement: 0 left-top, 1 right-top, 2 left-bottom, 3 right-bottom.
const int kCornerOfPlacement[CSettingPageTimeInfo::kCornerCount] = {0, 1, 3, 2};
// This order differs from that of the placements, and kCornerOfPlacement translates: placement 2
// gives index 3, the left-bottom image.
const WCHAR* const kCornerTags[CSettingPageTimeInfo::kCornerCount] = {
    L"IDP_PLACEMENT_LEFT_TOP", L"IDP_PLACEMENT_RIGHT_TOP", L"IDP_PLACEMENT_RIGHT_BOTTOM", L"IDP_PLACEMENT_LEFT_BOTTOM"};

// The one preview font of the process.
CFont* g_pPreviewFont = NULL;

} // namespace

// COLORREF values have red in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue. The stored
// colour is the index.
const COLORREF CSettingPageTimeInfo::kColors[kColorCount] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
const UINT CSettingPageTimeInfo::kSizes[kSizeCount] = {12, 14, 16};

CSettingPageTimeInfo::CSettingPageTimeInfo(IPageEventSink* sheet, CTessary* rootLayout)
    : CSkinPropertyPage(870, rootLayout, L"skin_SettingPageTimeInfo.xml", sheet), m_pFormatList(NULL),
      m_pFontList(NULL), m_pSizeList(NULL), m_pColorList(NULL), m_pCornerList(NULL), m_pPreview(NULL),
      m_pCornerPicture(NULL), m_crColor(0), m_nFontSize(12), m_nPlacement(0)
{
    for (int i = 0; i < kCornerCount; ++i)
        m_hCorner[i] = NULL;
    for (int i = 0; i < kFormatCount; ++i)
    {
        // The page owns these entries and deletes them in the destructor.
        CTimeFormatEntry* e = new CTimeFormatEntry;
        e->strDatePicture = kFormatTable[i][0];
        e->strTimePicture = kFormatTable[i][1];
        m_formats.push_back(e);
    }
    for (int i = 0; i < kColorCount; ++i)
        m_hSwatch[i] = CreateSolidBitmap(kColors[i], 79, 33, TRUE, 0xFFFFFF);
    // Needs m_formats filled, since it reads the chosen entry from it.
    Load(FALSE);
}

CSettingPageTimeInfo::~CSettingPageTimeInfo()
{
    for (HBITMAP b : m_hSwatch)
        if (b)
            ::DeleteObject(b);
    for (CTimeFormatEntry* e : m_formats)
        delete e;
    __FreeCorners();
}

// Font and size share one handler, because the preview font is built from both.
BEGIN_MESSAGE_MAP(CSettingPageTimeInfo, CSkinPropertyPage)
    ON_WM_DESTROY()
    ON_CBN_SELCHANGE(IDC_SETTING_STAMP_FORMAT_COMBO, OnFormatChange)
    ON_CBN_SELCHANGE(IDC_SETTING_STAMP_FONT_COMBO, OnFontChange)
    ON_CBN_SELCHANGE(IDC_SETTING_STAMP_SIZE_COMBO, OnFontChange)
    ON_CBN_SELCHANGE(IDC_SETTING_STAMP_COLOR_COMBO, OnColorChange)
    ON_CBN_SELCHANGE(IDC_SETTING_STAMP_CORNER_COMBO, OnPlacementChange)
END_MESSAGE_MAP()

void CSettingPageTimeInfo::__FreeCorners()
{
    for (HBITMAP& b : m_hCorner)
    {
        if (b)
            ::DeleteObject(b);
        // Cleared so that a second call, from OnInitDialog or the destructor, does not delete the
        // same bitmap again.
        b = NULL;
    }
}

CString CSettingPageTimeInfo::DefaultStampFont()
{
    return LoadResText(GetOSVersionCode() == 8 ? 155 : 158);
}

// Formats the given time, or the local time when there is none. A part whose picture is empty or
// whose formatting fails stays empty, and the " - " appears only between two parts that both have
// text.
CString CSettingPageTimeInfo::FormatPreview(const CTimeFormatEntry& entry, const SYSTEMTIME* when)
{
    SYSTEMTIME now;
    if (when)
        now = *when;
    else
        ::GetLocalTime(&now);
    CString date, time;
    WCHAR buf[260];
    if (!entry.strDatePicture.IsEmpty() &&
        ::GetDateFormatW(LOCALE_SYSTEM_DEFAULT, 0, &now, entry.strDatePicture, buf, 260) > 0)
        date = buf;
    if (!entry.strTimePicture.IsEmpty() &&
        ::GetTimeFormatW(LOCALE_SYSTEM_DEFAULT, 0, &now, entry.strTimePicture, buf, 260) > 0)
        time = buf;
    CString out = date;
    if (!date.IsEmpty() && !time.IsEmpty())
        out += L" - ";
    out += time;
    return out;
}

// Reads a stored table index. With a count of 5 the values 0 to 4 pass and 5 becomes def; def
// itself is not checked and must lie inside the table.
int CSettingPageTimeInfo::__Index(LPCWSTR valueName, DWORD def, int count)
{
    DWORD v = def;
    GetPrefDword(&v, valueName, def);
    // A stored index outside the table counts as the default.
    if ((int)v < 0 || (int)v >= count)
        v = def;
    return (int)v;
}

void CSettingPageTimeInfo::Load(BOOL fillControls)
{
    int format = __Index(L"TimeStampFormat", 0, kFormatCount);
    m_strDatePicture = m_formats[format]->strDatePicture;
    m_strTimePicture = m_formats[format]->strTimePicture;

    const std::vector<CString>& fonts = GetInstalledFontNames();
    // 0xFFFFFFFF stands for no stored font.
    DWORD storedFont = 0xFFFFFFFF;
    GetPrefDword(&storedFont, L"TimeStampFont", 0xFFFFFFFF);
    int fontIndex = 0;
    // The stored index can also be too large when fewer fonts are installed than before; the
    // default font is then used.
    if (storedFont == 0xFFFFFFFF || storedFont >= fonts.size())
    {
        m_strFontName = DefaultStampFont();
        // If the default font is not among the installed ones, the index stays 0 while the member
        // keeps the default name.
        for (size_t i = 0; i < fonts.size(); ++i)
            if (fonts[i] == m_strFontName)
                fontIndex = (int)i;
    }
    else
    {
        fontIndex = (int)storedFont;
        m_strFontName = fonts[fontIndex];
    }
    int size = __Index(L"TimeStampFontSize", 0, kSizeCount);
    int color = __Index(L"TimeStampFontColor", 0, kColorCount);
    m_nFontSize = kSizes[size];
    m_crColor = kColors[color];
    m_nPlacement = (UINT)__Index(L"TimeStampPlacement", 0, kCornerCount);

    // The constructor stops here, with the members set and no controls to fill.
    if (!fillControls)
        return;
    if (m_pFormatList)
        m_pFormatList->SetCurSel(format);
    if (m_pPreview)
        m_pPreview->SetWindowText(FormatPreview(*m_formats[format]));
    if (m_pFontList)
    {
        m_pFontList->ResetContent();
        for (const CString& f : fonts)
            m_pFontList->AddString(f);
        m_pFontList->SetCurSel(fontIndex);
        // Called directly so that the preview follows the loaded font. At the first fill the size
        // list is still empty and counts as size 12; the call after the size list is filled sets
        // the real size.
        OnFontChange();
    }
    if (m_pSizeList)
    {
        m_pSizeList->ResetContent();
        for (UINT s : kSizes)
        {
            CString text;
            text.Format(L"%u", s);
            m_pSizeList->AddString(text);
        }
        m_pSizeList->SetCurSel(size);
        OnFontChange();
    }
    if (m_pColorList)
    {
        m_pColorList->ResetContent();
        for (HBITMAP swatch : m_hSwatch)
        {
            m_pColorList->AddItemImage(swatch);
            // The items carry no text, only the swatch; their order is that of kColors.
            m_pColorList->AddString(L"");
        }
        m_pColorList->SetCurSel(color);
    }
    if (m_pPreview)
    {
        m_pPreview->SetTextColor(kColors[color]);
        m_pPreview->Invalidate(TRUE);
    }
    if (m_pCornerList)
    {
        m_pCornerList->ResetContent();
        // Four consecutive strings, one for each placement, so the list position is the placement
        // number.
        for (UINT id = 881; id <= 884; ++id)
            m_pCornerList->AddString(LoadResText(id));
        m_pCornerList->SetCurSel((int)m_nPlacement);
        OnPlacementChange();
    }
}

BOOL CSettingPageTimeInfo::OnInitDialog()
{
    CSkinPropertyPage::OnInitDialog();
    SetSettingStaticColor(this, IDS_SETTING_STAMP_HEADING, *GetStaticTextColorCustomize1());
    for (UINT id : {IDS_SETTING_STAMP_FORMAT, IDS_SETTING_STAMP_FONT, IDS_SETTING_STAMP_SIZE, IDS_SETTING_STAMP_CORNER})
        SetSettingStaticColor(this, id, *GetStaticTextColor());
    m_pPreview = SettingItem<CQStatic>(this, IDS_SETTING_STAMP_PREVIEW);
    if (m_pPreview)
    {
        m_pPreview->EnableVCenter(TRUE);
        m_pPreview->EnableMaskToEnhanceTextColor(TRUE, 150, 0xFFFFFFFF);
    }
    m_pFontList = SettingItem<CQComboBox>(this, IDC_SETTING_STAMP_FONT_COMBO);
    m_pSizeList = SettingItem<CQComboBox>(this, IDC_SETTING_STAMP_SIZE_COMBO);
    m_pColorList = SettingItem<CQComboBox>(this, IDC_SETTING_STAMP_COLOR_COMBO);
    m_pCornerList = SettingItem<CQComboBox>(this, IDC_SETTING_STAMP_CORNER_COMBO);
    m_pFormatList = SettingItem<CQComboBox>(this, IDC_SETTING_STAMP_FORMAT_COMBO);
    for (CQComboBox* list : {m_pFontList, m_pSizeList, m_pColorList, m_pCornerList, m_pFormatList})
        SetupSettingCombo(list);
    // Frees the bitmaps of an earlier window before new ones are loaded over the handles.
    __FreeCorners();
    if (m_skinLayout.m_pLayout)
        for (int i = 0; i < kCornerCount; ++i)
            m_skinLayout.m_pLayout->LoadImageTag(kCornerTags[i], m_hCorner[i]);
    m_pCornerPicture = SettingItem<CQStatic>(this, IDS_SETTING_STAMP_CORNER_PICTURE);
    if (m_pFormatList)
    {
        // Has to be filled before Load(TRUE), which only selects an entry in this list. The
        // entries show the time at which the page was opened.
        m_pFormatList->ResetContent();
        for (CTimeFormatEntry* e : m_formats)
            m_pFormatList->AddString(FormatPreview(*e));
    }
    // Keeps sibling controls from painting over each other where they overlap.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::SetWindowLongW(child, GWL_STYLE, ::GetWindowLongW(child, GWL_STYLE) | WS_CLIPSIBLINGS);
    Load(TRUE);
    return TRUE;
}

// Clearing the pointers makes the handlers and OnApply return early or fall back. Formats,
// swatches and corner bitmaps belong to the page object and stay until its destructor or the next
// OnInitDialog.
void CSettingPageTimeInfo::OnDestroy()
{
    m_pFormatList = m_pFontList = m_pSizeList = m_pColorList = m_pCornerList = NULL;
    m_pPreview = m_pCornerPicture = NULL;
    CSkinDialog::OnDestroy();
}

// A missing list, no selection (-1) or a position beyond the table all give 0, so the result can
// index a table of count entries directly.
int CSettingPageTimeInfo::__Selection(CQComboBox* list, int count)
{
    int sel = list ? list->GetCurSel() : -1;
    return (sel < 0 || sel >= count) ? 0 : sel;
}

void CSettingPageTimeInfo::OnFormatChange()
{
    if (!m_pPreview)
        return;
    m_pPreview->SetWindowText(FormatPreview(*m_formats[__Selection(m_pFormatList, kFormatCount)]));
    m_pPreview->Invalidate(TRUE);
}

void CSettingPageTimeInfo::OnFontChange()
{
    const std::vector<CString>& fonts = GetInstalledFontNames();
    int fontSel = m_pFontList ? m_pFontList->GetCurSel() : -1;
    // Without a valid selection the font name in the member is used.
    CString face = (fontSel >= 0 && fontSel < (int)fonts.size()) ? fonts[fontSel] : m_strFontName;
    CFont* font = NULL;
    // On failure the preview keeps the font it has.
    if (!CreateFontByName(&font, face, (int)kSizes[__Selection(m_pSizeList, kSizeCount)], 400) || !font)
        return;
    // The font is shared by the process, so the earlier one is deleted when another takes its
    // place; the test protects the font about to be stored.
    if (g_pPreviewFont != font)
        delete g_pPreviewFont;
    g_pPreviewFont = font;
    if (m_pPreview)
    {
        m_pPreview->SetFont(g_pPreviewFont, TRUE);
        m_pPreview->Invalidate(TRUE);
    }
}

void CSettingPageTimeInfo::OnColorChange()
{
    if (!m_pPreview)
        return;
    m_pPreview->SetTextColor(kColors[__Selection(m_pColorList, kColorCount)]);
    m_pPreview->Invalidate(TRUE);
}

void CSettingPageTimeInfo::OnPlacementChange()
{
    int sel = m_pCornerList ? m_pCornerList->GetCurSel() : -1;
    // Does not fall back to 0 as the other handlers do: without a valid selection the picture
    // stays as it is.
    if (sel < 0 || sel >= kCornerCount || !m_pCornerPicture)
        return;
    HBITMAP picture = m_hCorner[kCornerOfPlacement[sel]];
    if (picture)
        m_pCornerPicture->SetBkImage(picture);
}

// Without a window or format list nothing is stored and the result is still TRUE, so a page that
// was never opened keeps its settings.
BOOL CSettingPageTimeInfo::OnApply()
{
    if (!GetSafeHwnd() || !m_pFormatList)
        return TRUE;
    int format = __Selection(m_pFormatList, kFormatCount);
    m_strDatePicture = m_formats[format]->strDatePicture;
    m_strTimePicture = m_formats[format]->strTimePicture;
    SetPrefDword((DWORD)format, L"TimeStampFormat");

    const std::vector<CString>& fonts = GetInstalledFontNames();
    int font = m_pFontList ? m_pFontList->GetCurSel() : -1;
    // The font is stored only for a real selection, unlike the other values, which fall back to
    // index 0. The index refers to the order of GetInstalledFontNames, the same list that Load
    // reads.
    if (font >= 0 && font < (int)fonts.size())
    {
        m_strFontName = fonts[font];
        SetPrefDword((DWORD)font, L"TimeStampFont");
    }
    int color = __Selection(m_pColorList, kColorCount);
    m_crColor = kColors[color];
    SetPrefDword((DWORD)color, L"TimeStampFontColor");
    int size = __Selection(m_pSizeList, kSizeCount);
    m_nFontSize = kSizes[size];
    SetPrefDword((DWORD)size, L"TimeStampFontSize");
    int corner = __Selection(m_pCornerList, kCornerCount);
    m_nPlacement = (UINT)corner;
    SetPrefDword((DWORD)corner, L"TimeStampPlacement");
    return TRUE;
}

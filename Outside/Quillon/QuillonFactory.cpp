/*
 * Builds the child windows that a skin layout describes and keeps them in place as the view
 * changes. CreateCtrl reads the control ids from a resource header, walks the layout's controls,
 * creates a window for each one it can and records it as an Item. MoveCtrl refreshes the layout
 * and lets __Refresh reposition the recorded items, using the layout index each one kept. The
 * controls share one background pixel object, replaced when the view is painted again. DestroyCtrl
 * frees windows, items and font, and runs at the start of CreateCtrl as well as in the destructor.
 */
#include "Outside/Quillon/Quillon.h"
#include "Outside/Quillon/QuillonDraw.h"

#include <stdio.h>
#include <string>
#include <wchar.h>

namespace {

enum CtrlKind
{
    kButton, kCheckBox, kRadio, kStatic, kEdit, kCombo, kSlider, kSelectSlider, kScrollBar, kSpinTime, kUnknown
};

// A non-empty type decides alone, and an unknown one is reported as kUnknown instead of being
// guessed from the name. Without a type the name is tested from top to bottom and the first match
// wins: IDS_EDIT is a static, and IDC_COMBO_EDIT is a combo box. The two prefix tests ignore case,
// the substring tests do not. The name must not be null when the type is missing.
CtrlKind KindOf(LPCWSTR type, LPCWSTR name)
{
    if (type && type[0])
    {
        // "tab" maps to a plain button here; CreateCtrl looks at the type text again to make it
        // checkable.
        static const struct { LPCWSTR text; CtrlKind kind; } kinds[] = {
            {L"button", kButton}, {L"check", kCheckBox}, {L"checkbox", kCheckBox}, {L"radio", kRadio},
            {L"static", kStatic}, {L"edit", kEdit}, {L"combo", kCombo}, {L"combobox", kCombo},
            {L"slider", kSlider}, {L"selectslider", kSelectSlider}, {L"scrollbar", kScrollBar},
            {L"spintime", kSpinTime}, {L"tab", kButton}};
        for (const auto& k : kinds)
            if (_wcsicmp(type, k.text) == 0)
                return k.kind;
        return kUnknown;
    }
    if (_wcsnicmp(name, L"IDS_", 4) == 0 || _wcsnicmp(name, L"IDC_STATIC", 10) == 0)
        return kStatic;
    if (wcsstr(name, L"COMBO"))
        return kCombo;
    if (wcsstr(name, L"EDIT"))
        return kEdit;
    if (wcsstr(name, L"SCROLL"))
        return kScrollBar;
    if (wcsstr(name, L"SLIDER"))
        return kSlider;
    return kButton;
}

// Kinds without an entry, such as kStatic, get null, and CreateCtrl then goes on without a
// picture.
LPCWSTR DefaultPicture(CtrlKind k)
{
    switch (k)
    {
    case kButton: return L"IDP_DEFAULT_BUTTON";
    case kCheckBox: return L"IDP_DEFAULT_CHECKBOX";
    case kRadio: return L"IDP_DEFAULT_RADIO";
    case kEdit: return L"IDP_DEFAULT_EDIT";
    case kCombo: return L"IDP_DEFAULT_COMBO";
    case kSlider: case kSelectSlider: return L"IDP_DEFAULT_SLIDER";
    case kScrollBar: return L"IDP_DEFAULT_SCROLL";
    case kSpinTime: return L"IDP_DEFAULT_SPIN";
    default: return nullptr;
    }
}

LPCWSTR DefaultThumb(CtrlKind k)
{
    switch (k)
    {
    case kSlider: case kSelectSlider: return L"IDP_DEFAULT_SLIDER_THUMB";
    case kScrollBar: return L"IDP_DEFAULT_SCROLL_THUMB";
    default: return nullptr;
    }
}

bool IsTrue(LPCWSTR v)
{
    return v && (wcscmp(v, L"1") == 0 || _wcsicmp(v, L"true") == 0 || _wcsicmp(v, L"yes") == 0);
}

bool IsFalse(LPCWSTR v)
{
    return v && (wcscmp(v, L"0") == 0 || _wcsicmp(v, L"false") == 0 || _wcsicmp(v, L"no") == 0);
}

// Gives the part of the skin path after the last slash or backslash, for log messages:
// "Skins\Blue\a.xml" gives "a.xml". The result points into the layout's own string, so it must not
// be kept longer than that.
LPCWSTR SkinName(CTessary* layout)
{
    LPCWSTR p = layout ? layout->GetSkinPath() : L"";
    LPCWSTR name = p;
    for (; *p; ++p)
        if (*p == L'\\' || *p == L'/')
            name = p + 1;
    return name;
}

} // namespace

// Collects the "#define NAME number" lines of a header into out, in file order and with duplicates
// kept. FALSE means the file could not be opened; a file without any usable define still gives
// TRUE and an empty list.
BOOL QuillonReadResourceHeader(LPCWSTR path, std::vector<std::pair<CString, UINT>>& out)
{
    out.clear();
    if (!path || !path[0])
        return FALSE;
    FILE* f = _wfopen(path, L"rb");
    if (!f)
        return FALSE;
    char line[512];
    while (fgets(line, sizeof(line), f))
    {
        char name[256];
        char value[64];
        // A define without a value, such as an include guard, yields only one field and is
        // skipped.
        if (sscanf(line, " #define %255s %63s", name, value) != 2)
            continue;
        char* end = nullptr;
        // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal, so 0x10 is stored as 16.
        unsigned long v = strtoul(value, &end, 0);
        // The value has to be a bare number: "(100+1)" fails at its first character and "100L" at
        // its last, and both lines are skipped.
        if (end == value || (*end && *end != '\r' && *end != '\n'))
            continue;
        out.emplace_back(CString(name), (UINT)v);
    }
    fclose(f);
    return TRUE;
}

// One created control. The Item owns wnd, and DestroyCtrl deletes both.
struct CQuillon::Item
{
    CString name;
    // Position in the layout, not in m_ctrls; the two differ as soon as one layout control has
    // been skipped.
    int index = -1;
    CtrlKind kind = kUnknown;
    CWnd* wnd = nullptr;
    // Set when the control is hidden because the current view lacks it, so that __Refresh shows
    // again only what the view had hidden.
    BOOL hiddenByView = FALSE;
};

CQuillon::CQuillon(CWnd* parent, PWSTR folder, CTessary* layout, ViewTag* root)
    : m_pParent(parent), m_strFolder(folder ? folder : L""), m_pLayout(layout), m_pRoot(root), m_hFont(NULL),
      m_pBackground()
{
}

CQuillon::~CQuillon()
{
    DestroyCtrl();
}

// Returns 0 when the name is not found, so an id of 0 counts as no id. Comparison is
// case-sensitive and the first of several equal names wins. The ids outlive DestroyCtrl and are
// replaced by the next CreateCtrl.
UINT CQuillon::GetCtrlId(LPCWSTR name) const
{
    if (!name)
        return 0;
    for (const auto& p : m_ids)
        if (p.first == name)
            return p.second;
    return 0;
}

CWnd* CQuillon::GetCtrl(LPCWSTR name) const
{
    for (Item* it : m_ctrls)
        if (name && it->name == name)
            return it->wnd;
    return nullptr;
}

// The index counts created controls only, in layout order; out of range gives null.
CWnd* CQuillon::GetCtrlAt(int index) const
{
    return index >= 0 && index < (int)m_ctrls.size() ? m_ctrls[index]->wnd : nullptr;
}

// Returns E_FAIL only when the parent window or the layout is missing. A control that cannot be
// made is logged or skipped and the loop goes on, so S_OK does not mean that every control exists.
long CQuillon::CreateCtrl(LOGFONTW* font, HBITMAP background, HINSTANCE resources, PWSTR resourceHeader)
{
    if (!m_pParent || !m_pParent->GetSafeHwnd() || !m_pLayout)
        return E_FAIL;
    DestroyCtrl();
    if (!QuillonReadResourceHeader(resourceHeader, m_ids))
        TessaryLogW(L"Quillon", L"%ls: cannot read the control ids from '%ls'; no control is created",
                    SkinName(m_pLayout), resourceHeader ? resourceHeader : L"");
    if (font)
        m_hFont = ::CreateFontIndirectW(font);
    m_pBackground = QuillonReadBackground(background);
    // The stock font is used when no font was given or it could not be created. It is not stored
    // in m_hFont, because DestroyCtrl deletes whatever is there.
    HFONT useFont = m_hFont ? m_hFont : (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
    int nView = m_pLayout->GetCurrentView();
    int count = m_pLayout->GetCtrlCount();
    for (int i = 0; i < count; ++i)
    {
        LPCWSTR name = m_pLayout->GetCtrlName(i);
        LPCWSTR type = m_pLayout->GetCtrlAttr(i, L"type");
        CtrlKind kind = KindOf(type, name);
        if (kind == kUnknown)
        {
            TessaryLogW(L"Quillon", L"%ls: control %ls has the unknown type '%ls'; not created", SkinName(m_pLayout),
                        name, type);
            continue;
        }
        UINT id = GetCtrlId(name);
        if (!id)
        {
            // An empty id list would make this message repeat for every control; an unreadable
            // header has already been logged once above.
            if (!m_ids.empty())
                TessaryLogW(L"Quillon", L"%ls: control %ls has no id in Resource.h; not created", SkinName(m_pLayout),
                            name);
            continue;
        }
        CRect rc;
        // Controls outside the current view are created too, but hidden, so that a later view
        // change only has to move and show them.
        BOOL inView = m_pLayout->GetCtrlRect(i, nView, rc);
        DWORD style = WS_TABSTOP;
        if (inView && !IsFalse(m_pLayout->GetCtrlAttr(i, L"visible")))
            style |= WS_VISIBLE;
        CString text = CQCtrl::SkinText(m_pLayout->GetCtrlAttr(i, L"text"), resources);
        LPCWSTR pictureTag = m_pLayout->GetCtrlAttr(i, L"picture");
        HBITMAP picture = NULL;
        // These defaults, one state and no slice margins, stay in force when no picture can be
        // loaded.
        TessaryPictureInfo info = {1, FALSE, {0, 0, 0, 0}, 0, 0};
        // The skin's own picture comes first; if it is missing or fails to load, the default for
        // the kind is tried.
        if (pictureTag && m_pLayout->LoadImageTag(pictureTag, picture) >= 0)
            m_pLayout->GetPictureInfo(pictureTag, &info);
        else if (LPCWSTR def = DefaultPicture(kind))
        {
            if (m_pLayout->LoadImageTag(def, picture) >= 0)
                m_pLayout->GetPictureInfo(def, &info);
        }
        HBITMAP thumb = NULL;
        TessaryPictureInfo thumbInfo = {1, FALSE, {0, 0, 0, 0}, 0, 0};
        LPCWSTR thumbTag = m_pLayout->GetCtrlAttr(i, L"thumb");
        // The default thumb is used only when the skin names none; a named thumb that fails to
        // load leaves thumb null.
        if (!thumbTag)
            thumbTag = DefaultThumb(kind);
        if (thumbTag && m_pLayout->LoadImageTag(thumbTag, thumb) >= 0)
            m_pLayout->GetPictureInfo(thumbTag, &thumbInfo);
        POINT offset = {rc.left, rc.top};
        CWnd* wnd = nullptr;
        BOOL created = FALSE;
        switch (kind)
        {
        case kButton:
        case kCheckBox:
        case kRadio:
        {
            // CQRadioButton derives from CQButton, so all three kinds share the set-up below and
            // differ only in the flag or group given before Create.
            CQButton* b = kind == kRadio ? new CQRadioButton : new CQButton;
            if (kind == kCheckBox)
                b->m_bCheckBox = TRUE;
            if (kind == kRadio)
                static_cast<CQRadioButton*>(b)->SetGroup(m_pLayout->GetCtrlAttr(i, L"group")
                                                             ? m_pLayout->GetCtrlAttr(i, L"group")
                                                             : L"");
            b->SetCheckable(IsTrue(m_pLayout->GetCtrlAttr(i, L"check")) || (type && _wcsicmp(type, L"tab") == 0));
            created = b->Create(text, style, rc, m_pParent, id);
            if (created)
            {
                b->SetPicture(picture, info.nStates, &info.rcSlice);
                // Alignment codes for buttons are 1 for left, 2 for right and 0 for anything else.
                // They differ from the codes of statics below.
                if (LPCWSTR a = m_pLayout->GetCtrlAttr(i, L"align"))
                    b->SetAlignment(_wcsicmp(a, L"left") == 0 ? 1 : _wcsicmp(a, L"right") == 0 ? 2 : 0);
                if (LPCWSTR o = m_pLayout->GetCtrlAttr(i, L"textoffset"))
                    b->SetTextOffset(_wtoi(o));
                if (LPCWSTR icon = m_pLayout->GetCtrlAttr(i, L"icon"))
                {
                    HBITMAP ib = NULL;
                    TessaryPictureInfo ii = {1, FALSE, {0, 0, 0, 0}, 0, 0};
                    if (m_pLayout->LoadImageTag(icon, ib) >= 0)
                    {
                        m_pLayout->GetPictureInfo(icon, &ii);
                        // The states lie side by side in the icon bitmap, so one state is the
                        // width divided by their number. A 64 pixel strip with 4 states gives 16,
                        // and in a button 100 wide a lone icon starts at x = 42. The test for a
                        // positive count avoids a division by zero.
                        int iw = ii.nWidth / (ii.nStates > 0 ? ii.nStates : 1);
                        int ix = (rc.Width() - iw) / 2, iy = (rc.Height() - ii.nHeight) / 2;
                        if (!text.IsEmpty())
                        {
                            // Next to text the icon moves to the left edge and the text offset
                            // becomes its width plus 4, 20 for a 16 pixel icon, unless the skin
                            // sets textoffset itself.
                            ix = 8;
                            if (!m_pLayout->GetCtrlAttr(i, L"textoffset"))
                                b->SetTextOffset(iw + 4);
                        }
                        b->SetButtonIcon(CPoint(ix, iy), ib, ii.nStates);
                        ::DeleteObject(ib);
                    }
                }
                if (IsTrue(m_pLayout->GetCtrlAttr(i, L"checked")))
                    b->SetCheck(1);
            }
            wnd = b;
            break;
        }
        case kStatic:
        {
            CQStatic* s = new CQStatic;
            created = s->Create(text, style & ~WS_TABSTOP, rc, m_pParent, id);
            if (created)
            {
                // Only a picture named in the skin is set.
                if (pictureTag && picture)
                    s->SetPicture(picture, info.nStates, &info.rcSlice);
                // The colour comes from the control's own attribute, then from the skin-wide
                // StaticTextColor, then from the fixed light grey. Text that does not parse counts
                // as missing at each step.
                s->SetTextColor(QuillonParseColor(m_pLayout->GetCtrlAttr(i, L"color"),
                                                  QuillonParseColor(m_pLayout->GetValue(L"StaticTextColor"),
                                                                    RGB(230, 234, 240))));
                // Here 1 means centre and 0 left, unlike the button codes; 2 is right in both.
                if (LPCWSTR a = m_pLayout->GetCtrlAttr(i, L"align"))
                    s->SetTextAlign(_wcsicmp(a, L"center") == 0 ? 1 : _wcsicmp(a, L"right") == 0 ? 2 : 0);
                if (IsTrue(m_pLayout->GetCtrlAttr(i, L"multiline")))
                    s->EnableVCenter(FALSE);
                if (IsTrue(m_pLayout->GetCtrlAttr(i, L"hand")))
                    s->ShowHanderCursor(TRUE);
            }
            wnd = s;
            break;
        }
        case kEdit:
        {
            CQEdit* e = new CQEdit;
            created = e->Create(style, rc, m_pParent, id);
            if (created)
            {
                e->SendMessage(WM_SETFONT, (WPARAM)useFont, FALSE);
                e->SetFrame(picture, &info.rcSlice);
                e->SetWindowTextW(text);
                if (IsTrue(m_pLayout->GetCtrlAttr(i, L"number")))
                {
                    LPCWSTR mn = m_pLayout->GetCtrlAttr(i, L"min");
                    LPCWSTR mx = m_pLayout->GetCtrlAttr(i, L"max");
                    // Missing limits default to the range 0 to 2147483647.
                    e->EnableOnlyNumericalChar(TRUE, mx ? _wtoi64(mx) : 0x7FFFFFFF, mn ? _wtoi64(mn) : 0);
                }
            }
            wnd = e;
            break;
        }
        case kCombo:
        {
            CQComboBox* c = new CQComboBox;
            created = c->Create(style, rc, m_pParent, id);
            if (created)
            {
                c->SendMessage(WM_SETFONT, (WPARAM)useFont, FALSE);
                c->SetPicture(picture, info.nStates, &info.rcSlice);
                // The shared step after the switch reaches only CQCtrl objects, so the combo box
                // is given the background in its own case; __Refresh likewise tests for it
                // separately.
                c->SetParentBackground(m_pBackground, offset);
                // Items given in the skin: items="First|Second|Third".
                if (LPCWSTR items = m_pLayout->GetCtrlAttr(i, L"items"))
                {
                    std::wstring all = items;
                    size_t pos = 0;
                    // The test uses <= so that an empty last item still counts. "A|B" has size 3:
                    // A is added from position 0, B from position 2, and position 4 ends the loop.
                    // "A|" adds A and an empty item.
                    while (pos <= all.size())
                    {
                        size_t end = all.find(L'|', pos);
                        if (end == std::wstring::npos)
                            end = all.size();
                        c->AddString(CQCtrl::SkinText(all.substr(pos, end - pos).c_str(), resources));
                        pos = end + 1;
                    }
                    c->SetCurSel(0);
                }
            }
            wnd = c;
            break;
        }
        case kSlider:
        {
            CQSlider* s = new CQSlider;
            created = s->Create(style, rc, m_pParent, id);
            if (created)
            {
                s->SetPicture(picture, info.nStates, &info.rcSlice);
                s->SetThumb(thumb, thumbInfo.nStates);
            }
            wnd = s;
            break;
        }
        case kSelectSlider:
        {
            CQSelectSlider* s = new CQSelectSlider;
            created = s->Create(style, rc, m_pParent, id);
            if (created)
            {
                s->SetPicture(picture, info.nStates, &info.rcSlice);
                s->SetThumb(thumb, thumbInfo.nStates);
            }
            wnd = s;
            break;
        }
        case kScrollBar:
        {
            CQScrollBar* s = new CQScrollBar;
            LPCWSTR orient = m_pLayout->GetCtrlAttr(i, L"orient");
            // Without an orient attribute the longer side decides, and a square bar is vertical.
            BOOL horizontal = orient ? (orient[0] == L'h' || orient[0] == L'H') : rc.Width() > rc.Height();
            created = s->Create(m_pParent, L"", style & ~WS_TABSTOP, 0, id, horizontal);
            if (created)
            {
                // Create was given no rectangle, so the bar gets its place here.
                s->MoveWindow(&rc, FALSE);
                s->SetPicture(picture, 1, &info.rcSlice);
                s->Customize(NULL, thumb, thumbInfo.nStates);
                s->SetThumbDrawingParam(thumbInfo.rcSlice.left, thumbInfo.rcSlice.top, thumbInfo.rcSlice.right,
                                        thumbInfo.rcSlice.bottom);
            }
            wnd = s;
            break;
        }
        case kSpinTime:
        {
            CQSpinTimeEdit* s = new CQSpinTimeEdit;
            created = s->Create(style, rc, m_pParent, id);
            if (created)
                s->SetPicture(picture, info.nStates, &info.rcSlice);
            wnd = s;
            break;
        }
        default:
            break;
        }
        // Both bitmaps belong to this pass of the loop and are released whether or not the control
        // was created. A new case must not let its control depend on these handles later.
        if (picture)
            ::DeleteObject(picture);
        if (thumb)
            ::DeleteObject(thumb);
        if (!created)
        {
            TessaryLogW(L"Quillon", L"%ls: control %ls could not be created (error %lu)", SkinName(m_pLayout), name,
                        ::GetLastError());
            // No Item is recorded for a failed control, so m_ctrls holds only controls whose
            // creation succeeded.
            delete wnd;
            continue;
        }
        if (CQCtrl* q = dynamic_cast<CQCtrl*>(wnd))
        {
            q->SetCtrlFont(useFont);
            q->SetParentBackground(m_pBackground, offset);
        }
        wnd->SendMessage(WM_SETFONT, (WPARAM)useFont, FALSE);
        if (LPCWSTR tip = m_pLayout->GetCtrlAttr(i, L"tooltip"))
            if (CQCtrl* q = dynamic_cast<CQCtrl*>(wnd))
                q->SetTooltip(CQCtrl::SkinText(tip, resources));
        if (IsFalse(m_pLayout->GetCtrlAttr(i, L"enabled")))
            ::EnableWindow(wnd->GetSafeHwnd(), FALSE);
        Item* item = new Item;
        item->name = name;
        item->index = i;
        item->kind = kind;
        item->wnd = wnd;
        // Marks a control that starts outside the view, so the first __Refresh with a view
        // containing it will show it.
        item->hiddenByView = !inView;
        m_ctrls.push_back(item);
    }
    return S_OK;
}

// Repositions every recorded control for nView, hides those the view lacks and hands out the
// background. It reads rectangles from the layout as they stand, so the layout must be refreshed
// first, as MoveCtrl does.
void CQuillon::__Refresh(const CRect& view, int nView, BOOL background)
{
    if (background)
    {
        HBITMAP bk = NULL;
        CRect v = view;
        if (m_pLayout->SDPaintView(NULL, &v, nView, &bk, NULL, 0) >= 0 && bk)
        {
            // If the new background cannot be read, the previous one stays in use.
            if (auto pixels = QuillonReadBackground(bk))
                m_pBackground = pixels;
            ::DeleteObject(bk);
        }
    }
    // Collects the moves so that the windows change place together; without a handle each window
    // is moved directly.
    HDWP defer = ::BeginDeferWindowPos((int)m_ctrls.size());
    for (Item* it : m_ctrls)
    {
        HWND h = it->wnd->GetSafeHwnd();
        if (!h)
            continue;
        CRect rc;
        BOOL inView = m_pLayout->GetCtrlRect(it->index, nView, rc);
        if (!inView)
        {
            // Only a visible window is hidden and marked. One that other code had already hidden
            // stays unmarked, and so stays hidden when its view returns.
            if (::IsWindowVisible(h))
            {
                ::ShowWindow(h, SW_HIDE);
                it->hiddenByView = TRUE;
            }
            continue;
        }
        int height = rc.Height();
        if (it->kind == kCombo)
        {
            // The height of a combo box window includes its drop-down list, hence the extra 180.
            // The closed part is sized through item height -1: a rectangle 30 high gives a window
            // height of 210 and an item height of 24.
            height += 180;
            it->wnd->SendMessage(CB_SETITEMHEIGHT, (WPARAM)-1, rc.Height() > 8 ? rc.Height() - 6 : rc.Height());
        }
        if (defer)
            defer = ::DeferWindowPos(defer, h, NULL, rc.left, rc.top, rc.Width(), height,
                                     SWP_NOZORDER | SWP_NOACTIVATE);
        else
            ::SetWindowPos(h, NULL, rc.left, rc.top, rc.Width(), height, SWP_NOZORDER | SWP_NOACTIVATE);
        // The offset has to follow the control, otherwise it would draw the background of its
        // former place.
        POINT offset = {rc.left, rc.top};
        if (CQCtrl* q = dynamic_cast<CQCtrl*>(it->wnd))
            q->SetParentBackground(m_pBackground, offset);
        else if (CQComboBox* c = dynamic_cast<CQComboBox*>(it->wnd))
            c->SetParentBackground(m_pBackground, offset);
        if (it->hiddenByView)
        {
            it->hiddenByView = FALSE;
            ::ShowWindow(h, SW_SHOWNA);
        }
    }
    if (defer)
        ::EndDeferWindowPos(defer);
    // A control that kept its rectangle is not repainted by the move, yet may have a new
    // background behind it, so all are invalidated.
    for (Item* it : m_ctrls)
        if (HWND h = it->wnd->GetSafeHwnd())
            ::InvalidateRect(h, NULL, FALSE);
}

long CQuillon::MoveCtrl(CRect view, int nView, int)
{
    if (!m_pLayout)
        return E_FAIL;
    m_pLayout->RefreshLayout(&view, NULL, NULL, NULL, NULL, TRUE);
    __Refresh(view, nView, TRUE);
    return S_OK;
}

// Windows go first, then the font they were using. The lists and handles are reset, so a second
// call finds nothing left to free.
long CQuillon::DestroyCtrl()
{
    for (Item* it : m_ctrls)
    {
        if (it->wnd)
        {
            it->wnd->DestroyWindow();
            delete it->wnd;
        }
        delete it;
    }
    m_ctrls.clear();
    if (m_hFont)
        ::DeleteObject(m_hFont);
    m_hFont = NULL;
    m_pBackground.reset();
    return S_OK;
}

/*
 * Gives the settings pages one look and one way to read and write their controls. The helpers
 * accept a missing control: setters do nothing and GetEditNumber returns 0, so pages can pass on
 * the result of a look-up unchecked.
 */
#include "Program/Setting/Pages/SettingPageSupport.h"

#include <stdarg.h>

#include "Program/Definition/DefFunction.h"
#include "Program/Definition/SkinTextColors.h"

TEXT_COLOR SettingButtonTextColors()
{
    TEXT_COLOR c;
    c.color[0] = *GetBtnTextColor0();
    c.color[1] = *GetBtnTextColor1();
    c.color[2] = *GetBtnTextColor2();
    c.color[3] = CSkinTextColors::kGray;
    c.color[4] = *GetBtnTextColor4();
    c.color[5] = *GetBtnTextColor5();
    c.color[6] = *GetBtnTextColor6();
    c.color[7] = CSkinTextColors::kGray;
    return c;
}

CString LoadResText(UINT id)
{
    CString s;
    s.LoadString(id);
    return s;
}

// The arguments are not checked against the text, so their number and types must match the
// placeholders of the resource string.
CString FormatResText(UINT id, ...)
{
    CString fmt = LoadResText(id);
    CString out;
    va_list args;
    va_start(args, id);
    out.FormatV(fmt, args);
    va_end(args);
    return out;
}

void ShowSettingMessage(CWnd* owner, const CString& text)
{
    ::MessageBoxW(owner ? owner->GetSafeHwnd() : NULL, text, GetAppTitle(), MB_OK);
}

void SetupSettingCombo(CQComboBox* combo)
{
    if (!combo)
        return;
    TEXT_COLOR colors = SettingButtonTextColors();
    combo->SetTextColor(colors);
    combo->SetDropDownTextColor(colors);
    combo->SetDropDownBkColor(*GetDropDownBkColor());
    combo->SetScrollbarThumbDrawingParam(10, 30, 0, 50);
}

void LayoutSettingEdit(CQEdit* edit)
{
    if (!edit || !edit->GetSafeHwnd())
        return;
    edit->SetTextColor(0xFFFFFF);
    // The height is kept as a resource string and turned into a number here.
    int textHeight = _wtoi(LoadResText(130));
    CRect client;
    edit->GetClientRect(&client);
    RECT rc = {0, 0, 0, 0};
    edit->SendMessage(EM_GETRECT, 0, (LPARAM)&rc);
    // Half of the free height, less 3: a client height of 30 and a text height of 16 give 7 - 3 =
    // 4, so the rectangle moves 4 down and 1 to the right.
    int down = (client.Height() - textHeight) / 2 - 3;
    ::OffsetRect(&rc, 1, down);
    edit->SendMessage(EM_SETRECT, 0, (LPARAM)&rc);
}

void SetSettingStaticColor(CWnd* page, UINT id, COLORREF color)
{
    if (CQStatic* s = SettingItem<CQStatic>(page, id))
        s->SetTextColor(color);
}

// Text without a leading number also gives 0, so callers with a minimum of 1 have to clamp the
// result.
int GetEditNumber(CWnd* edit)
{
    if (!edit || !edit->GetSafeHwnd())
        return 0;
    CString text;
    edit->GetWindowText(text);
    return _wtoi(text);
}

void SetEditNumber(CWnd* edit, int value)
{
    if (!edit || !edit->GetSafeHwnd())
        return;
    CString text;
    text.Format(L"%d", value);
    edit->SetWindowText(text);
}

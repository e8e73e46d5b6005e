/*
 * Measures text with GDI+ and lists the installed font families. The two font-based variants
 * reduce a GDI font to its face name and height and pass them to the GDI+ routine, which does the
 * measuring. GDI+ must already be started by the caller. A failed measurement leaves the size at
 * 0, 0, so callers cannot tell it from an empty result.
 */
#include "Program/Common/TextMeasure.h"

#include <gdiplus.h>
#include <stdlib.h>

void MeasureTextGdiplus(SIZE* out, LPCWSTR text, LPCWSTR face, int points, int layoutWidth, int layoutHeight,
                        HDC dc)
{
    if (!out)
        return;
    out->cx = out->cy = 0;
    if (!text || !face)
        return;
    // Stays NULL when the caller supplied the device context, so that only one obtained here is
    // released at the end.
    HWND desktop = NULL;
    if (!dc)
    {
        desktop = GetDesktopWindow();
        dc = GetDC(desktop);
    }
    {
        // The inner block destroys the Graphics object before ReleaseDC gives back the context it
        // draws on.
        Gdiplus::Graphics graphics(dc);
        Gdiplus::FontFamily family(face);
        Gdiplus::Font font(&family, (Gdiplus::REAL)points, Gdiplus::FontStyleRegular, Gdiplus::UnitPoint);
        Gdiplus::StringFormat format;
        format.SetAlignment(Gdiplus::StringAlignmentFar);
        Gdiplus::RectF layout(0, 0, (Gdiplus::REAL)layoutWidth, (Gdiplus::REAL)layoutHeight);
        Gdiplus::RectF bound;
        // A face that yields no usable font shows up in the font's status, and the size then stays
        // 0, 0.
        if (font.GetLastStatus() == Gdiplus::Ok &&
            graphics.MeasureString(text, -1, &font, layout, &format, &bound) == Gdiplus::Ok)
        {
            // The cast drops the fraction: a width of 41.7 becomes 41.
            out->cx = (LONG)bound.Width;
            out->cy = (LONG)bound.Height;
        }
    }
    if (desktop)
        ReleaseDC(desktop, dc);
}

void MeasureTextWithFont(SIZE* out, LPCWSTR text, CFont* font, int layoutWidth, int layoutHeight, HDC dc)
{
    MeasureTextWithHFont(out, text, font ? font->GetSafeHandle() : (HFONT)NULL, layoutWidth, layoutHeight, dc);
}

void MeasureTextWithHFont(SIZE* out, LPCWSTR text, HFONT font, int layoutWidth, int layoutHeight, HDC dc)
{
    if (!out)
        return;
    out->cx = out->cy = 0;
    LOGFONTW lf = {};
    if (!font || !GetObjectW(font, sizeof(lf), &lf))
        return;
    // Only face and height are taken over; weight and italics are not. A negative lfHeight is
    // usual for fonts made by character height, so -16 is passed on as 16.
    MeasureTextGdiplus(out, text, lf.lfFaceName, abs(lf.lfHeight), layoutWidth, layoutHeight, dc);
}

const std::vector<CString>& GetInstalledFontNames()
{
    static std::vector<CString> s_names;
    // An empty list is not remembered as a result: if the enumeration failed, the next call tries
    // again.
    if (!s_names.empty())
        return s_names;
    Gdiplus::InstalledFontCollection fonts;
    INT count = fonts.GetFamilyCount();
    if (count <= 0)
        return s_names;
    Gdiplus::FontFamily* families = new Gdiplus::FontFamily[count];
    INT found = 0;
    if (fonts.GetFamilies(count, families, &found) == Gdiplus::Ok)
    {
        for (INT i = 0; i < found; ++i)
        {
            WCHAR name[LF_FACESIZE] = {0};
            if (families[i].GetFamilyName(name, LANG_NEUTRAL) == Gdiplus::Ok)
                s_names.push_back(CString(name));
        }
    }
    delete[] families;
    return s_names;
}

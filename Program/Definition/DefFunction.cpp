/*
 * Supplies shared helpers for the user interface: cached names and fonts, size limits, time
 * conversion, font creation and point mapping. The product name, the title and the two UI fonts
 * are made on first use and kept until the process ends, with one process-wide lock around each
 * check and fill. A fill that yields nothing is not remembered, so the next call tries again. The
 * other helpers keep no changing state and mostly accept null pointers, giving zero, FALSE or no
 * action.
 */
#include "Program/Definition/DefFunction.h"

#include <stdlib.h>
#include <string.h>

#include "Program/Common/DumpMsg.h"
#include "Program/Common/OSVersion.h"
#include "Program/Common/RegValue.h"
#include "Program/Common/Preference.h"

namespace {

// The section is set up on the first call, by a static initializer that runs once even if threads
// race. It is never deleted, so the lock still works while other statics are being built or
// destroyed.
CRITICAL_SECTION* CacheLock()
{
    static CRITICAL_SECTION* s_cs = [] {
        static CRITICAL_SECTION cs;
        ::InitializeCriticalSection(&cs);
        return &cs;
    }();
    return s_cs;
}

class CLock
{
public:
    CLock() { ::EnterCriticalSection(CacheLock()); }
    ~CLock() { ::LeaveCriticalSection(CacheLock()); }
};

// Owns one of the UI fonts until the process ends.
struct FontHolder
{
    CFont* pFont = nullptr;
    ~FontHolder() { delete pFont; }
};

// The holder keeps ownership, so callers must not delete the returned font. The result is null if
// creation failed.
CFont* SharedFont(FontHolder& holder, UINT sizeId, int weight)
{
    CLock lock;
    if (!holder.pFont)
    {
        UINT faceId = GetOSVersionCode() == 8 ? 155 : 158;
        CFont* font = nullptr;
        if (CreateFontFromResource(&font, faceId, sizeId, weight))
            holder.pFont = font;
    }
    return holder.pFont;
}

} // namespace

// ---- names and limits ----

const CString& GetProductName()
{
    static CString s_name;
    CLock lock;
    if (s_name.IsEmpty())
        GetPrefString(s_name, L"Prod_Name");  // machine-wide, default "Vistelle"
    return s_name;
}

// The reference points to the shared string, which is not written again once it has text.
const CString& GetAppTitle()
{
    static CString s_title;
    CLock lock;
    if (s_title.IsEmpty())
        s_title.LoadString(AfxGetResourceHandle(), 160);
    return s_title;
}

SIZE GetMaxVideoSize()
{
    SIZE s = {100000, 100000};
    return s;
}

const WindowSizeLimits& GetWindowSizeLimits()
{
    static const WindowSizeLimits s_limits = {{800, 545}, GetMaxVideoSize()};
    return s_limits;
}

// Sets the size to cx by cy, then moves the rectangle back from the right and bottom edges of the
// primary screen. With a width of 1920, left 1800 and cx 400, right would be 2200, so left becomes
// 1520 and right 1920. A cx of 2000 at left 0 gives left -80.
void ClampRectToScreen(RECT* rc, int cx, int cy)
{
    if (!rc)
        return;
    rc->right = rc->left + cx;
    rc->bottom = rc->top + cy;
    int width = ::GetSystemMetrics(SM_CXSCREEN);
    int height = ::GetSystemMetrics(SM_CYSCREEN);
    if (rc->right > width)
    {
        rc->left = width - cx;
        rc->right = width;
    }
    if (rc->bottom > height)
    {
        rc->top = height - cy;
        rc->bottom = height;
    }
}

// ---- time ----

LONGLONG SecondsToHundredNs(const double* seconds) { return seconds ? (LONGLONG)(*seconds * 10000000.0) : 0; }
// The fraction is cut off, not rounded.
LONGLONG SecondsToMicroseconds(const double* seconds) { return seconds ? (LONGLONG)(*seconds * 1000000.0) : 0; }
LONGLONG HundredNsToSeconds(const LONGLONG* t) { return t ? *t / 10000000 : 0; }
LONGLONG MicrosecondsToSeconds(const LONGLONG* t) { return t ? *t / 1000000 : 0; }

// Each output may be null, and hours do not wrap at 24. For 37250000000 units, s is 3725, giving 1
// hour, 2 minutes and 5 seconds.
void HundredNsToHMS(const LONGLONG* t, int* hours, int* minutes, int* seconds)
{
    LONGLONG s = t ? *t / 10000000 : 0;
    if (seconds)
        *seconds = (int)(s % 60);
    if (minutes)
        *minutes = (int)((s / 60) % 60);
    if (hours)
        *hours = (int)(s / 3600);
}

BOOL IsCompositionEnabled()
{
    BOOL enabled = FALSE;
    // Loaded at run time so that a system without the library or the function simply reports
    // FALSE.
    HMODULE dwm = ::LoadLibraryW(L"dwmapi.dll");
    if (dwm)
    {
        typedef HRESULT(WINAPI * PFN)(BOOL*);
        PFN fn = (PFN)(void*)::GetProcAddress(dwm, "DwmIsCompositionEnabled");
        if (fn && FAILED(fn(&enabled)))
            enabled = FALSE;
        ::FreeLibrary(dwm);
    }
    DUMP_MSG(L"IsCompositionEnabled() return %d\n", enabled);
    return enabled;
}

// ---- fonts ----

BOOL CreateFontByName(CFont** out, LPCWSTR face, int points, int weight)
{
    if (!out)
        return FALSE;
    *out = nullptr;
    LOGFONTW lf;
    memset(&lf, 0, sizeof(lf));
    lf.lfHeight = PointsToFontHeight(points);
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    // Cuts longer names to 31 characters plus the terminator. Without a face the zeroed name stays
    // empty and GDI chooses by the other fields.
    if (face)
        lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
    CFont* font = new CFont;
    // The caller receives and owns the font only once GDI has made it; on failure *out stays null.
    if (!font->CreateFontIndirect(&lf))
    {
        delete font;
        return FALSE;
    }
    *out = font;
    return TRUE;
}

BOOL CreateFontFromResource(CFont** out, UINT faceId, UINT sizeId, int weight)
{
    CString face, size;
    face.LoadString(AfxGetResourceHandle(), faceId);
    size.LoadString(AfxGetResourceHandle(), sizeId);
    // The size is a string resource too; text that does not start with a number counts as 0
    // points.
    return CreateFontByName(out, face, _wtoi(size), weight);
}

CFont* GetBoldFont()
{
    static FontHolder s_bold;
    return SharedFont(s_bold, 410, FW_BOLD);
}

CFont* GetNormalFont()
{
    static FontHolder s_normal;
    return SharedFont(s_normal, 130, FW_NORMAL);
}

// ---- points ----

void CopyPoint(POINT* dst, const POINT* src)
{
    if (dst && src)
        *dst = *src;
}

// Converts in place after copying, so src is left unchanged and dst may be the same point.
void ClientToScreenPoint(HWND hWnd, POINT* dst, const POINT* src)
{
    if (!dst || !src)
        return;
    *dst = *src;
    ::ClientToScreen(hWnd, dst);
}

void ScreenToClientPoint(HWND hWnd, POINT* dst, const POINT* src)
{
    if (!dst || !src)
        return;
    *dst = *src;
    ::ScreenToClient(hWnd, dst);
}

// Device contexts and GDI objects in the manner of the class library's CDC,
// CPaintDC, CClientDC, CBitmap, CBrush and CPen.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxTypes.h"

class CWnd;

// A GDI object owned by the wrapper (deleted with it unless detached).
template <class THandle>
class CGdiHandle
{
public:
    CGdiHandle() : m_hObject(NULL) {}
    ~CGdiHandle() { DeleteObject(); }
    CGdiHandle(const CGdiHandle&) = delete;
    CGdiHandle& operator=(const CGdiHandle&) = delete;

    BOOL Attach(THandle h)
    {
        DeleteObject();
        m_hObject = h;
        return h != NULL;
    }
    THandle Detach()
    {
        THandle h = m_hObject;
        m_hObject = NULL;
        return h;
    }
    BOOL DeleteObject()
    {
        if (!m_hObject)
            return FALSE;
        ::DeleteObject(m_hObject);
        m_hObject = NULL;
        return TRUE;
    }
    THandle GetSafeHandle() const { return m_hObject; }
    operator THandle() const { return m_hObject; }

    THandle m_hObject;
};

class CBitmap : public CGdiHandle<HBITMAP>
{
public:
    BOOL CreateCompatibleBitmap(HDC dc, int cx, int cy) { return Attach(::CreateCompatibleBitmap(dc, cx, cy)); }
    BOOL GetBitmap(BITMAP* bm) const { return m_hObject && ::GetObjectW(m_hObject, sizeof(BITMAP), bm) != 0; }
};

class CBrush : public CGdiHandle<HBRUSH>
{
public:
    CBrush() {}
    explicit CBrush(COLORREF c) { Attach(::CreateSolidBrush(c)); }
    BOOL CreateSolidBrush(COLORREF c) { return Attach(::CreateSolidBrush(c)); }
};

class CPen : public CGdiHandle<HPEN>
{
public:
    CPen() {}
    CPen(int style, int width, COLORREF c) { Attach(::CreatePen(style, width, c)); }
    BOOL CreatePen(int style, int width, COLORREF c) { return Attach(::CreatePen(style, width, c)); }
};

// A device context. The base never frees an attached DC; the derived
// paint, client and memory DCs release what they obtained.
class CDC
{
public:
    CDC() : m_hDC(NULL), m_bOwned(FALSE) {}
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // A wrapper kept per thread for a DC the caller does not own; valid until
    // the next FromHandle of another DC on this thread wraps over it.
    static CDC* FromHandle(HDC hDC);

    BOOL Attach(HDC hDC)
    {
        m_hDC = hDC;
        m_bOwned = FALSE;
        return hDC != NULL;
    }
    HDC Detach()
    {
        HDC h = m_hDC;
        m_hDC = NULL;
        m_bOwned = FALSE;
        return h;
    }
    // A memory DC compatible with pDC (the screen when null); deleted with the wrapper.
    BOOL CreateCompatibleDC(CDC* pDC);
    BOOL DeleteDC();

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    HGDIOBJ SelectObject(HGDIOBJ h) { return ::SelectObject(m_hDC, h); }
    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    void FillSolidRect(const RECT* rc, COLORREF c);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF c)
    {
        RECT r = {x, y, x + cx, y + cy};
        FillSolidRect(&r, c);
    }
    BOOL FillRect(const RECT* rc, HBRUSH brush) { return ::FillRect(m_hDC, rc, brush); }
    int DrawText(LPCWSTR text, int n, RECT* rc, UINT format) { return ::DrawTextW(m_hDC, text, n, rc, format); }
    BOOL TextOut(int x, int y, LPCWSTR text, int n) { return ::TextOutW(m_hDC, x, y, text, n); }
    BOOL BitBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, DWORD rop)
    {
        return ::BitBlt(m_hDC, x, y, cx, cy, src ? src->m_hDC : NULL, sx, sy, rop);
    }
    BOOL BitBlt(int x, int y, int cx, int cy, HDC src, int sx, int sy, DWORD rop)
    {
        return ::BitBlt(m_hDC, x, y, cx, cy, src, sx, sy, rop);
    }
    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int n) { return ::RestoreDC(m_hDC, n); }
    int IntersectClipRect(const RECT* rc) { return ::IntersectClipRect(m_hDC, rc->left, rc->top, rc->right, rc->bottom); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

    HDC m_hDC;

protected:
    BOOL m_bOwned;
};

// BeginPaint / EndPaint of a window's WM_PAINT.
class CPaintDC : public CDC
{
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps;

private:
    HWND m_hWnd;
};

// GetDC / ReleaseDC of a window's client area (the screen for a null window).
class CClientDC : public CDC
{
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

private:
    HWND m_hWnd;
};

// GetWindowDC / ReleaseDC of a whole window.
class CWindowDC : public CDC
{
public:
    explicit CWindowDC(CWnd* wnd);
    ~CWindowDC() override;

private:
    HWND m_hWnd;
};

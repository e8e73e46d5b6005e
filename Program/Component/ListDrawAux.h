// Small drawing aids of the thumbnail lists: a memory DC with a bitmap
// selected for its lifetime, and the size of a bitmap.
#pragma once

#include <windows.h>

class CListBitmapDC
{
public:
    explicit CListBitmapDC(HBITMAP bitmap, HDC like = NULL) : m_hOld(NULL)
    {
        m_hDC = ::CreateCompatibleDC(like);
        if (m_hDC && bitmap)
            m_hOld = ::SelectObject(m_hDC, bitmap);
    }
    ~CListBitmapDC()
    {
        if (!m_hDC)
            return;
        if (m_hOld)
            ::SelectObject(m_hDC, m_hOld);
        ::DeleteDC(m_hDC);
    }
    CListBitmapDC(const CListBitmapDC&) = delete;
    CListBitmapDC& operator=(const CListBitmapDC&) = delete;
    // FALSE when the DC could not be made or the bitmap not selected.
    BOOL IsValid() const { return m_hDC && m_hOld; }
    operator HDC() const { return m_hDC; }

private:
    HDC m_hDC;
    HGDIOBJ m_hOld;
};

inline SIZE ListBitmapSize(HBITMAP bitmap)
{
    BITMAP bm = {};
    if (!bitmap || !::GetObjectW(bitmap, sizeof(bm), &bm))
        return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight};
}

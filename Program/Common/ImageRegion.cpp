/*
 * Builds window regions by finding runs of a key colour and cutting them out of a picture's
 * rectangle. CreateRegionFromBitmap selects the picture into a memory DC and scans four border
 * strips; for each one CPixelReader supplies colours and CRegionBuilder gathers the runs into a
 * region that is then subtracted. CLayoutRegion owns the finished region and gives out copies.
 * Returned regions belong to the caller, who must delete them or pass them on.
 */
#include "Program/Common/ImageRegion.h"

#include <stdlib.h>
#include <algorithm>
#include <vector>

#include "Program/Common/BitmapAux.h"

namespace {

// Adds rects to region in batches (ExtCreateRegion takes many rectangles at once).
class CRegionBuilder
{
public:
    // Starts as an empty region because CombineRgn needs an existing one as its target.
    CRegionBuilder() : m_hRegion(CreateRectRgn(0, 0, 0, 0)) {}
    ~CRegionBuilder()
    {
        if (m_hRegion)
            DeleteObject(m_hRegion);
    }
    void Add(int left, int top, int right, int bottom)
    {
        RECT rc = {left, top, right, bottom};
        m_rects.push_back(rc);
        // Limits the buffer of one flush: 2000 rectangles take 32 + 2000 * 16 = 32,032 bytes.
        if (m_rects.size() >= 2000)
            __Flush();
    }
    // Adds the rectangles still waiting, then passes ownership to the caller; the NULL left behind
    // keeps the destructor from deleting the region.
    HRGN Detach()
    {
        __Flush();
        HRGN r = m_hRegion;
        m_hRegion = NULL;
        return r;
    }

private:
    void __Flush()
    {
        if (m_rects.empty() || !m_hRegion)
            return;
        // ExtCreateRegion expects one block: the header, then the rectangles directly behind it.
        std::vector<BYTE> buffer(sizeof(RGNDATAHEADER) + m_rects.size() * sizeof(RECT));
        RGNDATA* data = (RGNDATA*)&buffer[0];
        data->rdh.dwSize = sizeof(RGNDATAHEADER);
        data->rdh.iType = RDH_RECTANGLES;
        data->rdh.nCount = (DWORD)m_rects.size();
        data->rdh.nRgnSize = (DWORD)(m_rects.size() * sizeof(RECT));
        RECT bound = m_rects[0];
        for (const RECT& r : m_rects)
        {
            bound.left = std::min(bound.left, r.left);
            bound.top = std::min(bound.top, r.top);
            bound.right = std::max(bound.right, r.right);
            bound.bottom = std::max(bound.bottom, r.bottom);
        }
        data->rdh.rcBound = bound;
        memcpy(data->Buffer, &m_rects[0], m_rects.size() * sizeof(RECT));
        HRGN part = ExtCreateRegion(NULL, (DWORD)buffer.size(), data);
        if (part)
        {
            CombineRgn(m_hRegion, m_hRegion, part, RGN_OR);
            DeleteObject(part);
        }
        m_rects.clear();
    }

    HRGN m_hRegion;
    std::vector<RECT> m_rects;
};

// Reads pixel colours of the bitmap selected into dc straight from its bits
// when it is a 24- or 32-bit DIB section; else asks GetPixel.
class CPixelReader
{
public:
    explicit CPixelReader(HDC dc) : m_hDC(dc), m_pBits(NULL), m_nBpp(0), m_nStride(0), m_nWidth(0), m_nHeight(0),
                                    m_bTopDown(false)
    {
        HBITMAP bitmap = (HBITMAP)GetCurrentObject(dc, OBJ_BITMAP);
        DIBSECTION dib = {};
        // BI_RGB fixes the byte order as blue, green, red, which Get relies on; a section with
        // colour masks could differ and is left to GetPixel.
        if (bitmap && GetObjectW(bitmap, sizeof(dib), &dib) == sizeof(dib) && dib.dsBm.bmBits &&
            (dib.dsBm.bmBitsPixel == 32 || dib.dsBm.bmBitsPixel == 24) && dib.dsBmih.biCompression == BI_RGB)
        {
            GdiFlush();
            m_pBits = (const BYTE*)dib.dsBm.bmBits;
            m_nBpp = dib.dsBm.bmBitsPixel;
            m_nStride = dib.dsBm.bmWidthBytes;
            m_nWidth = dib.dsBm.bmWidth;
            m_nHeight = abs(dib.dsBm.bmHeight);
            m_bTopDown = IsTopDownDib(bitmap, dc) != FALSE;
        }
    }
    // CLR_INVALID outside the picture.
    COLORREF Get(int x, int y) const
    {
        if (!m_pBits)
            return GetPixel(m_hDC, x, y);
        if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight)
            return CLR_INVALID;
        // Bottom-up bits store the last line first: with a height of 10, y = 0 is read from row 9.
        int row = m_bTopDown ? y : m_nHeight - 1 - y;
        const BYTE* p = m_pBits + (size_t)row * m_nStride + (size_t)x * (m_nBpp / 8);
        return RGB(p[2], p[1], p[0]);
    }

private:
    HDC m_hDC;
    const BYTE* m_pBits;
    int m_nBpp, m_nStride, m_nWidth, m_nHeight;
    bool m_bTopDown;
};

} // namespace

HRGN CreateRegionFromColorRuns(HDC dc, const COLORREF* key, const RECT* area)
{
    if (!dc || !key || !area)
        return NULL;
    CPixelReader pixels(dc);
    CRegionBuilder region;
    // With the high byte cleared, the key can never equal CLR_INVALID (0xFFFFFFFF), so points
    // outside the picture never join a run.
    COLORREF k = *key & 0xFFFFFF;
    for (int y = area->top; y < area->bottom; ++y)
    {
        int x = area->left;
        while (x < area->right)
        {
            while (x < area->right && pixels.Get(x, y) != k)
                ++x;
            if (x >= area->right)
                break;
            int start = x;
            while (x < area->right && pixels.Get(x, y) == k)
                ++x;
            region.Add(start, y, x, y + 1);
        }
    }
    return region.Detach();
}

HRGN CreateRegionFromBitmap(HBITMAP bitmap, COLORREF key)
{
    BITMAP bm = {};
    if (!bitmap || !GetObjectW(bitmap, sizeof(bm), &bm))
        return NULL;
    int w = bm.bmWidth, h = abs(bm.bmHeight);
    HDC display = CreateDCW(L"DISPLAY", NULL, NULL, NULL);
    HDC dc = CreateCompatibleDC(display);
    // A bitmap can be selected into only one DC at a time; if it is in use elsewhere this gives
    // NULL, and so does the function.
    HGDIOBJ old = dc ? SelectObject(dc, bitmap) : NULL;
    HRGN region = NULL;
    if (old)
    {
        region = CreateRectRgn(0, 0, w, h);
        // The clamps keep strips inside small pictures: at a width of 20 the right strip starts at
        // 0, not -12. Strips overlap at the corners, which is harmless since subtracting a run
        // twice changes nothing.
        const RECT strips[4] = {
            {0, 0, w, std::min(8, h)},          // top
            {0, std::max(h - 8, 0), w, h},      // bottom
            {0, 0, std::min(8, w), h},          // left
            {std::max(w - 32, 0), 0, w, h},     // right
        };
        for (const RECT& strip : strips)
        {
            HRGN runs = CreateRegionFromColorRuns(dc, &key, &strip);
            if (runs)
            {
                CombineRgn(region, region, runs, RGN_DIFF);
                DeleteObject(runs);
            }
        }
        // The bitmap is taken out before its DC is deleted, so the caller can select or delete it
        // again.
        SelectObject(dc, old);
    }
    if (dc)
        DeleteDC(dc);
    if (display)
        DeleteDC(display);
    return region;
}

// The picture is only read here and stays the caller's, unlike the one the tag constructor loads
// and deletes.
CLayoutRegion::CLayoutRegion(HBITMAP image) : m_hRegion(image ? CreateRegionFromBitmap(image, kSkinRegionKey) : NULL)
{
}

CLayoutRegion::~CLayoutRegion()
{
    if (m_hRegion)
        DeleteObject(m_hRegion);
}

HRGN CLayoutRegion::Copy() const
{
    if (!m_hRegion)
        return NULL;
    // CombineRgn copies into an existing region, so an empty one is made first.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    if (copy && CombineRgn(copy, m_hRegion, NULL, RGN_COPY) == ERROR)
    {
        DeleteObject(copy);
        return NULL;
    }
    return copy;
}

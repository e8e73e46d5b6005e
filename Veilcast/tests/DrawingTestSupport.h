// Frames with guard bytes for the time-stamp and drawing tests: pixels read by their place in the
// picture (row 0 the top whatever the memory order), the box of changed pixels, overrun checks.
#pragma once
#include <windows.h>
#include <gdiplus.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "Platform/Com/ComPtr.h"

namespace VeilcastTest
{

// A frame of width x height pixels of 3 or 4 bytes, rows padded to whole DWORDs, followed by guard
// bytes; the padding of 24-bit rows holds its own marker.
class CTestFrame
{
public:
    static constexpr BYTE kGuard = 0xA5;
    static constexpr BYTE kPadding = 0x5A;
    static constexpr int kGuardBytes = 256;

    CTestFrame(int width, int height, int bytesPerPixel, bool bottomUp, BYTE fill = 0)
        : m_width(width), m_height(height), m_bpp(bytesPerPixel), m_bottomUp(bottomUp),
          m_stride(((width * bytesPerPixel) + 3) & ~3), m_fill(fill),
          m_bytes(static_cast<size_t>(m_stride) * height + kGuardBytes, kGuard)
    {
        for (int y = 0; y < height; ++y) {
            BYTE* row = &m_bytes[static_cast<size_t>(y) * m_stride];
            memset(row, fill, static_cast<size_t>(width) * bytesPerPixel);
            memset(row + width * bytesPerPixel, kPadding, m_stride - width * bytesPerPixel);
        }
    }

    BYTE* Bits() { return m_bytes.data(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Stride() const { return m_stride; }
    int BytesPerPixel() const { return m_bpp; }
    bool BottomUp() const { return m_bottomUp; }

    // The pixel at column x of picture row y (0 = top).
    const BYTE* At(int x, int y) const
    {
        const int row = m_bottomUp ? m_height - 1 - y : y;
        return &m_bytes[static_cast<size_t>(row) * m_stride + static_cast<size_t>(x) * m_bpp];
    }
    BYTE* At(int x, int y) { return const_cast<BYTE*>(static_cast<const CTestFrame*>(this)->At(x, y)); }

    bool Changed(int x, int y) const
    {
        const BYTE* p = At(x, y);
        for (int c = 0; c < m_bpp; ++c)
            if (p[c] != m_fill)
                return true;
        return false;
    }

    // Guard bytes behind the frame and the padding of every row are untouched.
    bool Intact() const
    {
        for (size_t i = static_cast<size_t>(m_stride) * m_height; i < m_bytes.size(); ++i)
            if (m_bytes[i] != kGuard)
                return false;
        for (int y = 0; y < m_height; ++y)
            for (int i = m_width * m_bpp; i < m_stride; ++i)
                if (m_bytes[static_cast<size_t>(y) * m_stride + i] != kPadding)
                    return false;
        return true;
    }

    // The smallest box holding every changed pixel, in picture coordinates (right and bottom
    // excluded); count 0 when nothing changed.
    struct Box
    {
        int left, top, right, bottom, count;
        int Width() const { return right - left; }
        int Height() const { return bottom - top; }
    };
    Box ChangedBox() const
    {
        Box box = { m_width, m_height, 0, 0, 0 };
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (Changed(x, y)) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                    ++box.count;
                }
        return box;
    }

    // The picture as rows from the top, without padding, for comparisons between memory orders.
    std::vector<BYTE> TopDownPixels() const
    {
        std::vector<BYTE> out;
        out.reserve(static_cast<size_t>(m_width) * m_bpp * m_height);
        for (int y = 0; y < m_height; ++y)
            out.insert(out.end(), At(0, y), At(0, y) + m_width * m_bpp);
        return out;
    }

private:
    int m_width;
    int m_height;
    int m_bpp;
    bool m_bottomUp;
    int m_stride;
    BYTE m_fill;
    std::vector<BYTE> m_bytes;
};

// GDI+ for the test's own pictures, started for the life of the object.
class CGdiplusSession
{
public:
    CGdiplusSession()
    {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&m_token, &input, NULL);
    }
    ~CGdiplusSession() { Gdiplus::GdiplusShutdown(m_token); }
    CGdiplusSession(const CGdiplusSession&) = delete;
    CGdiplusSession& operator=(const CGdiplusSession&) = delete;

private:
    ULONG_PTR m_token = 0;
};

}  // namespace VeilcastTest

/*
 * Draws the flash animation straight into a frame's pixels, one step for each frame. Start arms a
 * mode and resets both step counters; Apply draws the picture for the current counter, advances it
 * and puts the mode back to 0 after the last step: the second for brighten, the third for shutter
 * and circle. The drawing functions keep no state of their own, so the sequence lives in
 * CSnapshotFlash under its lock.
 */
#include "Veilcast/FrameFlash.h"

#include <math.h>
#include <string.h>

namespace {

// A negative stride passes too, as only its magnitude has to cover a row; a zero stride fails
// because a row is at least one byte.
bool Usable(const BYTE* bits, int width, int height, int stride, int bytesPerPixel)
{
    return bits != NULL && width > 0 && height > 0 && bytesPerPixel > 0
           && (stride >= width * bytesPerPixel || -stride >= width * bytesPerPixel);
}

BYTE* Row(BYTE* bits, int y, int stride)
{
    return bits + static_cast<INT_PTR>(y) * stride;
}

}  // namespace

void BrightenFrame(BYTE* bits, int width, int height, int stride, int step)
{
    if (bits == NULL || width <= 0 || height <= 0 || stride <= 0)
        return;
    size_t bytes = static_cast<size_t>(height) * static_cast<size_t>(stride);
    if (step == 0) {
        memset(bits, 255, bytes);
        return;
    }
    // From 205 upwards adding 50 would reach or pass 255, so those bytes are set to 255 instead of
    // wrapping round: 204 becomes 254, 230 becomes 255.
    for (size_t i = 0; i < bytes; ++i)
        bits[i] = bits[i] >= 205 ? 255 : static_cast<BYTE>(bits[i] + 50);
}

void ShutterFrame(BYTE* bits, int width, int height, int stride, int bytesPerPixel, int step)
{
    if (!Usable(bits, width, height, stride, bytesPerPixel))
        return;
    int x0, x1, y0, y1;
    if (step == 0) {
        x0 = width / 4, x1 = 3 * width / 4, y0 = height / 4, y1 = 3 * height / 4;
    } else {
        // The upper bounds are exclusive: 640 x 480 keeps columns 280 to 359 and rows 210 to 269.
        x0 = 7 * width / 16, x1 = 9 * width / 16, y0 = 7 * height / 16, y1 = 9 * height / 16;
    }
    const size_t pixel = static_cast<size_t>(bytesPerPixel);
    for (int y = 0; y < height; ++y) {
        BYTE* row = Row(bits, y, stride);
        if (y < y0 || y >= y1) {
            memset(row, 0, static_cast<size_t>(width) * pixel);
            continue;
        }
        memset(row, 0, static_cast<size_t>(x0) * pixel);
        memset(row + static_cast<size_t>(x1) * pixel, 0, static_cast<size_t>(width - x1) * pixel);
    }
}

void CircleFrame(BYTE* bits, int width, int height, int stride, int bytesPerPixel, int step)
{
    if (!Usable(bits, width, height, stride, bytesPerPixel))
        return;
    // The difference is negative, but only its square is used: a height of 480 gives 160 - 240 =
    // -80 at step 0 and 210 - 240 = -30 later.
    LONGLONG r = step == 0 ? height / 3 - height / 2 : 7 * height / 16 - height / 2;
    LONGLONG r2 = r * r;
    const int cx = width / 2;
    const int cy = height / 2;
    const size_t pixel = static_cast<size_t>(bytesPerPixel);
    for (int y = 0; y < height; ++y) {
        BYTE* row = Row(bits, y, stride);
        LONGLONG dy = y - cy;
        LONGLONG room = r2 - dy * dy;   // dx * dx must stay below this to keep the pixel
        if (room <= 0) {
            memset(row, 0, static_cast<size_t>(width) * pixel);
            continue;
        }
        // The largest dx with dx * dx < room.
        LONGLONG k = static_cast<LONGLONG>(sqrt(static_cast<double>(room)));
        // The floating-point root is a first guess that the two loops settle in integers. A room
        // of 6400 gives 80, whose square is not below 6400, so k drops to 79.
        while (k * k >= room)
            --k;
        while ((k + 1) * (k + 1) < room)
            ++k;
        LONGLONG first = cx - k;
        LONGLONG last = cx + k;   // inclusive
        if (first < 0)
            first = 0;
        if (last > width - 1)
            last = width - 1;
        if (first > last) {
            memset(row, 0, static_cast<size_t>(width) * pixel);
            continue;
        }
        memset(row, 0, static_cast<size_t>(first) * pixel);
        memset(row + static_cast<size_t>(last + 1) * pixel, 0, static_cast<size_t>(width - 1 - last) * pixel);
    }
}

void CSnapshotFlash::Start(int flash)
{
    CAutoLock lock(&m_csFlash);
    m_nBrightenStep = 0;
    m_nShutterStep = 0;
    m_nFlashMode = flash;
}

BOOL CSnapshotFlash::Apply(BYTE* bits, int width, int height, int stride)
{
    // The mode is read again under the lock, since Start may have changed it in between; if it was
    // cleared, the switch ends in the default case and nothing is drawn.
    if (m_nFlashMode == 0)
        return FALSE;
    CAutoLock lock(&m_csFlash);
    switch (m_nFlashMode) {
    case 1:
        BrightenFrame(bits, width, height, stride, m_nBrightenStep);
        if (++m_nBrightenStep >= 2)
            m_nFlashMode = m_nBrightenStep = 0;
        return TRUE;
    case 2:
    case 3:
        if (m_nFlashMode == 2)
            ShutterFrame(bits, width, height, stride, 3, m_nShutterStep);
        else
            CircleFrame(bits, width, height, stride, 3, m_nShutterStep);
        if (++m_nShutterStep >= 3)
            m_nFlashMode = m_nShutterStep = 0;
        return TRUE;
    default:
        return FALSE;
    }
}

/*
 * Finds, clicks and judges list items in another process's windows. Item rectangles come through
 * memory allocated in that process, clicks are posted as mouse messages, and gold is measured on
 * captured screen pixels. FindGoldFrameItem ranks items by GoldItemShare, which, like the click,
 * first needs ProgramListItemRect.
 */
#include "Program/Core/tests/ProgramEffectLists.h"

#include <commctrl.h>
#include <stdlib.h>

#include <vector>

#include "Program/Core/tests/FacettaProcess.h"

namespace
{
bool Near(DWORD bgra, int r, int g, int b, int tolerance)
{
    return abs((int)((bgra >> 16) & 0xFF) - r) <= tolerance && abs((int)((bgra >> 8) & 0xFF) - g) <= tolerance &&
           abs((int)(bgra & 0xFF) - b) <= tolerance;
}
} // namespace

bool ProgramListItemRect(HANDLE process, HWND list, int item, RECT* out)
{
    // The list fills in the RECT through a pointer valid in its own process, so the buffer has to
    // be allocated there and copied both ways.
    void* remote = ::VirtualAllocEx(process, NULL, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
    if (!remote)
        return false;
    // LVM_GETITEMRECT reads the wanted part of the item from the left field before overwriting it.
    RECT rc = {LVIR_BOUNDS, 0, 0, 0};
    SIZE_T done = 0;
    bool ok = ::WriteProcessMemory(process, remote, &rc, sizeof(rc), &done) &&
              ::SendMessageW(list, LVM_GETITEMRECT, item, (LPARAM)remote) &&
              ::ReadProcessMemory(process, remote, out, sizeof(*out), &done);
    ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return ok;
}

bool ClickProgramListItem(HANDLE process, HWND list, int item)
{
    RECT rc;
    if (!ProgramListItemRect(process, list, item, &rc))
        return false;
    LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    ::PostMessageW(list, WM_MOUSEMOVE, 0, at);
    ::PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(list, WM_LBUTTONUP, 0, at);
    return true;
}

double GoldItemShare(HANDLE process, HWND list, int item)
{
    RECT rc;
    if (!ProgramListItemRect(process, list, item, &rc))
        return -1;
    ::MapWindowPoints(list, NULL, (POINT*)&rc, 2);
    std::vector<DWORD> px;
    if (!CaptureScreenRect(rc, &px))
        return -1;
    int hits = 0;
    for (DWORD p : px)
        hits += Near(p, 0xD4, 0xA0, 0x17, 40);
    return px.empty() ? 0 : (double)hits / px.size();
}

double GoldBorderShare(HWND preview)
{
    RECT rc;
    ::GetWindowRect(preview, &rc);
    std::vector<DWORD> px;
    if (!CaptureScreenRect(rc, &px))
        return -1;
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // Only the left and right edges are sampled, over the middle half of the height. With w = 320
    // the band is 16: x runs from 1 to 15, mirrored at 318 down to 304.
    int band = w / 20, hits = 0, total = 0;
    for (int y = h / 4; y < h * 3 / 4; y += 3)
        for (int x = 1; x < band; ++x)
            for (int xx : {x, w - 1 - x})
            {
                DWORD p = px[(size_t)y * w + xx];
                hits += Near(p, 0xD4, 0xA0, 0x17, 40) || Near(p, 0x8C, 0x6A, 0x0A, 40);
                ++total;
            }
    return total ? (double)hits / total : 0;
}

int FindGoldFrameItem(HANDLE process, HWND frames)
{
    int gold = -1;
    // A share must exceed a tenth to count, so the -1 of a failed measurement cannot win; on a tie
    // the earlier item stays. Item 0 is not considered.
    double best = 0.1;
    const int count = (int)::SendMessageW(frames, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 1; i < count; ++i)
    {
        double share = GoldItemShare(process, frames, i);
        if (share > best)
            best = share, gold = i;
    }
    return gold;
}

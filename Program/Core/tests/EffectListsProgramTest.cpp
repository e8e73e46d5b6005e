// The shipped program with its built-in effects: a new install fills the five
// effect lists, and a frame effect clicked in its list shows in the standalone
// preview of the test camera and goes again on a second click.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "Program/Core/tests/FacettaProcess.h"
#include "Program/Core/tests/ProductValueGuard.h"

namespace
{
int ItemCount(HWND list)
{
    return list ? (int)::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) : -1;
}

// An item's rectangle in the list's client coordinates, read through memory of the program's process.
bool ItemRect(HANDLE process, HWND list, int item, RECT* out)
{
    void* remote = ::VirtualAllocEx(process, NULL, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
    if (!remote)
        return false;
    RECT rc = {LVIR_BOUNDS, 0, 0, 0};
    SIZE_T done = 0;
    bool ok = ::WriteProcessMemory(process, remote, &rc, sizeof(rc), &done) &&
              ::SendMessageW(list, LVM_GETITEMRECT, item, (LPARAM)remote) &&
              ::ReadProcessMemory(process, remote, out, sizeof(*out), &done);
    ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return ok;
}

// A click on the item as the mouse gives it to the list.
bool ClickItem(HANDLE process, HWND list, int item)
{
    RECT rc;
    if (!ItemRect(process, list, item, &rc))
        return false;
    LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    ::PostMessageW(list, WM_MOUSEMOVE, 0, at);
    ::PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(list, WM_LBUTTONUP, 0, at);
    return true;
}

bool Near(DWORD bgra, int r, int g, int b, int tolerance)
{
    return abs((int)((bgra >> 16) & 0xFF) - r) <= tolerance && abs((int)((bgra >> 8) & 0xFF) - g) <= tolerance &&
           abs((int)(bgra & 0xFF) - b) <= tolerance;
}

// The share of the item's thumbnail in the "Gold Frame" colours, as the list shows it.
double GoldItemShare(HANDLE process, HWND list, int item)
{
    RECT rc;
    if (!ItemRect(process, list, item, &rc))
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

// The share of the preview's outer band (the frame effect's border) in the
// built-in "Gold Frame" colours.
double GoldBorderShare(HWND preview)
{
    RECT rc;
    ::GetWindowRect(preview, &rc);
    std::vector<DWORD> px;
    if (!CaptureScreenRect(rc, &px))
        return -1;
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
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

template <class F>
bool WaitFor(F done, DWORD ms)
{
    for (DWORD start = ::GetTickCount(); !done(); ::Sleep(100))
        if (::GetTickCount() - start > ms)
            return false;
    return true;
}
} // namespace

TEST(EffectListsProgram, ANewInstallShowsEveryBuiltInEffectAndAFrameEffectChangesThePreview)
{
    CProductValueGuard corner(L"StandaloneTopLeft");
    CFacettaProcess program;
    ASSERT_TRUE(program.Start());
    HWND frame = program.WaitForFrame();
    ASSERT_TRUE(frame);
    // The "More effect" entries lead the Emotion and Frame lists; three built-in effects each.
    const struct
    {
        UINT id;
        int count;
        const char* name;
    } lists[] = {{163, 4, "emotion"}, {1021, 3, "avatar"}, {166, 4, "frame"}, {305, 3, "effect"}, {306, 3, "distortion"}};
    for (const auto& l : lists)
    {
        HWND list = ::GetDlgItem(frame, l.id);
        EXPECT_TRUE(WaitFor([&] { return ItemCount(list) == l.count; }, 20000))
            << l.name << " list holds " << ItemCount(list);
    }
    HWND preview = NULL;
    ASSERT_TRUE(WaitFor([&] { return (preview = FindPreviewWindow(frame)) != NULL; }, 20000));
    std::vector<DWORD> shot;
    RECT wr;
    ::GetWindowRect(frame, &wr);
    if (CaptureShownWindow(frame, &shot))
        SavePngFile(shot, wr.right - wr.left, wr.bottom - wr.top, FacettaProgramFolder() + L"..\\testbin\\effect-lists.png");

    // The plain camera picture first.
    EXPECT_TRUE(WaitFor([&] { return GoldBorderShare(preview) < 0.2; }, 10000)) << GoldBorderShare(preview);
    ::SendMessageW(frame, WM_COMMAND, 135, 0);
    HWND frames = ::GetDlgItem(frame, 166);
    ASSERT_TRUE(::IsWindowVisible(frames));
    // The Gold Frame is the item whose thumbnail (the effect drawn on the camera picture) is gold.
    int gold = -1;
    double best = 0;
    EXPECT_TRUE(WaitFor([&] {
        for (int i = 1; i < ItemCount(frames); ++i)
        {
            double share = GoldItemShare(program.ProcessHandle(), frames, i);
            if (share > best)
                best = share, gold = i;
        }
        return best > 0.1;
    }, 10000)) << "no item shows the gold frame: " << best;
    ASSERT_GE(gold, 1);
    ASSERT_TRUE(ClickItem(program.ProcessHandle(), frames, gold));
    EXPECT_TRUE(WaitFor([&] { return GoldBorderShare(preview) > 0.8; }, 10000)) << GoldBorderShare(preview);
    ::GetWindowRect(frame, &wr);
    if (CaptureShownWindow(frame, &shot))
        SavePngFile(shot, wr.right - wr.left, wr.bottom - wr.top,
                    FacettaProgramFolder() + L"..\\testbin\\effect-applied.png");
    // A second click takes it off again.
    // Posted clicks never turn into a double click.
    ASSERT_TRUE(ClickItem(program.ProcessHandle(), frames, gold));
    EXPECT_TRUE(WaitFor([&] { return GoldBorderShare(preview) < 0.2; }, 10000)) << GoldBorderShare(preview);
    ::PostMessageW(frame, WM_COMMAND, 134, 0);
    EXPECT_TRUE(program.WaitForExit(30000));
}

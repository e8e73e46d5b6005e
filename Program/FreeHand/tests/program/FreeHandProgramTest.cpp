// The shipped program in standalone mode on the test camera, driven as a user
// drives it: the free-hand button opens the drawing palette beside the preview,
// a pen stroke dragged over the preview window shows in the preview in red, and
// closing the main window with the palette open ends the program.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Program/Common/Preference.h"
#include "Program/Core/tests/FacettaProcess.h"
#include "Program/Core/tests/ProductValueGuard.h"

namespace
{
// The program's visible dialog window owned by the frame: the drawing palette.
HWND FindPalette(const CFacettaProcess& program, HWND frame)
{
    for (HWND w : FindTopWindows(L"#32770", program.ProcessId()))
        if (::IsWindowVisible(w) && ::GetWindow(w, GW_OWNER) == frame)
            return w;
    return NULL;
}

bool Red(DWORD bgra)
{
    return ((bgra >> 16) & 0xFF) > 200 && ((bgra >> 8) & 0xFF) < 70 && (bgra & 0xFF) < 70;
}
} // namespace

TEST(FreeHandProgram, APenStrokeOverThePreviewShowsInRed)
{
    CProductValueGuard large(L"LargeSkinAlways");
    SetPrefFlag(FALSE, L"LargeSkinAlways");
    CProductValueGuard corner(L"StandaloneTopLeft");
    CProductValueGuard pen(L"PenWidthIndex"), eraser(L"EraserWidthIndex"), colour(L"PenColorIndex"),
        stamp(L"StampStyleIndex");
    SetPrefDword(3, L"PenWidthIndex");
    SetPrefDword(0, L"PenColorIndex");
    CFacettaProcess program;
    ASSERT_TRUE(program.Start());
    HWND frame = program.WaitForFrame();
    ASSERT_TRUE(frame);
    // The preview window shows before the mode switch has started the camera; the
    // free-hand button stays off until it has, so the press waits for it as a user's does.
    ASSERT_TRUE(WaitUntil(20000, IsStandaloneFrameReady, frame)) << "no preview window shown";
    ASSERT_TRUE(WaitUntil(10000, IsFreeHandButtonEnabled, frame)) << "the free-hand button stays off";
    HWND preview = FindPreviewWindow(frame);
    ASSERT_TRUE(preview);
    ::PostMessageW(frame, WM_COMMAND, 1026, 0);
    HWND palette = NULL;
    for (int i = 0; i < 50 && !palette; ++i, ::Sleep(100))
        palette = FindPalette(program, frame);
    ASSERT_TRUE(palette) << "the drawing palette did not open";
    RECT pr, fr;
    ::GetWindowRect(preview, &pr);
    ::GetWindowRect(palette, &fr);
    EXPECT_EQ(fr.left, pr.right - 20);
    EXPECT_EQ(fr.top, pr.top + 20);
    // A stroke across the middle of the preview, as the mouse drags it.
    RECT client;
    ::GetClientRect(preview, &client);
    int y = client.bottom / 2;
    ::PostMessageW(preview, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, y));
    for (int x = 30; x <= client.right - 20; x += 10)
        ::PostMessageW(preview, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
    ::PostMessageW(preview, WM_LBUTTONUP, 0, MAKELPARAM(client.right - 20, y));
    bool drawn = false;
    std::vector<DWORD> pixels;
    int w = pr.right - pr.left, h = pr.bottom - pr.top;
    for (int look = 0; look < 30 && !drawn; ++look)
    {
        ::Sleep(200);
        if (!CaptureScreenRect(pr, &pixels))
            continue;
        drawn = Red(pixels[(size_t)y * w + w / 4]) && Red(pixels[(size_t)y * w + w / 2]) &&
                Red(pixels[(size_t)y * w + 3 * w / 4]) && !Red(pixels[(size_t)(y - 40) * w + w / 2]) &&
                !Red(pixels[(size_t)(y + 40) * w + w / 2]);
    }
    if (!pixels.empty())
        SavePngFile(pixels, w, h, FacettaProgramFolder() + L"..\\testbin\\freehand-program-stroke.png");
    EXPECT_TRUE(drawn) << "no red stroke across the preview";
    // The main window closes with the palette open; the program ends.
    ::PostMessageW(frame, WM_COMMAND, 134, 0);
    EXPECT_TRUE(program.WaitForExit(30000));
}

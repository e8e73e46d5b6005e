// The shipped program with its built-in effects: a new install fills the five
// effect lists, and a frame effect clicked in its list shows in the standalone
// preview of the test camera and goes again on a second click.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "Program/Core/tests/FacettaProcess.h"
#include "Program/Core/tests/ProgramEffectLists.h"
#include "Program/Core/tests/ProductValueGuard.h"

namespace
{
int ItemCount(HWND list)
{
    return list ? (int)::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) : -1;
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
    EXPECT_TRUE(WaitFor([&] { return (gold = FindGoldFrameItem(program.ProcessHandle(), frames)) >= 1; }, 10000))
        << "no item shows the gold frame";
    ASSERT_GE(gold, 1);
    ASSERT_TRUE(ClickProgramListItem(program.ProcessHandle(), frames, gold));
    EXPECT_TRUE(WaitFor([&] { return GoldBorderShare(preview) > 0.8; }, 10000)) << GoldBorderShare(preview);
    ::GetWindowRect(frame, &wr);
    if (CaptureShownWindow(frame, &shot))
        SavePngFile(shot, wr.right - wr.left, wr.bottom - wr.top,
                    FacettaProgramFolder() + L"..\\testbin\\effect-applied.png");
    // A second click takes it off again.
    // Posted clicks never turn into a double click.
    ASSERT_TRUE(ClickProgramListItem(program.ProcessHandle(), frames, gold));
    EXPECT_TRUE(WaitFor([&] { return GoldBorderShare(preview) < 0.2; }, 10000)) << GoldBorderShare(preview);
    ::PostMessageW(frame, WM_COMMAND, 134, 0);
    EXPECT_TRUE(program.WaitForExit(30000));
}

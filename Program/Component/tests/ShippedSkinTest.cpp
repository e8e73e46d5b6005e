// Every skin that ships: it loads, names only pictures and rectangles it has,
// its controls have ids in Resource.h, and a dialog built from it paints.
#include <gtest/gtest.h>

#include "Program/Component/tests/ToolkitTestKit.h"

namespace {

// Returns bare file names without the folder, or an empty list if nothing matches. A find result
// of 0 means that the name starts with the prefix, so skin_TestDialog.xml is left out.
std::vector<std::wstring> ShippedSkins()
{
    std::vector<std::wstring> out;
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((CTestAppServices::SkinFolder() + L"skin_*.xml").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    do
    {
        std::wstring n = fd.cFileName;
        if (n.find(L"skin_Test") != 0 && n.find(L"skin_Fault") != 0)
            out.push_back(n);
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
    return out;
}

TEST(ShippedSkins, EveryStyleAndSkinLoadsWithoutAComplaint)
{
    // The skin list is the same for both runs. Only the resolution given to the services differs.
    for (const wchar_t* res : {L"1024x768", L"1280x1024"})
    {
        CLogCapture log;
        CTestAppServices app(res);
        ASSERT_TRUE(app.GetLayoutMgr()->IsLoaded()) << log.All();
        std::vector<std::wstring> skins = ShippedSkins();
        // Without a lower bound, an empty list would let the loop below pass without testing
        // anything.
        EXPECT_GE(skins.size(), 19u);
        for (const auto& skin : skins)
        {
            // Cleared for each skin, so that a complaint is reported under the skin that caused
            // it.
            log.Clear();
            CTestSkinDialog dlg(app.GetLayoutMgr(), skin.c_str());
            ASSERT_TRUE(dlg.CreateModeless());
            dlg.ShowWindow(SW_SHOWNA);
            dlg.RedrawWindow();
            PumpMessages(20);
            // Fetched after creation and used only before DestroyWindow, since the layout goes
            // away with the window.
            CTessary* layout = dlg.Layout();
            ASSERT_NE(layout, nullptr);
            EXPECT_TRUE(layout->IsLoaded()) << skin;
            // Each control of the skin was made, with its id.
            EXPECT_EQ(dlg.Factory()->GetCtrlCount(), layout->GetCtrlCount()) << skin;
            // Receives each loaded picture and is deleted at once. Controls without a picture
            // attribute return null and are skipped.
            HBITMAP bmp = NULL;
            for (int i = 0; i < layout->GetCtrlCount(); ++i)
                if (LPCWSTR p = layout->GetCtrlAttr(i, L"picture"))
                {
                    EXPECT_GE(layout->LoadImageTag(p, bmp), 0) << p;
                    ::DeleteObject(bmp);
                }
            EXPECT_TRUE(log.m_lines.empty()) << skin << ":\n" << log.All();
            // The file name holds the skin but not the resolution, so saving both runs would
            // overwrite the first picture.
            if (std::wstring(res) == L"1024x768")
            {
                ::CreateDirectoryW(L"screenshots", NULL);
                SavePng(CaptureWindow(dlg.GetSafeHwnd()), L"screenshots\\" + skin + L".png");
            }
            dlg.DestroyWindow();
        }
    }
}

TEST(ShippedSkins, MainFrameLayoutsPaintAtTheirWindowSizes)
{
    static const struct
    {
        // View index, then the width and height its window is given. Views 5 and 6 share one size.
        int view, w, h;
    } layouts[] = {{0, 323, 638}, {1, 323, 698}, {2, 262, 588}, {3, 262, 636}, {4, 800, 545}, {5, 1024, 736}, {6, 1024, 736}};
    CLogCapture log;
    CTestAppServices app;
    for (const auto& l : layouts)
    {
        RECT view = {0, 0, l.w, l.h};
        CTestSkinDialog dlg(app.GetLayoutMgr(), L"skin_MainFrame.xml", NULL, &view);
        // Set before the window is created, so that the first layout already uses this view.
        dlg.m_skinLayout.m_nViewIndex = l.view;
        ASSERT_TRUE(dlg.CreateModeless());
        dlg.SetWindowPos(NULL, 0, 0, l.w, l.h, SWP_NOMOVE | SWP_NOZORDER);
        dlg.ShowWindow(SW_SHOWNA);
        dlg.RedrawWindow();
        PumpMessages(40);
        WindowPicture shot = CaptureWindow(dlg.GetSafeHwnd());
        EXPECT_EQ(shot.width, l.w);
        // The rounded corner is the key colour of the window's shape.
        EXPECT_EQ(shot.pixels[0] & 0xFFFFFF, 0xFF00FFu);
        wchar_t name[64];
        swprintf(name, 64, L"screenshots\\MainFrame_view%d.png", l.view);
        ::CreateDirectoryW(L"screenshots", NULL);
        SavePng(shot, name);
        dlg.DestroyWindow();
    }
    // One log covers all the views, so a line here does not by itself tell which view caused it.
    EXPECT_TRUE(log.m_lines.empty()) << log.All();
}

} // namespace

// Drawing as a user draws, on real pictures. Standalone: the engine previews a
// 640 x 480 test camera, the dialog at the 2.0 scale sends the preview window's
// strokes (pen, an eraser stroke across it, a stamp) and the engine's picture
// shows them at their places and widths. IM: a messenger stand-in runs the
// virtual camera, mouse strokes on the dialog's canvas go out as requests, and
// the output frames (and the canvas that shows them) carry the line.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Program/Channel/VideoEffect.h"
#include "Program/Channel/VideoEffectRequests.h"
#include "Program/Channel/tests/ChannelTestSupport.h"
#include "Program/Common/GdiplusStart.h"
#include "Program/Core/FxRecWrapper.h"
#include "Program/Core/IMMode.h"
#include "Program/Core/MainFrame.h"
#include "Program/Component/tests/ToolkitTestKit.h"
#include "Program/FreeHand/FreeHandDrawDlg.h"
#include "Program/FreeHand/FreeHandResources.h"
#include "Program/FreeHand/IMFreeHandTarget.h"
#include "Program/FreeHand/StandaloneFreeHandTarget.h"
#include "Program/Core/tests/ProductValueGuard.h"
#include "Reelcore/Include/IReelcore.h"
#include "TestSupport/Lib/MessagePump.h"
#include "TestSupport/Lib/Picture.h"
#include "TestSupport/Lib/TestCameraControl.h"

using TestSupport::Picture;

namespace
{
// The dialog's four stored choices, at their defaults for the test and put back after it
// (the engine's COM classes are looked up in the real registry: no sandbox here).
struct CChoicesAtDefaults
{
    CProductValueGuard pen{L"PenWidthIndex"}, eraser{L"EraserWidthIndex"}, colour{L"PenColorIndex"},
        stamp{L"StampStyleIndex"};
    CChoicesAtDefaults()
    {
        SetPrefDword(3, L"PenWidthIndex");
        SetPrefDword(3, L"EraserWidthIndex");
        SetPrefDword(0, L"PenColorIndex");
        SetPrefDword(0, L"StampStyleIndex");
    }
};

bool RedAt(const Picture& p, int x, int y)
{
    const TestPattern::Rgb& c = p.At(x, y);
    return c.r > 200 && c.g < 70 && c.b < 70;
}

// A popup standing in for the frame: the dialog's parent and owner.
class CParent : public CWnd
{
public:
    CParent() { CreateEx(WS_EX_TOOLWINDOW, NULL, L"DrawingParent", WS_POPUP, 0, 0, 50, 50, NULL, NULL); }
    ~CParent() override
    {
        if (GetSafeHwnd())
            DestroyWindow();
    }
};

struct CTempPicture
{
    explicit CTempPicture(const wchar_t* name)
    {
        WCHAR dir[MAX_PATH];
        ::GetTempPathW(MAX_PATH, dir);
        path = std::wstring(dir) + L"FreeHand-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + name;
        ::DeleteFileW(path.c_str());
    }
    ~CTempPicture() { ::DeleteFileW(path.c_str()); }
    std::wstring path;
};

int CapIndex(IReelcore* engine, int width, int height)
{
    int count = 0;
    if (!engine || FAILED(engine->EnumVideoCap()) || FAILED(engine->GetVideoCapCount(&count)))
        return -1;
    for (int i = 0; i < count; ++i)
    {
        int size[2] = {0, 0};
        if (SUCCEEDED(engine->GetVideoCapInfo(i, FXR_CAPINFO_SIZE, size)) && size[0] == width && size[1] == height)
            return i;
    }
    return -1;
}
} // namespace

TEST(FreeHandDrawing, StandalonePenEraserAndStampAppearInTheEnginesPictureAtTwiceTheWidth)
{
    StartGdiplus();
    CChoicesAtDefaults choices;
    TestSupport::CTestCameraDevice camera(
        TestSupport::CTestCameraDevice::Spec({TestPattern::PixelFormat::RGB24}, false));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CParent owner;
    std::unique_ptr<CFxRecWrapper> wrapper(CFxRecWrapper::CreateWithEngine(owner.GetSafeHwnd()));
    ASSERT_TRUE(wrapper && wrapper->HasEngine());
    ASSERT_HRESULT_SUCCEEDED(wrapper->EnumDevices());
    ASSERT_HRESULT_SUCCEEDED(wrapper->SelectDeviceByName(camera.FriendlyName().c_str()));
    int cap = CapIndex(wrapper->GetEngine(), 640, 480);
    ASSERT_GE(cap, 0) << "the camera offers 640 x 480";
    ASSERT_HRESULT_SUCCEEDED(wrapper->SetVideoCap(&cap));
    ASSERT_EQ(wrapper->StartPreview(0, FALSE), S_OK);
    TestSupport::PumpMessagesUntil(500, [] { return false; });

    CTestAppServices app;
    CFreeHandDrawDlg dlg(&owner, app.GetLayoutMgr());
    ASSERT_TRUE(dlg.CreateDialogWindow(&owner));
    dlg.SetDrawTarget(new CStandaloneFreeHandTarget(wrapper.get()));
    // The 640 x 480 preview: scale 640 / 320.
    dlg.OpenStandalone(2.0f, RECT{0, 0, 640, 480}, POINT{660, 20});
    dlg.EnableTarget();
    dlg.ShowDialog(SW_SHOW);

    // The pen (red, 18 x 2 = 36 pixels) across at y = 120, as the preview window feeds it.
    POINT p = {80, 120};
    dlg.BeginStroke(&p);
    for (int x = 100; x <= 560; x += 20)
    {
        p.x = x;
        dlg.ContinueStroke(&p);
    }
    dlg.EndStroke(&p);
    // The eraser (10 x 2 = 20 pixels) down through the line at x = 320.
    ::SendMessageW(dlg.GetSafeHwnd(), WM_COMMAND, IDC_FREEHAND_TOOL_ERASER, 0);
    p = POINT{320, 40};
    dlg.BeginStroke(&p);
    for (int y = 60; y <= 200; y += 20)
    {
        p.y = y;
        dlg.ContinueStroke(&p);
    }
    dlg.EndStroke(&p);
    // One stamp (the first shape, 24 pixels at twice the size) at (480, 330).
    ::SendMessageW(dlg.GetSafeHwnd(), WM_COMMAND, IDC_FREEHAND_TOOL_STAMP, 0);
    p = POINT{480, 330};
    dlg.BeginStroke(&p);
    dlg.EndStroke(&p);

    Picture picture;
    bool seen = false;
    std::string why;
    for (int look = 0; look < 10 && !seen; ++look)
    {
        TestSupport::PumpMessagesUntil(200, [] { return false; });
        CTempPicture file(L"standalone.bmp");
        if (FAILED(wrapper->SaveSnapshot(file.path.c_str(), 0)) || !TestSupport::LoadPicture(file.path.c_str(), &picture))
            continue;
        if (picture.width != 640 || picture.height != 480)
        {
            why = "picture " + std::to_string(picture.width) + "x" + std::to_string(picture.height);
            continue;
        }
        struct
        {
            int x, y;
            bool red;
            const char* what;
        } checks[] = {
            {120, 120, true, "pen line"},          {540, 120, true, "pen line's end"},
            {200, 104, true, "inside the 36-pixel width"}, {200, 136, true, "inside the 36-pixel width"},
            {200, 96, false, "above the line"},    {200, 144, false, "below the line"},
            {320, 120, false, "erased"},           {306, 120, true, "beside the eraser's 20 pixels"},
            {334, 120, true, "beside the eraser's 20 pixels"}, {480, 330, true, "stamp centre"},
            {480, 290, false, "outside the stamp"}, {440, 330, false, "outside the stamp"},
        };
        seen = true;
        why.clear();
        for (const auto& c : checks)
            if (RedAt(picture, c.x, c.y) != c.red)
            {
                seen = false;
                why += std::string(" ") + c.what;
            }
    }
    EXPECT_TRUE(seen) << why;
    dlg.DestroyWindow();
    wrapper->StopPreview();
}

namespace
{
struct CImSession
{
    TestSupport::CTestCameraDevice extra{TestSupport::CTestCameraDevice::Spec({TestPattern::PixelFormat::RGB24})};
    ChannelTest::CFrameWindow frame;
    ChannelTest::CMessengerProcess messenger{L"Valdrex Test Camera RGB24"};
    // The IM mode on the recording window as its frame; its client is the channel end.
    CImSession() { owner.Attach(frame.Handle()); }
    ~CImSession()
    {
        mode.reset();
        owner.Detach();
    }
    CMainFrame owner;
    std::unique_ptr<CIM_Mode> mode{new CIM_Mode(&owner, NULL)};
    CVideoEffect& effect{*mode->GetVideoEffect()};
};

// Red at (x, y) of an output frame: 32-bit rows, bottom row first.
bool RedInFrame(const ChannelTest::FrameMessage& m, int x, int y)
{
    int w = (int)m.format[0], h = (int)m.format[1], stride = (int)m.format[2];
    if (x < 0 || y < 0 || x >= w || y >= h || m.data.size() < (size_t)stride * h)
        return false;
    const BYTE* px = m.data.data() + (size_t)(h - 1 - y) * stride + x * 4;
    return px[2] > 200 && px[1] < 70 && px[0] < 70;
}
} // namespace

TEST(FreeHandDrawing, IMMouseStrokesOnTheCanvasReachTheMessengersPicture)
{
    StartGdiplus();
    CChoicesAtDefaults choices;
    CImSession s;
    ASSERT_FALSE(s.messenger.Rendezvous().empty());
    ASSERT_TRUE(s.effect.Initialize(s.messenger.Rendezvous().c_str(), s.frame.Handle()));
    CTestAppServices app;
    CParent owner;
    CFreeHandDrawDlg dlg(&owner, app.GetLayoutMgr());
    ASSERT_TRUE(dlg.CreateDialogWindow(&owner));
    CIMFreeHandTarget* target = new CIMFreeHandTarget(s.mode.get());
    dlg.SetDrawTarget(target);
    target->SetOutputFrameFormat(320, 240);
    dlg.OpenIM();
    dlg.EnableTarget();
    dlg.ShowDialog(SW_SHOW);
    EXPECT_TRUE(s.mode->m_nFreeHandTimer);
    // A pen stroke with the mouse on the canvas: an L from (32, 48) right to (160, 48), down to (160, 192).
    const RECT& c = dlg.GetCanvasRect();
    HWND h = dlg.GetSafeHwnd();
    auto mouse = [&](UINT msg, int x, int y) {
        ::SendMessageW(h, msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(c.left + x, c.top + y));
    };
    mouse(WM_LBUTTONDOWN, 32, 48);
    for (int x = 40; x <= 160; x += 8)
        mouse(WM_MOUSEMOVE, x, 48);
    for (int y = 56; y <= 192; y += 8)
        mouse(WM_MOUSEMOVE, 160, y);
    mouse(WM_LBUTTONUP, 160, 192);
    bool drawn = false, shown = false;
    for (int i = 0; i < 25 && !(drawn && shown); ++i)
    {
        s.frame.Pump(150);
        s.frame.Clear();
        if (s.effect.ReadOutputFrame() != S_OK || !s.frame.Last(WM_OUTPUT_FRAME))
            continue;
        const ChannelTest::FrameMessage& m = *s.frame.Last(WM_OUTPUT_FRAME);
        // Both legs, and nothing on the diagonal between the ends (the moves kept their order).
        drawn = RedInFrame(m, 96, 48) && RedInFrame(m, 160, 120) && RedInFrame(m, 160, 180) && !RedInFrame(m, 96, 120);
        // The canvas shows the frame as the frame's handler hands it over.
        if (drawn && m.format[0] == 320 && m.format[1] == 240)
        {
            dlg.UpdateCanvasFrame((const DWORD*)m.data.data(), TRUE);
            WindowPicture shot = CaptureWindow(dlg.GetCanvasWindow()->GetSafeHwnd());
            shown = shot.width == 320 && (shot.pixels[(size_t)48 * 320 + 96] & 0xFFFFFF) > 0xC80000 &&
                    (shot.pixels[(size_t)48 * 320 + 96] & 0xFF00) < 0x4600;
        }
    }
    EXPECT_TRUE(drawn) << "the stroke in the output frames";
    EXPECT_TRUE(shown) << "the stroke on the dialog's canvas";
    dlg.DestroyWindow();
    EXPECT_FALSE(target == nullptr);
    s.effect.Uninitialize();
    EXPECT_EQ(s.messenger.Quit(), 0);
}

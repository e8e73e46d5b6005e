// The count-down on the virtual camera: a real Wine graph runs the filter on the test camera into
// a Sample Grabber while the count-down sends its pictures to the filter's overlay, from picture
// files of several pixel formats. The three thirds of the count-down (red, green, blue pictures)
// show in the delivered frames in order (a block in the lower left quarter), and once it ends the frames are the camera's again.
#include <gtest/gtest.h>

#include "Program/Component/CountDown.h"

#include <windows.h>
#include <dshow.h>
#ifdef SubclassWindow
#undef SubclassWindow
#endif

#include <initguid.h>
#include "TestSupport/Lib/LastRelease.h"
#include "Veilcast/ISetWebCameraProperty.h"
#include "Veilcast/IWebCamEffectSetting.h"
#include "Veilcast/VeilcastIds.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Com/ComPtr.h"
#include "Platform/DShow/MediaType.h"
#include "Program/Component/CountDown.h"
#include "Program/Component/tests/CountDownPictures.h"
#include "TestSupport/Lib/GrabberGraph.h"
#include "TestSupport/Lib/PatternCheck.h"

using namespace CountDownTest;
using TestSupport::CGrabberGraph;
using TestSupport::GrabbedFrame;
using TestSupport::Picture;

namespace {

const wchar_t kCamera[] = L"Valdrex Test Camera RGB24";

// This program's saved camera choice (the filter reads it when it lists the cameras).
class CHostChoice
{
public:
    // The key is named after the running program without folder and extension, so
    // C:\bin\graph_tests.exe gives a key ending in graph_tests. Without a dot in the name,
    // find_last_of returns npos and substr keeps the whole name.
    CHostChoice()
    {
        WCHAR exe[MAX_PATH] = L"";
        GetModuleFileNameW(NULL, exe, MAX_PATH);
        std::wstring name = exe;
        name = name.substr(name.find_last_of(L"\\/") + 1);
        name = name.substr(0, name.find_last_of(L'.'));
        m_key = L"SOFTWARE\\Norvane\\Facetta\\" + name;
        HKEY key = NULL;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, m_key.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL) == ERROR_SUCCESS) {
            // The array starts zeroed and at most 127 characters are copied, so the text stays
            // terminated. The whole array is stored, padding included, as a fixed-size binary
            // value.
            WCHAR value[128] = {};
            wcsncpy(value, kCamera, 127);
            RegSetValueExW(key, L"DeviceName", 0, REG_BINARY, reinterpret_cast<BYTE*>(value), sizeof(value));
            RegCloseKey(key);
        }
    }
    // Removing the key ends the choice with the object's scope, so it does not outlast the block
    // that checks the camera's name.
    ~CHostChoice() { RegDeleteKeyW(HKEY_CURRENT_USER, m_key.c_str()); }

private:
    std::wstring m_key;
};

// Dispatches this thread's messages for about ms milliseconds, with at least one pass even for 0.
// The signed difference keeps the end test right when the tick count wraps: with end at 0x10 and
// the clock still at 0xFFFFFFF0, it is -32 and the loop goes on.
void Pump(DWORD ms)
{
    const DWORD end = GetTickCount() + ms;
    do {
        MSG msg;
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    } while (static_cast<LONG>(GetTickCount() - end) < 0);
}

// 'R', 'G', 'B' for a frame whose sampled pixel is that overlay colour, '-' otherwise.
char Classify(const TestPattern::Rgb& p)
{
    // No channel can be both at least 200 and at most 60, so at most one of the three tests can
    // hold and their order does not matter. (210, 40, 30) gives 'R', while (210, 100, 30) gives
    // '-'.
    if (p.r >= 200 && p.g <= 60 && p.b <= 60)
        return 'R';
    if (p.g >= 200 && p.r <= 60 && p.b <= 60)
        return 'G';
    if (p.b >= 200 && p.r <= 60 && p.g <= 60)
        return 'B';
    return '-';
}

// Offers an RGB24 format of the given size to the filter's first pin through IAMStreamConfig. The
// test calls it before the graph is built, so the size is set when the pins connect.
HRESULT SetOutputSize(IBaseFilter* filter, int width, int height)
{
    CMediaType type;
    type.SetType(&MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_RGB24);
    type.SetFormatType(&FORMAT_VideoInfo);
    VIDEOINFOHEADER* info = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    // Zeroing also sets what is not filled in below: empty source and target rectangles, no frame
    // duration, and biCompression as BI_RGB.
    ZeroMemory(info, sizeof(*info));
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = height;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 24;
    // DIB rows are padded to a multiple of 4 bytes. A width of 320 needs 960 bytes as it is, while
    // 322 needs 966 and is rounded up to 968.
    info->bmiHeader.biSizeImage = ((width * 3 + 3) & ~3) * height;
    CComPtr<IEnumPins> pins;
    HRESULT hr = filter->EnumPins(&pins);
    if (FAILED(hr))
        return hr;
    CComPtr<IPin> pin;
    // Next returns S_FALSE, which is a success code, when there is no pin to give, so the test is
    // for S_OK and not FAILED.
    if (pins->Next(1, &pin, NULL) != S_OK)
        return E_FAIL;
    CComPtr<IAMStreamConfig> config;
    hr = pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config));
    return FAILED(hr) ? hr : config->SetFormat(&type);
}

class CountDownOnTheCamera : public ::testing::TestWithParam<FormatCase>
{
};

}  // namespace

// Runs once for each picture format. The camera stream is already running when the count-down
// starts; each frame kept meanwhile is reduced to one letter, and the order rules are then checked
// on the resulting string.
TEST_P(CountDownOnTheCamera, PicturesAppearInTheDeliveredFramesInOrder)
{
    const FormatCase& c = GetParam();
    CPictureFolder pictures(c.format, 64, 48);
    ASSERT_TRUE(pictures.Ok());
    CCountDownFrames::LoadFrom(pictures.Folder().c_str());
    ASSERT_EQ(CCountDownFrames::LoadedCount(), 72);

    CComPtr<IBaseFilter> veilcast;
    {
        // The choice has to be in the registry before the filter lists the cameras, so it is made
        // ahead of CoCreateInstance and dropped once the camera's name is confirmed.
        CHostChoice choice;
        ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_ZVWebCamSource, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                                  reinterpret_cast<void**>(&veilcast)));
        CComPtr<ISetWebCameraProperty> property;
        ASSERT_HRESULT_SUCCEEDED(veilcast->QueryInterface(IID_ISetWebCameraProperty, reinterpret_cast<void**>(&property)));
        // As the capture engine holds it: outside IM mode.
        property->SetIMMode(FALSE);
        int count = 0;
        ASSERT_HRESULT_SUCCEEDED(property->GetDeviceCount(&count));
        // The two calls below are not checked themselves. If they leave index at -1 and name
        // empty, the name comparison fails.
        int index = -1;
        property->GetCurrentDevice(&index);
        WCHAR name[256] = L"";
        property->GetDeviceName(index, name);
        ASSERT_STREQ(name, kCamera);
    }
    CComPtr<IWebCamEffectSetting> effects;
    ASSERT_HRESULT_SUCCEEDED(veilcast->QueryInterface(IID_IWebCamEffectSetting, reinterpret_cast<void**>(&effects)));
    ASSERT_HRESULT_SUCCEEDED(SetOutputSize(veilcast, 320, 240));

    CGrabberGraph g;
    // Only the major type and subtype are named, which leaves the frame size open to the one set
    // on the pin above.
    CMediaType partial;
    partial.SetType(&MEDIATYPE_Video);
    partial.SetSubtype(&MEDIASUBTYPE_RGB24);
    ASSERT_HRESULT_SUCCEEDED(g.Build(veilcast, &partial, NULL, false));
    ASSERT_HRESULT_SUCCEEDED(g.Run());
    // Three frames prove that the stream flows, so the graph's start-up does not eat into the
    // count-down.
    ASSERT_TRUE(g.WaitForFrames(3, 10000));

    CCountDownOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, NULL, L"owner", WS_POPUP, 0, 0, 10, 10, NULL, NULL));
    CCountDownOverlayOf<IWebCamEffectSetting> overlay(effects);
    // The count-down is given the addresses of owner and overlay. It is declared after both and
    // therefore destroyed before them.
    CCountDown countDown(&owner, &overlay);
    owner.m_pCountDown = &countDown;
    int completed = 0;
    // Starts at 1 so that the 0 expected later can only come from the callback, which reads the
    // overlay's state at the moment of completion.
    BYTE enabledAtEnd = 1;
    // The limit is raised to make room for the frames of the whole run, and the frames from before
    // the start are dropped so they do not lead the sequence.
    g.SetKeepLimit(1000);
    g.ClearFrames();
    countDown.Start([&] {
        ++completed;
        enabledAtEnd = effects->IsOverlayImageEnabled();
    });
    // Checked before any message is pumped: Start itself must have switched the overlay on.
    EXPECT_TRUE(effects->IsOverlayImageEnabled());
    const DWORD start = GetTickCount();
    // Pumps instead of just sleeping, because the owner window belongs to this thread. After 10
    // seconds the loop gives up and the assertion below fails, so the test cannot hang here.
    while (completed == 0 && GetTickCount() - start < 10000)
        Pump(20);
    ASSERT_EQ(completed, 1);
    EXPECT_EQ(enabledAtEnd, 0);
    std::vector<GrabbedFrame> during = g.Frames();

    const bool alpha = HasAlpha(c.format);
    std::string sequence;
    int wrongRight = 0;
    std::string failure;
    for (const GrabbedFrame& frame : during) {
        Picture picture;
        ASSERT_TRUE(g.Decode(frame, &picture));
        const int w = picture.width, h = picture.height;
        // In a 320 x 240 frame this samples (80, 180), the middle of the lower left quarter; the
        // right-hand sample further down is (240, 180).
        const char left = Classify(picture.At(w / 4, h * 3 / 4));
        sequence += left;
        if (left == '-')
            continue;
        // The right half: the camera's picture under a transparent overlay, black under an opaque one.
        const TestPattern::Rgb& right = picture.At(w * 3 / 4, h * 3 / 4);
        if (alpha) {
            DWORD number = 0;
            // The frame carries its number in the pattern, so the expected picture is built for
            // exactly this frame. A channel may be off by up to 24: for 128, 152 passes and 153
            // fails.
            if (!TestSupport::ReadPatternFrame(picture, &number)) {
                ++wrongRight;
                failure = "frame number unreadable";
                continue;
            }
            Picture expected = TestSupport::ExpectedPicture(number, w, h);
            const TestPattern::Rgb& e = expected.At(w * 3 / 4, h * 3 / 4);
            if (abs(right.r - e.r) > 24 || abs(right.g - e.g) > 24 || abs(right.b - e.b) > 24) {
                ++wrongRight;
                failure = "right half is not the camera's";
            }
        } else if (right.r > 30 || right.g > 30 || right.b > 30) {
            // Channels up to 30 still count as black. Faults are counted, not asserted, so the
            // message can show the complete sequence with the last reason.
            ++wrongRight;
            failure = "right half is not black";
        }
    }
    EXPECT_EQ(wrongRight, 0) << failure << " (sequence " << sequence << ")";
    // Each third shows in several frames, in the count-down's order.
    const size_t r = sequence.find('R'), gr = sequence.find('G'), b = sequence.find('B');
    ASSERT_NE(r, std::string::npos) << sequence;
    ASSERT_NE(gr, std::string::npos) << sequence;
    ASSERT_NE(b, std::string::npos) << sequence;
    EXPECT_LT(r, gr) << sequence;
    EXPECT_LT(gr, b) << sequence;
    // These checks forbid any return to an earlier colour. "--RRGGBB-" passes; "RRGRGGBB" has its
    // first and last letters in order but fails the next check, as an 'R' follows the first 'G'.
    EXPECT_GT(sequence.rfind('G'), sequence.rfind('R')) << sequence;
    EXPECT_EQ(sequence.find('R', gr), std::string::npos) << sequence;
    EXPECT_EQ(sequence.find('G', b), std::string::npos) << sequence;
    for (char phase : { 'R', 'G', 'B' })
        EXPECT_GE(std::count(sequence.begin(), sequence.end(), phase), 3) << phase << " in " << sequence;

    // Afterwards: the camera's pattern only.
    g.ClearFrames();
    // The kept frames were just cleared, so the count-down's own pictures cannot be counted. Four
    // frames are awaited and three must match, which leaves room for one that does not.
    ASSERT_TRUE(g.WaitForFrames(4, 10000));
    int plain = 0;
    for (const GrabbedFrame& frame : g.Frames()) {
        Picture picture;
        ASSERT_TRUE(g.Decode(frame, &picture));
        TestSupport::CompareResult result = TestSupport::CheckPatternFrame(
            picture, TestPattern::PictureControls(), TestSupport::ToleranceFor(TestPattern::PixelFormat::RGB24));
        plain += result.match ? 1 : 0;
    }
    EXPECT_GE(plain, 3);
    g.Stop();
    owner.DestroyWindow();
    CCountDownFrames::LoadFrom(L"C:\\no such folder\\");
    // The graph and the effects pointer hold references to the filter, so both are let go before
    // ReleaseLast checks that the remaining one is the last.
    g.Close();
    effects.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(veilcast, "the virtual camera filter"));
}

INSTANTIATE_TEST_SUITE_P(Pictures, CountDownOnTheCamera, ::testing::ValuesIn(kPictureFormats), FormatCaseName);

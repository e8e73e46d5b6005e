// Snapshots before a camera is in use, while the output pin streams the same logo picture on its
// own thread: every request gets the logo, none is lost to the pin's reading of it.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Com/ComPtr.h"
#include "TestSupport/Lib/GrabberGraph.h"
#include "TestSupport/Lib/LastRelease.h"
#include "TestSupport/Lib/Picture.h"
#include "Veilcast/ISetWebCameraProperty.h"
#include "Veilcast/IWebCamEffectSetting.h"
#include "Veilcast/VeilcastIds.h"
#include "Veilcast/tests/FilterTestSupport.h"

using namespace VeilcastTest;
using TestSupport::Picture;

TEST(LogoSnapshotGraph, RequestsWhileTheLogoStreamsAllSucceed)
{
    CComPtr<IBaseFilter> veilcast;
    ASSERT_HRESULT_SUCCEEDED(veilcast.CoCreateInstance(CLSID_ZVWebCamSource, NULL, CLSCTX_INPROC_SERVER));
    CComPtr<ISetWebCameraProperty> property;
    CComPtr<IWebCamEffectSetting> effects;
    ASSERT_HRESULT_SUCCEEDED(veilcast->QueryInterface(IID_ISetWebCameraProperty, reinterpret_cast<void**>(&property)));
    ASSERT_HRESULT_SUCCEEDED(veilcast->QueryInterface(IID_IWebCamEffectSetting, reinterpret_cast<void**>(&effects)));
    // Outside IM mode the pin reads the logo bitmap itself for every frame.
    property->SetIMMode(FALSE);
    TestSupport::CGrabberGraph g;
    CMediaType type;
    type.SetType(&MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_RGB24);
    ASSERT_HRESULT_SUCCEEDED(g.Build(veilcast, &type, NULL, false));
    ASSERT_HRESULT_SUCCEEDED(g.Run());
    ASSERT_TRUE(g.WaitForFrames(3, 10000));
    Picture frame;
    ASSERT_TRUE(g.Decode(g.Frames().back(), &frame));

    CTempFolder folder;
    std::vector<BYTE> buffer(static_cast<size_t>(frame.width) * 4 * frame.height);
    const ImageDesc desc = { frame.width, frame.height, frame.width * 4, 1 };
    int saved = 0, copied = 0;
    for (int i = 0; i < 20; ++i) {
        std::wstring path = folder.File((L"logo" + std::to_wstring(i) + L".bmp").c_str());
        saved += effects->SaveSnapshot(path.c_str()) == S_OK;
        copied += effects->GetSnapshot(buffer.data(), &desc) == S_OK;
        Sleep(7);
    }
    EXPECT_EQ(20, saved);
    EXPECT_EQ(20, copied);
    Picture logo;
    ASSERT_TRUE(TestSupport::LoadPicture(folder.File(L"logo19.bmp").c_str(), &logo));
    ASSERT_EQ(frame.width, logo.width);
    ASSERT_EQ(frame.height, logo.height);
    // The saved logo is the picture the pin delivers.
    int differing = 0;
    for (int y = 0; y < logo.height; y += 7)
        for (int x = 0; x < logo.width; x += 7)
            differing += abs(logo.At(x, y).r - frame.At(x, y).r) > 2 || abs(logo.At(x, y).b - frame.At(x, y).b) > 2;
    EXPECT_EQ(0, differing);
    g.Stop();
    g.Close();
    effects.Release();
    property.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(veilcast, kTheFilter));
}

// The avatar frame-rate monitor inside the filter on a real camera: started by StartAvatar, it
// reports once to the client callback when the renderer's rate falls below the threshold (the
// camera stops delivering), and StopAvatar ends it.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>

#include <vector>

#include "Platform/Com/ComPtr.h"
#include "TestSupport/Lib/GrabberGraph.h"
#include "TestSupport/Lib/LastRelease.h"
#include "TestSupport/Lib/StackCom.h"
#include "TestSupport/Lib/TestCameraControl.h"
#include "Veilcast/IWebCamEffectCallback.h"
#include "Veilcast/IWebCamEffectSetting.h"
#include "Veilcast/tests/FilterTestSupport.h"
#include "Veilcast/tests/camera/CameraTestSupport.h"

using namespace VeilcastTest;
using TestPattern::PixelFormat;
using TestSupport::CGrabberGraph;
using TestSupport::CTestCameraDevice;

namespace {

class CRateCallback : public TestSupport::CStackCom<IWebCamEffectCallback, &IID_IWebCamEffectCallback>
{
public:
    CRateCallback() { InitializeCriticalSection(&m_lock); }
    ~CRateCallback() { DeleteCriticalSection(&m_lock); }

    STDMETHODIMP OnStillSaved(HRESULT, LPCWSTR) override { return S_OK; }
    STDMETHODIMP OnLowFrameRate(const float* fps) override
    {
        EnterCriticalSection(&m_lock);
        m_rates.push_back(fps != NULL ? *fps : -1.0f);
        LeaveCriticalSection(&m_lock);
        return S_OK;
    }

    std::vector<float> Rates()
    {
        EnterCriticalSection(&m_lock);
        std::vector<float> r = m_rates;
        LeaveCriticalSection(&m_lock);
        return r;
    }
    bool WaitForReport(DWORD timeoutMs)
    {
        const DWORD start = GetTickCount();
        while (Rates().empty()) {
            if (GetTickCount() - start > timeoutMs)
                return false;
            Sleep(50);
        }
        return true;
    }

private:
    CRITICAL_SECTION m_lock;
    std::vector<float> m_rates;
};

}  // namespace

TEST(CameraRateMonitor, StartAvatarWatchesTheRateAndReportsOneDropToTheCallback)
{
    CTestCameraDevice camera(CTestCameraDevice::Spec({ PixelFormat::YUY2 }, false));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CComPtr<IBaseFilter> veilcast;
    ASSERT_HRESULT_SUCCEEDED(CreateVeilcast(camera.FriendlyName(), &veilcast, FALSE));
    CComPtr<IWebCamEffectSetting> effect;
    ASSERT_HRESULT_SUCCEEDED(veilcast->QueryInterface(IID_IWebCamEffectSetting, reinterpret_cast<void**>(&effect)));
    CRateCallback callback;
    DWORD cookie = 0;
    ASSERT_HRESULT_SUCCEEDED(effect->RegisterCallback(&callback, &cookie));

    CGrabberGraph g;
    CMediaType type;
    type.SetType(&MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_RGB24);
    ASSERT_HRESULT_SUCCEEDED(g.Build(veilcast, &type, NULL, false));
    ASSERT_HRESULT_SUCCEEDED(g.Run());
    ASSERT_TRUE(g.WaitForFrames(5, 10000));

    // The monitor starts with StartAvatar whether or not an avatar could start.
    BYTE params[520] = {};
    effect->StartAvatar(params);
    // A camera at its full rate: readings every 3 s, no report.
    Sleep(3600);
    EXPECT_TRUE(callback.Rates().empty());

    // Frames stop: within two readings the rate reads below the threshold, reported once.
    ASSERT_HRESULT_SUCCEEDED(camera.StopDelivering(true));
    ASSERT_TRUE(callback.WaitForReport(9000));
    Sleep(3500);   // one more reading of the same low rate: still one report
    std::vector<float> rates = callback.Rates();
    ASSERT_EQ(1u, rates.size());
    EXPECT_GE(rates[0], 0.0f);
    EXPECT_LT(rates[0], 8.0f);

    // Stopped, the monitor reports nothing more, even when the rate rises and falls again.
    EXPECT_HRESULT_SUCCEEDED(camera.StopDelivering(false));
    effect->StopAvatar();
    Sleep(600);
    ASSERT_HRESULT_SUCCEEDED(camera.StopDelivering(true));
    Sleep(3500);
    EXPECT_EQ(1u, callback.Rates().size());

    g.Stop();
    EXPECT_HRESULT_SUCCEEDED(effect->UnregisterCallback(cookie));
    g.Close();
    effect.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(veilcast, kTheFilter));
}

// The engine as the main program drives it, on a test camera of the test's own: created through
// COM, its camera filter switched out of IM mode and pointed at the camera, a notify window that
// records the WM_FXR_ messages, and a video window.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <string>
#include <vector>

#include "Platform/Com/ComPtr.h"
#include "Reelcore/Include/IReelcore.h"
#include "Reelcore/Include/ReelcoreProxies.h"
#include "Tapewell/ITapewell.h"
#include "TestSupport/Lib/Picture.h"
#include "TestSupport/Lib/TestCameraControl.h"

namespace ReelcoreGraphTest
{

struct FxrMessage
{
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    std::wstring path;  // for the messages that carry a path
    DWORD tick;
};

// A top-level window that records the WM_FXR_ messages sent to it.
class CNotifyWindow
{
public:
    CNotifyWindow();
    ~CNotifyWindow();
    HWND Handle() const { return m_hwnd; }
    std::vector<FxrMessage> Messages() const { return m_messages; }
    int Count(UINT msg) const;
    void Clear() { m_messages.clear(); }

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND m_hwnd;
    std::vector<FxrMessage> m_messages;
};

// Runs the thread's messages (the engine's timers and graph notices) for ms milliseconds, or
// until done() answers true.
template <class F>
bool PumpUntil(DWORD ms, F done)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG m;
        while (PeekMessageW(&m, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        if (done())
            return true;
        if (GetTickCount() - start >= ms)
            return false;
        MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
    }
}
void Pump(DWORD ms);

// The camera filter's output size, which the graphs keep: the preview is shown 1:1.
const int kPreviewWidth = 320;
const int kPreviewHeight = 240;

// An RGB24 camera with the standard sizes, no still pin (the camera filter outputs kPreviewWidth x
// kPreviewHeight from it).
TestCamera::DeviceSpec CameraSpec(int width = kPreviewWidth, int height = kPreviewHeight);

class CEngine
{
public:
    // Creates the engine through COM, Init, selects the camera; Ok() tells whether it worked.
    explicit CEngine(const TestSupport::CTestCameraDevice& camera, bool init = true);
    ~CEngine();

    bool Ok() const { return m_ok; }
    const std::string& Failure() const { return m_failure; }
    IReelcore* operator->() const { return m_pEngine; }
    IReelcore* Get() const { return m_pEngine; }
    IWebCamPropertyProxy* Property() const { return m_pProperty; }
    CNotifyWindow& Notify() { return m_notify; }
    HWND VideoWindow() const { return m_hVideo; }
    int State() const;
    int SubState() const;
    // Selects the first microphone; false when there is none.
    bool SelectMicrophone();
    // Uninit, and the facade goes: the test's last reference to the engine, for ReleaseLast.
    CComPtr<IReelcore>& Close();

private:
    CComPtr<IReelcore> m_pEngine;
    CComPtr<IWebCamPropertyProxy> m_pProperty;
    CNotifyWindow m_notify;
    HWND m_hVideo;
    bool m_ok;
    std::string m_failure;
};

// The folder of the recordings (created), as a Windows path ending without a separator.
std::wstring OutputFolder();
// OutputFolder() + "\\" + name, with any old file and its .expect removed.
std::wstring OutputPath(const std::wstring& name);

RecordProfile AviProfile(const std::wstring& path, int width = kPreviewWidth, int height = kPreviewHeight);
RecordProfile WmvProfile(const std::wstring& path, int width = kPreviewWidth, int height = kPreviewHeight);

// What the ffprobe check of a recording expects (key=value lines in <path>.expect).
struct Expectations
{
    bool video = true;
    bool audio = false;
    int width = 0, height = 0;
    long framesMin = -1, framesMax = -1;   // -1: not checked
    long audioMsMin = -1;                  // least span of the audio's times, ms (-1: not checked)
    std::string videoCodec;                // empty: not checked
    std::string skip;                      // non-empty: could not be recorded here
};
// A recording of width x height holding framesMin to framesMax frames.
Expectations Sized(int width, int height, long framesMin, long framesMax, bool audio = false);
// Frames expected from a recording of ms milliseconds at 30 fps, allowing for the start-up of
// the file chain and a loaded machine; with audio, at least half that time of it.
Expectations Recorded(int width, int height, DWORD ms, bool audio);
void WriteExpectations(const std::wstring& path, const Expectations& e);

LONGLONG FileSize(const std::wstring& path);

// The screen's pixels of a window's client area.
bool CaptureClient(HWND hwnd, TestSupport::Picture* picture);

std::string Narrow(const std::wstring& s);
std::string Hex(HRESULT hr);

} // namespace ReelcoreGraphTest

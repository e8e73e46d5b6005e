// The engine as the main program holds it: created through COM, its facades, a notify window
// that records the WM_FXR_ messages, and message pumping on the test's thread.
#pragma once

#include <windows.h>
#include <dshow.h>
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Com/ComPtr.h"
#include "Reelcore/Include/IReelcore.h"
#include "Reelcore/Include/ReelcoreProxies.h"

namespace EngineTest
{

// One WM_FXR_ message as the notify window received it.
struct FxrMessage
{
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    std::wstring text;  // the path of WM_FXR_DEVICE_CHANGE and WM_FXR_FILE_SPLIT
    int state;          // the engine state while the message was handled
};

// A message-only window recording every WM_FXR_ message; onMessage runs inside the handler
// (as the main program's reactions do).
class CNotifyRecorder
{
public:
    CNotifyRecorder();
    ~CNotifyRecorder();
    HWND Window() const { return m_hwnd; }
    void SetEngine(IReelcore* pEngine) { m_pEngine = pEngine; }
    std::vector<FxrMessage> messages;
    std::function<void(const FxrMessage&)> onMessage;
    size_t Count(UINT msg) const;
    const FxrMessage* First(UINT msg) const;

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND m_hwnd;
    IReelcore* m_pEngine;
};

// Dispatches this thread's messages for up to ms milliseconds, or until done() is true.
bool PumpUntil(DWORD ms, const std::function<bool()>& done);
inline void Pump(DWORD ms) { PumpUntil(ms, [] { return false; }); }

// The engine's message window (created by Init on this thread), NULL when there is none.
HWND FindEngineWindow();

// A DEV_BROADCAST_DEVICEINTERFACE_W of a device interface class and path.
std::vector<BYTE> DeviceBroadcast(const GUID& classGuid, const std::wstring& path);

extern const GUID kKsCategoryCapture;

// The engine with every interface the main program takes.
struct CEngine
{
    CComPtr<IReelcore> core;
    CComPtr<IWebCamPropertyProxy> property;
    CComPtr<IWebCamEffectSettingProxy> effects;
    CComPtr<IZVMotionDetect> motion;
    CComPtr<ITimeStampMakerProxy> timeStamp;
    CComPtr<IFreeHandDrawerProxy> freeHand;
    CComPtr<IStillStreamConfigProxy> still;
    HRESULT Create();  // CoCreateInstance and the queries, in the main program's order
    // Lets go of the facades, then of the engine: its last Release must return 0.
    ::testing::AssertionResult Release();
};

// The index of the camera with this friendly name in the filter's device list, or -1.
int FindCamera(IWebCamPropertyProxy* property, const std::wstring& name);
// Leaves IM mode and selects the camera with this friendly name (E_FAIL when it is not listed).
HRESULT SelectCamera(IWebCamPropertyProxy* property, const std::wstring& name);

// A 320x240 profile writing path; a WMV one with the main program's default rates.
RecordProfile TestProfile(const std::wstring& path, int videoType = RP_VIDEO_AVI, int audioType = RP_AUDIO_AVI_PCM);

// A folder of its own under the test's working folder (removed with its files).
class CTempFolder
{
public:
    explicit CTempFolder(const std::wstring& name);
    ~CTempFolder();
    const std::wstring& Path() const { return m_path; }
    std::wstring File(const std::wstring& name) const { return m_path + L"\\" + name; }

private:
    std::wstring m_path;
};

// The engine's log switched on through a registry path of the test's own (IZVRegPath), and its
// lines caught from the debugger output while this object lives.
class CEngineLog
{
public:
    explicit CEngineLog(IReelcore* core);
    ~CEngineLog();
    std::string Text() const;
    bool Contains(const char* text) const { return Text().find(text) != std::string::npos; }

private:
    std::wstring m_base;
    PVOID m_handler;
};

// Free bytes of the volume that holds the folder.
ULONGLONG FreeBytes(const std::wstring& folder);
LONGLONG FileSize(const std::wstring& path);
std::string Narrow(const std::wstring& s);

} // namespace EngineTest

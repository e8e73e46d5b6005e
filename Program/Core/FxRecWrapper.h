// The engine wrapper: the main program's only holder of the capture engine.
// It creates and initialises the engine, chooses the camera (falling back to
// the other cameras when one cannot preview), prepares recordings and turns
// the engine's device and motion events into the frame's messages. Without
// an engine or a facade every operation answers E_FAIL (an idle engine
// without camera), so the frame and the modes never reach a missing one.
#pragma once

#include <windows.h>

#include <vector>

#include "Platform/Afx/AfxString.h"
#include "Platform/Com/ComPtr.h"
#include "Reelcore/Include/IReelcore.h"
#include "Reelcore/Include/ReelcoreProxies.h"
#include "Veilcast/IWebCamEffectCallback.h"

// The camera-property facade of the engine, reduced to what the builders call.
class ICameraPropertyFacade
{
public:
    virtual ~ICameraPropertyFacade() {}
    virtual HRESULT SetIMMode(BOOL imMode) = 0;
};

// The filter's still callback: posts WM_STILL_IMAGE_SAVED with the saved path.
// Owned by the wrapper; AddRef and Release do not count.
class CStillCaptureSink final : public IWebCamEffectCallback
{
public:
    explicit CStillCaptureSink(HWND owner) : m_hOwner(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 2; }
    HRESULT STDMETHODCALLTYPE OnStillSaved(HRESULT hr, LPCWSTR path) override;
    HRESULT STDMETHODCALLTYPE OnLowFrameRate(const float* fps) override;

    HWND m_hOwner;
    CString m_strPath; // the last saved picture
};

// The drive queries behind the record-file rules (tests put their own in).
struct RecordDriveQueries
{
    BOOL (*isNtfs)(LPCWSTR path);
    ULONGLONG (*fixedFreeSpace)(LPCWSTR path);
};

class CFxRecWrapper : private ICameraPropertyFacade
{
public:
    // owner: the window that receives the wrapper's and the engine's messages.
    explicit CFxRecWrapper(HWND owner = NULL);
    virtual ~CFxRecWrapper();
    // A wrapper with the engine created in-process and initialised; without the
    // engine (not registered, or its start failed) the wrapper holds none.
    static CFxRecWrapper* CreateWithEngine(HWND owner);
    CFxRecWrapper(const CFxRecWrapper&) = delete;
    CFxRecWrapper& operator=(const CFxRecWrapper&) = delete;

    // Null while the engine has no camera facade; the caller checks.
    ICameraPropertyFacade* GetCameraProperty() const { return m_pCameraProperty; }
    // TRUE when the engine was created and initialised.
    virtual BOOL HasEngine() const { return m_bEngineReady; }
    // S_OK, or why the engine is missing (class not registered, Init's failure).
    HRESULT GetEngineResult() const { return m_hrEngine; }

    virtual HRESULT Reinitialize(BOOL skipReselect);
    HRESULT EnumDevices();
    HRESULT SelectVideoDevice(int index);
    virtual HRESULT SelectDevice(int index);
    virtual HRESULT SelectDeviceByName(LPCWSTR name);
    virtual HRESULT SelectSavedDevice();
    HRESULT SelectNextFreeDevice();
    HRESULT StartPreview(DWORD flags, BOOL stillPin);
    HRESULT StopPreview();
    BOOL UseStillPin();
    // 0 idle, 1 previewing, 2 recording.
    virtual HRESULT GetCurrentState(int* state) const;
    HRESULT SetRecordFile(RecordProfile* profile);
    HRESULT StartRecord(DWORD recFlags);
    HRESULT StartTimeLapseRecord(DWORD recFlags);
    HRESULT SetTimeLapseInterval(int seconds);
    HRESULT SetVideoCap(int* index);
    HRESULT GetVideoCap(int* index);
    HRESULT GetStillCap(int* index);
    HRESULT SetStillCap(int* index);
    HRESULT SelectAudioDevice(int index);
    HRESULT SetVideoPosition(int x, int y, int w, int h);
    HRESULT SaveSnapshot(LPCWSTR path, int flash);
    HRESULT TakeStill(LPCWSTR path);
    HRESULT UnregisterSink();
    HRESULT SetMotionDetection(const float rect[4], BYTE sensitivity, int intervalMs);
    HRESULT EnableMotionDetection(BOOL on);
    virtual BOOL IsMotionDetectionOn() const { return m_bMotionDetection; }
    virtual BOOL IsRecording() const { return m_bRecording; }
    int OnDeviceChange(WPARAM wParam, LPCWSTR devicePath);
    int OnDeviceLost(WPARAM wParam, LPARAM lParam);
    HRESULT StartAvatar(const BYTE params[520]);
    virtual HRESULT StopAvatar();
    HRESULT SetTrackerFlag(int value);
    virtual HRESULT ClearFreeHand();
    virtual HRESULT EnableFreeHandDraw(BOOL on);
    // A stroke of the current free-hand tool (points are fractions of the
    // canvas); E_FAIL while drawing is off and for what the tool has no use of.
    virtual HRESULT FreeHandDown(float x, float y);
    virtual HRESULT FreeHandMove(float x, float y);
    virtual HRESULT FreeHandUp(float x, float y);

    // The engine's camera filter learns the main window's class (its WM_COPYDATA target).
    virtual HRESULT SetStandAloneApp(LPCWSTR windowClass, LPCWSTR title);
    // The friendly name of a listed device; E_FAIL without the facade.
    HRESULT GetDeviceName(int index, CString& name) const;
    HRESULT GetDeviceCount(int* count) const;
    HRESULT GetDeviceMonikerName(int index, CString& name) const;
    // The display name from DevicePID.ini of the camera it names, and that camera's name.
    virtual CString GetDeviceDisplayName() const { return m_strDisplayName; }
    virtual CString GetDeviceName() const { return m_strDeviceName; }
    int GetCurrentDeviceIndex() const { return m_nCurrentDevice; }
    const std::vector<int>& GetTriedDevices() const { return m_triedDevices; }
    BOOL HasStillCaps() const { return m_bStillCaps; }

    IReelcore* GetEngine() const { return m_pIReelcore; }
    IWebCamPropertyProxy* GetPropertyProxy() const { return m_pWebCamPropertyProxy; }
    IWebCamEffectSettingProxy* GetEffectSetting() const { return m_pEffectSetting; }
    ITimeStampMakerProxy* GetTimeStampMaker() const { return m_pTimeStamp; }
    IFreeHandDrawerProxy* GetFreeHandDrawer() const { return m_pFreeHand; }

    static void SetDriveQueries(const RecordDriveQueries& queries);
    static RecordDriveQueries GetDriveQueries();

    ICameraPropertyFacade* m_pCameraProperty; // not owned
    HWND m_hOwner;
    BOOL m_bRecording;
    int m_nFreeHandTool;   // 0 pen, 1 stamp, 2 eraser
    BOOL m_bFreeHandDraw;

protected:
    // Engine initialisation: Init first, then the preferences the engine takes.
    HRESULT Setup();
    HRESULT SetIMMode(BOOL imMode) override;
    void __StopGraphs();
    void __Send(UINT msg, WPARAM wp, LPARAM lp) const;
    HRESULT __GetDeviceText(HRESULT (STDMETHODCALLTYPE ISetWebCameraProperty::*query)(int, WCHAR*), int index,
                            CString& out) const;
    static DWORD CALLBACK OnMotionCallback(BOOL motion, DWORD, DWORD, void* context, DWORD);

    CComPtr<IReelcore> m_pIReelcore;
    CComPtr<IWebCamPropertyProxy> m_pWebCamPropertyProxy;
    CComPtr<IWebCamEffectSettingProxy> m_pEffectSetting;
    CComPtr<IZVMotionDetect> m_pMotionDetect;
    CComPtr<ITimeStampMakerProxy> m_pTimeStamp;
    CComPtr<IFreeHandDrawerProxy> m_pFreeHand;
    CComPtr<IStillStreamConfigProxy> m_pStillConfig;
    CStillCaptureSink* m_pStillSink;
    DWORD m_dwSinkCookie;
    int m_nCurrentDevice;
    std::vector<int> m_triedDevices;
    CString m_strDeviceName;
    CString m_strDisplayName;
    BOOL m_bExposureAdjusted;
    BOOL m_bMotionDetection;
    BOOL m_bStillCaps;
    BOOL m_bAvatarRunning;
    float m_fMotionRect[4]; // left, top, right, bottom
    int m_nMotionInterval;
    BYTE m_byMotionSensitivity;
    BOOL m_bEngineReady;
    HRESULT m_hrEngine;
};

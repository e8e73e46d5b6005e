// A stand-in for the capture engine that records what the wrapper asks of it:
// a device list with cameras that fail to preview, the engine's result codes
// on demand, and the order of the calls. Registered for the process only.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "Reelcore/Include/IReelcore.h"
#include "Reelcore/Include/ReelcoreProxies.h"

// One camera as the test describes it. The name and path are what the device queries give back,
// and failsPreview makes StartSeamlessPreview fail while this camera is selected.
struct FakeCamera
{
    std::wstring name;
    std::wstring path;
    bool failsPreview = false;
};

// An engine without threads or devices: each call answers at once from the fields below. A test
// fills cameras, the enumeration copies them to listed, SelectVideoDevice sets current, and
// StartSeamlessPreview decides from those two. The fields are public, so a test reads the outcome
// directly. Many but not all calls are noted in calls, so a missing entry there proves nothing
// until the method has been checked.
class CFakeEngine : public IReelcore, public IWebCamPropertyProxy
{
public:
    CFakeEngine() = default;
    virtual ~CFakeEngine() = default;

    // What the test sets; the engine lists them at its next device enumeration.
    std::vector<FakeCamera> cameras;
    // The list that device indexes refer to. It is a copy, so a change to cameras stays unseen
    // until the next enumeration, as with a camera plugged in after the engine has looked.
    std::vector<FakeCamera> listed;
    // Given back by Init, which notes the call even when this is a failure.
    HRESULT initResult = S_OK;
    // Moved by a successful StartSeamlessPreview and by StopSeamlessPreview; a test can also set
    // it beforehand to choose what GetCurrentState reports.
    int state = FXR_STATE_IDLE;
    int capWidth = 640, capHeight = 480;

    // What the wrapper did.
    std::vector<std::string> calls;
    std::vector<int> previewAttempts; // device index of each StartSeamlessPreview
    // Starts at -1, outside the accepted range 0 to 3, so a test can tell that no valid renderer
    // was asked for.
    int renderer = -1;
    LONGLONG splitSize = -1;
    // Counts the calls only; the profile's contents are not kept.
    int profilesSet = 0;
    // Index into listed of the selected device, -1 for none. A new enumeration does not reset it.
    int current = -1;
    int destination[4] = {0, 0, 0, 0};
    // Starts at 1 for the test's own hold on the object. Balanced use by the wrapper brings it
    // back to 1.
    LONG refs = 1;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        // Both base interfaces derive from IUnknown, so one has to be picked for it; taking
        // IReelcore each time keeps the object's COM identity the same. The casts matter because
        // the two bases lie at different addresses within the object.
        if (riid == IID_IUnknown || riid == IID_IReelcore)
            *out = static_cast<IReelcore*>(this);
        else if (riid == IID_IWebCamPropertyProxy)
            *out = static_cast<IWebCamPropertyProxy*>(this);
        else
        {
            *out = NULL;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs); }
    // Reaching 0 deletes nothing: the test owns the object and can still read its records after
    // the wrapper has let go.
    ULONG STDMETHODCALLTYPE Release() override { return (ULONG)InterlockedDecrement(&refs); }

    HRESULT STDMETHODCALLTYPE Init() override { calls.push_back("Init"); return initResult; }
    HRESULT STDMETHODCALLTYPE Uninit() override { calls.push_back("Uninit"); return S_OK; }
    HRESULT STDMETHODCALLTYPE GetCurrentState(int* s) override { *s = state; return S_OK; }
    HRESULT STDMETHODCALLTYPE EnumAudioDevice() override { calls.push_back("EnumAudioDevice"); return S_OK; }
    HRESULT STDMETHODCALLTYPE SetSilentWavPath(LPCWSTR) override { calls.push_back("SetSilentWavPath"); return S_OK; }
    HRESULT STDMETHODCALLTYPE EnumVideoCap() override { calls.push_back("EnumVideoCap"); return S_OK; }
    // A selected device has exactly one current format, index 0; without a device the answer is
    // -1, still with S_OK.
    HRESULT STDMETHODCALLTYPE GetVideoCap(int* index) override { *index = current >= 0 ? 0 : -1; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetVideoCapInfo(int, int id, int* out) override
    {
        // The size is the one property answered, and it is the same for every format index. It
        // takes two ints in out, width first.
        if (id != FXR_CAPINFO_SIZE)
            return E_NOTIMPL;
        out[0] = capWidth;
        out[1] = capHeight;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetVideoCap(int) override { calls.push_back("SetVideoCap"); return S_OK; }
    // The fake has no still pin formats to offer, so this fails whatever camera is selected.
    HRESULT STDMETHODCALLTYPE EnumStillCap() override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE SetPreferredFrameRate(float) override { calls.push_back("SetPreferredFrameRate"); return S_OK; }
    HRESULT STDMETHODCALLTYPE SetVideoWindow(HWND) override { calls.push_back("SetVideoWindow"); return S_OK; }
    HRESULT STDMETHODCALLTYPE SetVideoPosition(int, int, int, int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetNotifyWindow(HWND) override { calls.push_back("SetNotifyWindow"); return S_OK; }
    HRESULT STDMETHODCALLTYPE SetPreferredVideoRenderer(int type) override
    {
        // The request is recorded before it is judged, so a refused type shows up too: 4 leaves
        // renderer at 4 and returns E_UNEXPECTED, while 3 returns S_OK.
        calls.push_back("SetPreferredVideoRenderer");
        renderer = type;
        return type < 0 || type > 3 ? E_UNEXPECTED : S_OK;
    }
    HRESULT STDMETHODCALLTYPE ApplyVideoWindow() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetDestinationPosition(int l, int t, int w, int h) override
    {
        // Kept as left, top, width, height, not as the corners of a RECT.
        destination[0] = l;
        destination[1] = t;
        destination[2] = w;
        destination[3] = h;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetProfile(const RecordProfile*) override { ++profilesSet; return S_OK; }
    HRESULT STDMETHODCALLTYPE StartSeamlessPreview(DWORD) override
    {
        // Noted before the checks, so failed attempts count as well. With a failing camera 0 and a
        // working camera 1, selecting and starting each in turn leaves previewAttempts at 0, 1 and
        // the state at previewing.
        previewAttempts.push_back(current);
        // The upper bound is needed because current outlives a new enumeration: with current 1 and
        // a list shrunk to one camera, 1 >= 1 fails here instead of reading past the end. A
        // failure leaves state as it was.
        if (current < 0 || current >= (int)listed.size() || listed[current].failsPreview)
            return E_FAIL;
        state = FXR_STATE_PREVIEWING;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE StopSeamlessPreview() override { state = FXR_STATE_IDLE; return S_OK; }
    HRESULT STDMETHODCALLTYPE StartSeamlessRecord(DWORD) override { return E_UNEXPECTED; }
    // S_FALSE passes SUCCEEDED, so only a caller that compares with S_OK notices that no recording
    // was stopped.
    HRESULT STDMETHODCALLTYPE StopSeamlessRecord() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE SetFreeSpaceBoundary(LONGLONG) override { calls.push_back("SetFreeSpaceBoundary"); return S_OK; }
    HRESULT STDMETHODCALLTYPE SetSplitSize(LONGLONG bytes) override { splitSize = bytes; return S_OK; }

    HRESULT STDMETHODCALLTYPE GetDeviceCount(int* count) override
    {
        // Only the first count may fill the list by itself. After that an empty list stays empty
        // until EnumVideoDevice, even if the test has added cameras since.
        if (listed.empty() && !enumerated)
            listed = cameras; // listed on first use
        enumerated = true;
        *count = (int)listed.size();
        return S_OK;
    }
    bool enumerated = false;
    HRESULT STDMETHODCALLTYPE GetDeviceName(int index, WCHAR* name) override
    {
        // Before the first enumeration listed is empty, so every index fails here.
        if (index < 0 || index >= (int)listed.size())
            return E_FAIL;
        // The limit of 256 includes the terminating null, so a longer name is cut to 255
        // characters. The caller's buffer must have room for that.
        lstrcpynW(name, listed[index].name.c_str(), 256);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentDevice(int* index) override { *index = current; return S_OK; }
    HRESULT STDMETHODCALLTYPE SelectVideoDevice(int index) override
    {
        if (index < 0 || index >= (int)listed.size())
            return E_FAIL;
        // Selecting does not touch state: a preview under way stays reported as previewing until
        // StopSeamlessPreview.
        current = index;
        return S_OK;
    }
    // The argument goes into the entry, so a test can tell switching IM mode on from switching it
    // off.
    HRESULT STDMETHODCALLTYPE SetIMMode(BOOL im) override { calls.push_back(im ? "SetIMMode(1)" : "SetIMMode(0)"); return S_OK; }
    HRESULT STDMETHODCALLTYPE SetStandAloneApp(LPCWSTR, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDeviceNameAndPath(int index, WCHAR* name, WCHAR* path) override
    {
        if (index < 0 || index >= (int)listed.size())
            return E_FAIL;
        lstrcpynW(name, listed[index].name.c_str(), 256);
        lstrcpynW(path, listed[index].path.c_str(), 260);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumVideoDevice() override
    {
        calls.push_back("EnumVideoDevice");
        // Replaces the whole list, so an index taken earlier may now mean another camera.
        listed = cameras;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE StopIPC() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetSupportMJPEG(BOOL) override { calls.push_back("SetSupportMJPEG"); return S_OK; }
    HRESULT STDMETHODCALLTYPE SetAllowHighResolution(BOOL) override { calls.push_back("SetAllowHighResolution"); return S_OK; }
    HRESULT STDMETHODCALLTYPE GetMirrorImage(BYTE* m) override { *m = 0; return S_OK; }
    // Ends the name at once, so a caller that ignores the failure still reads an empty string.
    HRESULT STDMETHODCALLTYPE GetDeviceMonikerName(int, WCHAR* name) override { name[0] = 0; return E_NOTIMPL; }

    // Not used by the wrapper.
    HRESULT STDMETHODCALLTYPE GetCurrentSubState(int* subState) override { return E_NOTIMPL; }
    // The methods from here on fail without writing their out parameters or noting the call. A
    // wrapper that comes to need one of them needs an answer written for it here first.
    HRESULT STDMETHODCALLTYPE GetAudioDeviceCount(int* count) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetAudioDeviceName(int index, WCHAR* name) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCurrentAudioDevice(int* index) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SelectAudioDevice(int index) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetAudioCaptureVol(double level) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetAudioCaptureVol(double* level) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVideoCapCount(int* count) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVideoProcAmpRange(long property, long* min, long* max, long* step, long* defaultValue, long* flags) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVideoProcAmp(long property, long* value, long* flags) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetVideoProcAmp(long property, long value, long flags) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCameraControlRange(long property, long* min, long* max, long* step, long* defaultValue, long* flags) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCameraControl(long property, long* value, long* flags) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetCameraControl(long property, long value, long flags) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVideoControlCaps(long* caps) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetVideoControlMode(long mode) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVideoControlMode(long* mode) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStillCapCount(int* count) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStillCapInfo(int index, int nCapInfoID, int* out) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStillCap(int* index) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStillCap(int index) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSourcePosition(int left, int top, int width, int height) override { return E_NOTIMPL; }
    // Apart from StartSeamlessPreview: this one changes neither state nor previewAttempts.
    HRESULT STDMETHODCALLTYPE StartPreview(DWORD flags) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StopPreview() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RunGraph() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PauseGraph() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetCustomVideoRenderer(IBaseFilter* renderer, DWORD reserved1, DWORD reserved2) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StartRecord(DWORD flags) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StopRecord() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StartTimeLapseRecord(DWORD recFlags) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StopTimeLapseRecord() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTimeLapseInterval(LONGLONG interval100ns) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTimeLapseInterval(LONGLONG* interval100ns) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetUseSmartTee(BOOL use) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetAudioDeviceGUID(int index, GUID* guid) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetUseColorSpaceConverter(BYTE use) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StartConvert(int srcType, int srcAudioType, DWORD recFlags, LPCWSTR srcPath, const RecordProfile* profile) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StopConvert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShowDevicePropertyPage() override { return E_NOTIMPL; }
    // Leaves current alone; SelectVideoDevice is the call that selects a camera in this fake.
    HRESULT STDMETHODCALLTYPE SelectDevice(int index) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShowDevicePropertyPageEx(HWND parent, BOOL show) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDeviceForAllApplications(int index) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHoldDevice(BOOL hold) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOptionFlag(DWORD value) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetOptionFlag(DWORD* value) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetLeftShiftFrames(int frames) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetLeftShiftFrames(int* frames) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSkipFrames(int frames) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSkipFrames(int* frames) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AdjustExposure() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RestoreExposure() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMirrorImage(BOOL mirror) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHorizontalFlip(BOOL flip) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetHorizontalFlip(BYTE* flip) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetVerticalFlip(BOOL flip) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVerticalFlip(BYTE* flip) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetRestoreFastAccess(BOOL restore) override { return E_NOTIMPL; }
};

// The fake answers CoCreateInstance of the engine class in this process while the guard lives.
class CFakeEngineRegistration : public IClassFactory
{
public:
    // The engine is borrowed, not owned, and must outlive this object and the interface pointers
    // created through it. COM has to be initialised on the thread first, or the registration
    // fails.
    explicit CFakeEngineRegistration(CFakeEngine* engine, HRESULT createResult = S_OK);
    ~CFakeEngineRegistration();
    // A copy would hold the same cookie and revoke the registration a second time.
    CFakeEngineRegistration(const CFakeEngineRegistration&) = delete;
    CFakeEngineRegistration& operator=(const CFakeEngineRegistration&) = delete;
    // To be checked before the wrapper is made: after a failed registration, creating the engine
    // class would not reach the fake.
    HRESULT Result() const { return m_hrRegister; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    // Fixed counts, because the factory lives as long as the test's scope and not by its
    // references; no Release from COM can destroy it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    CFakeEngine* m_pEngine;
    // Consulted at each creation; a success code lets the request go on to the engine's
    // QueryInterface.
    HRESULT m_hrCreate;
    HRESULT m_hrRegister;
    DWORD m_dwCookie = 0;
};

// Camera-property interface of the virtual camera filter. The method order is a binary contract
// shared with the capture engine's facade; do not reorder.
#pragma once
#include <windows.h>
#include <unknwn.h>

// {2818008C-955E-40BE-871E-14AD4C90DA33}
DEFINE_GUID(IID_ISetWebCameraProperty,
    0x2818008c, 0x955e, 0x40be, 0x87, 0x1e, 0x14, 0xad, 0x4c, 0x90, 0xda, 0x33);

// With stdcall on 32-bit Windows the callee removes the arguments from the stack, so a changed
// parameter list breaks existing callers just as a changed order does.
struct ISetWebCameraProperty : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetDeviceCount(int* count) = 0;
    // No length is passed; the caller must supply room for 256 WCHARs, terminator included.
    virtual HRESULT STDMETHODCALLTYPE GetDeviceName(int index, WCHAR* name /* 256 */) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentDevice(int* index) = 0;
    virtual HRESULT STDMETHODCALLTYPE SelectVideoDevice(int index) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowDevicePropertyPage() = 0;
    virtual HRESULT STDMETHODCALLTYPE SelectDevice(int index) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetIMMode(BOOL imMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStandAloneApp(LPCWSTR windowClass, LPCWSTR windowTitle) = 0;
    // Has its own vtable entry beside ShowDevicePropertyPage, so callers of the version without
    // arguments are unaffected.
    virtual HRESULT STDMETHODCALLTYPE ShowDevicePropertyPageEx(HWND parent, BOOL show) = 0;
    // The two buffers differ in size: 256 WCHARs for the name, 260 for the path. Swapping them
    // leaves the path four short.
    virtual HRESULT STDMETHODCALLTYPE GetDeviceNameAndPath(int index, WCHAR* name /* 256 */,
                                                           WCHAR* path /* 260 */) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumVideoDevice() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDeviceForAllApplications(int index) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHoldDevice(BOOL hold) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOptionFlag(DWORD value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOptionFlag(DWORD* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLeftShiftFrames(int frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLeftShiftFrames(int* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSkipFrames(int frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSkipFrames(int* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE AdjustExposure() = 0;
    virtual HRESULT STDMETHODCALLTYPE RestoreExposure() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMirrorImage(BOOL mirror) = 0;
    // The setter takes a four-byte BOOL but the getter fills a single BYTE. A caller that casts
    // the address of an uninitialised BOOL would keep three stale bytes; the two flip getters
    // below work the same way.
    virtual HRESULT STDMETHODCALLTYPE GetMirrorImage(BYTE* mirror) = 0;
    virtual HRESULT STDMETHODCALLTYPE StopIPC() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHorizontalFlip(BOOL flip) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHorizontalFlip(BYTE* flip) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVerticalFlip(BOOL flip) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVerticalFlip(BYTE* flip) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSupportMJPEG(BOOL support) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAllowHighResolution(BOOL allow) = 0;
    // Needs 260 WCHARs, not the 256 of GetDeviceName; that is also the room GetMonikerDisplayName
    // expects.
    virtual HRESULT STDMETHODCALLTYPE GetDeviceMonikerName(int index, WCHAR* name /* 260 */) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRestoreFastAccess(BOOL restore) = 0;
};
// Repeats the IID for __uuidof. If it differed from the DEFINE_GUID value, the two ways of naming
// the interface would query for different ones.
__CRT_UUID_DECL(ISetWebCameraProperty,
    0x2818008c, 0x955e, 0x40be, 0x87, 0x1e, 0x14, 0xad, 0x4c, 0x90, 0xda, 0x33)

// The capture engine's main interface, its class, states and notifications.
// Shared by the engine and the main program; the method order is the contract.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <strmif.h>

#include "Tapewell/RecordProfile.h"

// {FCA93BA6-A4A5-449F-96F9-B6F324DCD867} "Reelcore"
DEFINE_GUID(CLSID_Reelcore, 0xfca93ba6, 0xa4a5, 0x449f, 0x96, 0xf9, 0xb6, 0xf3, 0x24, 0xdc, 0xd8, 0x67);
// {FD2B7B7D-26AA-475D-A06D-9300E2522190}
DEFINE_GUID(IID_IReelcore, 0xfd2b7b7d, 0x26aa, 0x475d, 0xa0, 0x6d, 0x93, 0x00, 0xe2, 0x52, 0x21, 0x90);

// Engine states (GetCurrentState) and sub-states (GetCurrentSubState).
enum
{
    // The values cross the interface as plain ints, so both modules must agree on the numbers and
    // not just on the names.
    FXR_STATE_IDLE = 0,
    FXR_STATE_PREVIEWING = 1,
    FXR_STATE_RECORDING = 2,
};
enum
{
    // Read together with the state: DIRECT, for instance, stands for a pure preview while
    // previewing and for direct WMV recording while recording.
    FXR_SUBSTATE_NONE = 0,
    FXR_SUBSTATE_DIRECT = 1,     // pure preview / direct WMV recording
    FXR_SUBSTATE_SEAMLESS = 2,   // through the dump filter
    FXR_SUBSTATE_TIMELAPSE = 3,  // time-lapse through the dump filter
};

// Renderer types (SetPreferredVideoRenderer).
enum
{
    FXR_RENDERER_VMR7 = 0,
    FXR_RENDERER_VMR9 = 1,
    FXR_RENDERER_VIDEO_RENDERER = 2,
    FXR_RENDERER_EVR = 3,
};

// Flags of StartPreview / StartSeamlessPreview.
#define FXR_PREVIEW_AUDIO 1
// Flags of StartRecord.
#define FXR_RECORD_PREVIEW 1
// The record flags are separate bits and can be combined: preview with audio preview is 1 | 4 = 5.
// The value 1 means audio in the preview flags but preview here, so the two sets must not be
// mixed.
#define FXR_RECORD_NO_AUDIO 2
#define FXR_RECORD_AUDIO_PREVIEW 4

// GetVideoCapInfo / GetStillCapInfo ids.
#define FXR_CAPINFO_SIZE 1         // out[0] width, out[1] height
// The id decides how many ints the caller provides: two for the size, one for the compression.
#define FXR_CAPINFO_COMPRESSION 2  // out[0] biCompression

// Result of GetAudioDeviceName / GetAudioDeviceGUID for a device without a DirectSound entry.
#define FXR_E_NO_DSOUND_ENTRY ((HRESULT)0x8000000AL)

// Room of the name buffer of GetAudioDeviceName, terminator included.
#define FXR_AUDIO_NAME_CHARS 260

// Notifications sent (SendMessageW) to the notify window.
#define WM_FXR_DEVICE_CHANGE     0x4ED  // wParam LPCWSTR lower-cased interface path, lParam 0x8000 / 0x8004
// The upper half of the byte count is lost. With 5 GiB free (0x140000000) the message carries
// 0x40000000, which reads as 1 GiB, so the number alone does not tell how much space is left.
#define WM_FXR_DISK_LOW          0x4EE  // wParam low 32 bits of the free bytes
// The message is sent, not posted, so the sender waits while the handler runs. A handler that
// needs the path later should copy the text, not keep the pointer.
#define WM_FXR_FILE_SPLIT        0x4EF  // wParam LPCWSTR the new output path
// Zero is a regular value here, so a handler cannot take it for an actual file size.
#define WM_FXR_DATA_READY        0x4F0  // wParam 0 or low 32 bits of the file size
#define WM_FXR_DISPLAY_CHANGED   0x4F2  // wParam, lParam: the event's parameters
// The three conversion messages are separate from the recording ones: low disk space during a
// conversion has its own number, so one window can tell the two apart.
#define WM_FXR_CONVERT_PROGRESS  0x4F3  // wParam percent
#define WM_FXR_CONVERT_DONE      0x4F4
#define WM_FXR_CONVERT_DISK_LOW  0x4F5  // wParam low 32 bits of the free bytes

// The numbers on the right are vtable slots; they start at 3 because IUnknown takes 0 to 2.
// Callers reach a method by its slot, so inserting, removing or reordering one makes a module
// built with the older header call the wrong method. Changes to parameters break the contract just
// as much, and both modules have to be rebuilt together.
struct IReelcore : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Init() = 0;                                          // 3
    virtual HRESULT STDMETHODCALLTYPE Uninit() = 0;                                        // 4
    virtual HRESULT STDMETHODCALLTYPE GetCurrentState(int* state) = 0;                     // 5
    virtual HRESULT STDMETHODCALLTYPE GetCurrentSubState(int* subState) = 0;               // 6
    virtual HRESULT STDMETHODCALLTYPE EnumAudioDevice() = 0;                               // 7
    virtual HRESULT STDMETHODCALLTYPE GetAudioDeviceCount(int* count) = 0;                 // 8
    // No length is passed, so the buffer must have room for FXR_AUDIO_NAME_CHARS characters.
    // FXR_E_NO_DSOUND_ENTRY is a result of its own for a device without a DirectSound entry.
    virtual HRESULT STDMETHODCALLTYPE GetAudioDeviceName(int index, WCHAR* name) = 0;      // 9
    virtual HRESULT STDMETHODCALLTYPE GetCurrentAudioDevice(int* index) = 0;               // 10
    virtual HRESULT STDMETHODCALLTYPE SelectAudioDevice(int index) = 0;                    // 11
    virtual HRESULT STDMETHODCALLTYPE SetSilentWavPath(LPCWSTR path) = 0;                  // 12
    virtual HRESULT STDMETHODCALLTYPE SetAudioCaptureVol(double level) = 0;                // 13
    virtual HRESULT STDMETHODCALLTYPE GetAudioCaptureVol(double* level) = 0;               // 14
    virtual HRESULT STDMETHODCALLTYPE EnumVideoCap() = 0;                                  // 15
    virtual HRESULT STDMETHODCALLTYPE GetVideoCapCount(int* count) = 0;                    // 16
    // out is untyped in its length: its size follows from nCapInfoID, see the FXR_CAPINFO ids.
    virtual HRESULT STDMETHODCALLTYPE GetVideoCapInfo(int index, int nCapInfoID, int* out) = 0;  // 17
    virtual HRESULT STDMETHODCALLTYPE GetVideoCap(int* index) = 0;                         // 18
    virtual HRESULT STDMETHODCALLTYPE SetVideoCap(int index) = 0;                          // 19
    // The parameters follow the order of IAMVideoProcAmp::GetRange: minimum, maximum, step,
    // default and the supported control flags.
    virtual HRESULT STDMETHODCALLTYPE GetVideoProcAmpRange(long property, long* min, long* max, long* step,
                                                           long* defaultValue, long* flags) = 0;  // 20
    virtual HRESULT STDMETHODCALLTYPE GetVideoProcAmp(long property, long* value, long* flags) = 0;  // 21
    virtual HRESULT STDMETHODCALLTYPE SetVideoProcAmp(long property, long value, long flags) = 0;   // 22
    // The same layout for IAMCameraControl. Its property numbers are a separate set, so the same
    // number means something else here than in the ProcAmp methods.
    virtual HRESULT STDMETHODCALLTYPE GetCameraControlRange(long property, long* min, long* max, long* step,
                                                            long* defaultValue, long* flags) = 0;  // 23
    virtual HRESULT STDMETHODCALLTYPE GetCameraControl(long property, long* value, long* flags) = 0;  // 24
    virtual HRESULT STDMETHODCALLTYPE SetCameraControl(long property, long value, long flags) = 0;   // 25
    virtual HRESULT STDMETHODCALLTYPE GetVideoControlCaps(long* caps) = 0;                 // 26
    virtual HRESULT STDMETHODCALLTYPE SetVideoControlMode(long mode) = 0;                  // 27
    virtual HRESULT STDMETHODCALLTYPE GetVideoControlMode(long* mode) = 0;                 // 28
    virtual HRESULT STDMETHODCALLTYPE EnumStillCap() = 0;                                  // 29
    virtual HRESULT STDMETHODCALLTYPE GetStillCapCount(int* count) = 0;                    // 30
    // Takes the same ids, and needs the same room in out, as GetVideoCapInfo.
    virtual HRESULT STDMETHODCALLTYPE GetStillCapInfo(int index, int nCapInfoID, int* out) = 0;  // 31
    virtual HRESULT STDMETHODCALLTYPE GetStillCap(int* index) = 0;                         // 32
    virtual HRESULT STDMETHODCALLTYPE SetStillCap(int index) = 0;                          // 33
    virtual HRESULT STDMETHODCALLTYPE SetPreferredFrameRate(float fps) = 0;                // 34
    virtual HRESULT STDMETHODCALLTYPE SetVideoWindow(HWND owner) = 0;                      // 35
    virtual HRESULT STDMETHODCALLTYPE SetVideoPosition(int left, int top, int width, int height) = 0;  // 36
    // The window gets the WM_FXR messages through SendMessageW. When they come from another
    // thread, the sender is held up until the window's thread handles messages, so that thread
    // should not block on the engine.
    virtual HRESULT STDMETHODCALLTYPE SetNotifyWindow(HWND hwnd) = 0;                      // 37
    virtual HRESULT STDMETHODCALLTYPE SetPreferredVideoRenderer(int type) = 0;             // 38
    virtual HRESULT STDMETHODCALLTYPE ApplyVideoWindow() = 0;                              // 39
    virtual HRESULT STDMETHODCALLTYPE SetSourcePosition(int left, int top, int width, int height) = 0;  // 40
    virtual HRESULT STDMETHODCALLTYPE SetDestinationPosition(int left, int top, int width, int height) = 0;  // 41
    virtual HRESULT STDMETHODCALLTYPE StartPreview(DWORD flags) = 0;                       // 42
    virtual HRESULT STDMETHODCALLTYPE StopPreview() = 0;                                   // 43
    // Shares its name with the free RunGraph of GraphHelper.h. Inside an implementing class the
    // member hides the free function, so the helper has to be called as ::RunGraph; the same goes
    // for PauseGraph.
    virtual HRESULT STDMETHODCALLTYPE RunGraph() = 0;                                      // 44
    virtual HRESULT STDMETHODCALLTYPE PauseGraph() = 0;                                    // 45
    // The reserved arguments are part of the signature. With stdcall on 32-bit x86 the callee
    // removes the arguments, so dropping one would unbalance the caller's stack.
    virtual HRESULT STDMETHODCALLTYPE SetCustomVideoRenderer(IBaseFilter* renderer, DWORD reserved1,
                                                             DWORD reserved2) = 0;         // 46
    virtual HRESULT STDMETHODCALLTYPE StartRecord(DWORD flags) = 0;                        // 47
    virtual HRESULT STDMETHODCALLTYPE StopRecord() = 0;                                    // 48
    virtual HRESULT STDMETHODCALLTYPE SetProfile(const RecordProfile* profile) = 0;        // 49
    virtual HRESULT STDMETHODCALLTYPE StartSeamlessPreview(DWORD flags) = 0;               // 50
    virtual HRESULT STDMETHODCALLTYPE StopSeamlessPreview() = 0;                           // 51
    virtual HRESULT STDMETHODCALLTYPE StartSeamlessRecord(DWORD recFlags) = 0;             // 52
    virtual HRESULT STDMETHODCALLTYPE StopSeamlessRecord() = 0;                            // 53
    virtual HRESULT STDMETHODCALLTYPE StartTimeLapseRecord(DWORD recFlags) = 0;            // 54
    virtual HRESULT STDMETHODCALLTYPE StopTimeLapseRecord() = 0;                           // 55
    // In units of 100 ns: one frame every 2 seconds is 20,000,000.
    virtual HRESULT STDMETHODCALLTYPE SetTimeLapseInterval(LONGLONG interval100ns) = 0;    // 56
    virtual HRESULT STDMETHODCALLTYPE GetTimeLapseInterval(LONGLONG* interval100ns) = 0;   // 57
    // The limit is a full 64-bit byte count, unlike the free space reported by WM_FXR_DISK_LOW,
    // which is cut to 32 bits.
    virtual HRESULT STDMETHODCALLTYPE SetFreeSpaceBoundary(LONGLONG bytes) = 0;            // 58
    virtual HRESULT STDMETHODCALLTYPE SetSplitSize(LONGLONG bytes) = 0;                    // 59
    virtual HRESULT STDMETHODCALLTYPE SetUseSmartTee(BOOL use) = 0;                        // 60
    virtual HRESULT STDMETHODCALLTYPE GetAudioDeviceGUID(int index, GUID* guid) = 0;       // 61
    // A BYTE, whereas SetUseSmartTee takes a four-byte BOOL; the types are part of the binary
    // contract and should not be evened out.
    virtual HRESULT STDMETHODCALLTYPE SetUseColorSpaceConverter(BYTE use) = 0;             // 62
    virtual HRESULT STDMETHODCALLTYPE StartConvert(int srcType, int srcAudioType, DWORD recFlags, LPCWSTR srcPath,
                                                   const RecordProfile* profile) = 0;      // 63
    virtual HRESULT STDMETHODCALLTYPE StopConvert() = 0;                                   // 64
};
// Ties the id to the type so that __uuidof(IReelcore) works with MinGW. The bytes repeat
// IID_IReelcore above and must be changed together with it, or the two ways of naming the
// interface would disagree.
__CRT_UUID_DECL(IReelcore, 0xfd2b7b7d, 0x26aa, 0x475d, 0xa0, 0x6d, 0x93, 0x00, 0xe2, 0x52, 0x21, 0x90)

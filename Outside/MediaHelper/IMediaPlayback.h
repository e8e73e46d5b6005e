// The maker's media player component as the main program calls it: methods by
// their position in the table (the unnamed ones are not used by the program).
#pragma once

#include <windows.h>
#include <unknwn.h>

// Sent to the window given by SetVideoWindow when the media reaches its end.
#define WM_PLAYER_END (WM_APP + 11)

// Media type codes of GetMediaType.
enum
{
    // Reported with S_OK while nothing is open, so a caller tells an empty player by this value
    // and not by a failed call.
    MEDIA_TYPE_NONE = 0,
    // Chosen by file extension alone, while the two video codes are chosen by the file's first
    // bytes.
    MEDIA_TYPE_PICTURE = 1,
    MEDIA_TYPE_AVI = 22,   // an AVI file with a video stream the system decodes
    MEDIA_TYPE_VIDEO = 23, // any other video the system plays
};

// Renderer choices of property 5 (MEDIA_PROP_RENDERER).
enum
{
    // A value other than the first two also selects the plain video renderer, because the lookup
    // falls through to it.
    MEDIA_RENDERER_VMR9 = 0,
    MEDIA_RENDERER_VMR7 = 1,
    MEDIA_RENDERER_VIDEO = 2,
};
// The value is read when a video is opened, so setting it changes the next Open and leaves a
// running graph as it is.
#define MEDIA_PROP_RENDERER 5

// The order of declarations is the contract: a caller reaches a method through its table index,
// and IUnknown takes 0 to 2, so Method3 is index 3 and Open is index 65. Removing or moving an
// unused entry would shift all the later ones and make callers run the wrong method.
struct IMediaPlayback : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Method3() = 0;
    // The video is drawn into rect (client coordinates of window).
    virtual HRESULT STDMETHODCALLTYPE SetVideoWindow(HWND window, RECT rect) = 0;      // 4
    // CMediaPlayer accepts any mode and does nothing with it.
    virtual HRESULT STDMETHODCALLTYPE SetMode(int mode) = 0;                          // 5
    virtual HRESULT STDMETHODCALLTYPE Method6() = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;                                     // 7
    virtual HRESULT STDMETHODCALLTYPE Show(BOOL show) = 0;                             // 8
    virtual HRESULT STDMETHODCALLTYPE Method9() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method12() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVideoHeight(int* height) = 0;                // 13
    virtual HRESULT STDMETHODCALLTYPE GetVideoWidth(int* width) = 0;                  // 14
    virtual HRESULT STDMETHODCALLTYPE Method15() = 0;
    // Positions and durations in 100-nanosecond units.
    virtual HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG* duration) = 0;            // 16
    virtual HRESULT STDMETHODCALLTYPE Method17() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method18() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method19() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method20() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFileSize(LONGLONG* bytes) = 0;               // 21
    // Returns a BOOL and not an HRESULT, so SUCCEEDED must not be used on it: FALSE has the same
    // value as S_OK.
    virtual BOOL STDMETHODCALLTYPE HasAudio() = 0;                                     // 22
    virtual HRESULT STDMETHODCALLTYPE Method23() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMediaType(int* type) = 0;                    // 24
    virtual HRESULT STDMETHODCALLTYPE Method25() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method26() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method27() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method28() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method29() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method30() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFrameRate(float* fps) = 0;                   // 31
    virtual HRESULT STDMETHODCALLTYPE Method32() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method33() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method34() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVideoSize(int* width, int* height) = 0;      // 35
    virtual HRESULT STDMETHODCALLTYPE Method36() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method37() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method38() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method39() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method40() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method41() = 0;
    // A rate of zero or below leaves the current rate unchanged.
    virtual HRESULT STDMETHODCALLTYPE Play(float rate) = 0;                            // 42
    virtual HRESULT STDMETHODCALLTYPE Pause() = 0;                                     // 43
    // CMediaPlayer pauses here and keeps the position, so a caller that wants the start again must
    // also call SetPosition with 0.
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;                                      // 44
    virtual HRESULT STDMETHODCALLTYPE GetPosition(LONGLONG* position) = 0;            // 45
    // Positions outside the media are moved to its nearest end rather than refused; r1 and r2 are
    // ignored by CMediaPlayer.
    virtual HRESULT STDMETHODCALLTYPE SetPosition(LONGLONG position, DWORD r1, DWORD r2) = 0; // 46
    virtual HRESULT STDMETHODCALLTYPE Method47() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method48() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method49() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method50() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method51() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method52() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method53() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method54() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method55() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method56() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method57() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method58() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method59() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method60() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method61() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method62() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method63() = 0;
    virtual HRESULT STDMETHODCALLTYPE Method64() = 0;
    // Whatever was open is closed first, even when the new path then fails. A video is left paused
    // on its first frame, so Play is needed to start it.
    virtual HRESULT STDMETHODCALLTYPE Open(LPCWSTR path, int r1, int r2, int r3, int r4, int r5) = 0; // 65
};

// A second interface with its own table, whose indexes start over after IUnknown. It must be
// obtained through QueryInterface, since a pointer to IMediaPlayback leads to a different table.
struct IMediaPlaybackOptions : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Method3() = 0;
    // A null value gives E_POINTER and an id other than MEDIA_PROP_RENDERER gives E_INVALIDARG.
    virtual HRESULT STDMETHODCALLTYPE SetProperty(DWORD id, const DWORD* value) = 0;   // 4
};

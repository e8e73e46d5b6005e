// The media player component stand-in: plays a video file through a DirectShow
// graph into a rectangle of the caller's window, or shows a picture there.
#pragma once

#include <windows.h>
#include <dshow.h>

#include "Outside/MediaHelper/IMediaPlayback.h"
#include "Platform/Com/ComPtr.h"
#include "Platform/Com/Unknown.h"
#include "Program/Definition/MediaPlayerIds.h"

// Declares a COM object that answers to two playback interfaces and is created only through the
// static CreateInstance, since its constructor is private. The methods share one set of DirectShow
// graph pointers and a few raw window and bitmap handles, so the state left by opening, showing
// and closing media is held in the fields at the end. Interface slots without an implementation
// return E_NOTIMPL.
class CMediaPlayer : public CUnknown, public IMediaPlayback, public IMediaPlaybackOptions
{
public:
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    ~CMediaPlayer() override;

    // Both interfaces inherit IUnknown, so the class must settle the three methods once. The macro
    // forwards them to the owning unknown, which is the outer object under aggregation, while
    // NonDelegatingQueryInterface decides which interfaces this object itself hands out.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT STDMETHODCALLTYPE SetVideoWindow(HWND window, RECT rect) override;
    HRESULT STDMETHODCALLTYPE SetMode(int mode) override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE Show(BOOL show) override;
    HRESULT STDMETHODCALLTYPE GetVideoHeight(int* height) override;
    HRESULT STDMETHODCALLTYPE GetVideoWidth(int* width) override;
    HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG* duration) override;
    HRESULT STDMETHODCALLTYPE GetFileSize(LONGLONG* bytes) override;
    BOOL STDMETHODCALLTYPE HasAudio() override;
    HRESULT STDMETHODCALLTYPE GetMediaType(int* type) override;
    HRESULT STDMETHODCALLTYPE GetFrameRate(float* fps) override;
    HRESULT STDMETHODCALLTYPE GetVideoSize(int* width, int* height) override;
    HRESULT STDMETHODCALLTYPE Play(float rate) override;
    HRESULT STDMETHODCALLTYPE Pause() override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE GetPosition(LONGLONG* position) override;
    HRESULT STDMETHODCALLTYPE SetPosition(LONGLONG position, DWORD r1, DWORD r2) override;
    HRESULT STDMETHODCALLTYPE Open(LPCWSTR path, int r1, int r2, int r3, int r4, int r5) override;
    HRESULT STDMETHODCALLTYPE SetProperty(DWORD id, const DWORD* value) override;

// The override keyword makes the build fail if the interface has no virtual method of that exact
// name and signature. MEDIA_PLAYER_UNUSED(3), for example, defines Method3.
#define MEDIA_PLAYER_UNUSED(n) \
    HRESULT STDMETHODCALLTYPE Method##n() override { return E_NOTIMPL; }
    // The order of these entries does not affect the vtable, because the interface declaration
    // fixes the slots. A slot that gains a real implementation must leave this list, or the method
    // would be defined twice.
    MEDIA_PLAYER_UNUSED(3) MEDIA_PLAYER_UNUSED(6) MEDIA_PLAYER_UNUSED(9) MEDIA_PLAYER_UNUSED(10)
    MEDIA_PLAYER_UNUSED(11) MEDIA_PLAYER_UNUSED(12) MEDIA_PLAYER_UNUSED(15) MEDIA_PLAYER_UNUSED(17)
    MEDIA_PLAYER_UNUSED(18) MEDIA_PLAYER_UNUSED(19) MEDIA_PLAYER_UNUSED(20) MEDIA_PLAYER_UNUSED(23)
    MEDIA_PLAYER_UNUSED(25) MEDIA_PLAYER_UNUSED(26) MEDIA_PLAYER_UNUSED(27) MEDIA_PLAYER_UNUSED(28)
    MEDIA_PLAYER_UNUSED(29) MEDIA_PLAYER_UNUSED(30) MEDIA_PLAYER_UNUSED(32) MEDIA_PLAYER_UNUSED(33)
    MEDIA_PLAYER_UNUSED(34) MEDIA_PLAYER_UNUSED(36) MEDIA_PLAYER_UNUSED(37) MEDIA_PLAYER_UNUSED(38)
    MEDIA_PLAYER_UNUSED(39) MEDIA_PLAYER_UNUSED(40) MEDIA_PLAYER_UNUSED(41) MEDIA_PLAYER_UNUSED(47)
    MEDIA_PLAYER_UNUSED(48) MEDIA_PLAYER_UNUSED(49) MEDIA_PLAYER_UNUSED(50) MEDIA_PLAYER_UNUSED(51)
    MEDIA_PLAYER_UNUSED(52) MEDIA_PLAYER_UNUSED(53) MEDIA_PLAYER_UNUSED(54) MEDIA_PLAYER_UNUSED(55)
    MEDIA_PLAYER_UNUSED(56) MEDIA_PLAYER_UNUSED(57) MEDIA_PLAYER_UNUSED(58) MEDIA_PLAYER_UNUSED(59)
    MEDIA_PLAYER_UNUSED(60) MEDIA_PLAYER_UNUSED(61) MEDIA_PLAYER_UNUSED(62) MEDIA_PLAYER_UNUSED(63)
    MEDIA_PLAYER_UNUSED(64)
#undef MEDIA_PLAYER_UNUSED

    // The renderer class of a choice (the Video Renderer for unknown values).
    static const CLSID& RendererClass(DWORD choice);

private:
    explicit CMediaPlayer(LPUNKNOWN outer);
    // Window procedures receive no object pointer, so these two are static and have to find their
    // player through the window.
    static LRESULT CALLBACK __EventProc(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp);
    static LRESULT CALLBACK __PictureProc(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp);
    HRESULT __OpenVideo(LPCWSTR path);
    HRESULT __OpenPicture(LPCWSTR path);
    void __OnGraphEvent();
    void __PlaceOutput();
    HRESULT __WaitState();

    // Members are destroyed in reverse order of declaration, so the graph pointer goes last, after
    // the control, seeking, event and video pointers that follow it.
    CComPtr<IGraphBuilder> m_pGraph;
    CComPtr<IMediaControl> m_pControl;
    CComPtr<IMediaSeeking> m_pSeeking;
    CComPtr<IMediaEventEx> m_pEvent;
    CComPtr<IVideoWindow> m_pVideoWindow;
    CComPtr<IBasicVideo> m_pBasicVideo;
    // Unlike the pointers above, the raw handles have no destructor and need explicit release.
    // Windows lets only the thread that created a window destroy it.
    HWND m_hEventWnd;    // owned: receives the graph's events
    HWND m_hPictureWnd;  // owned: shows an open picture
    HBITMAP m_hPicture;  // owned
    SIZE m_pictureSize;
    HWND m_hOwner;       // the caller's window; gets WM_PLAYER_END
    RECT m_rcOutput;
    BOOL m_bShown;
    DWORD m_dwRenderer;
    int m_nMediaType;
    BOOL m_bHasAudio;
    // Kept in 64 bits so that files over 4 GB fit.
    LONGLONG m_llFileSize;
    float m_fStreamRate;
};

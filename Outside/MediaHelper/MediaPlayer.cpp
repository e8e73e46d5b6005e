/*
 * Plays videos through a DirectShow filter graph and shows still pictures in a child window of its
 * own, behind one interface. Open closes the previous media, picks the picture or video path by
 * extension and leaves a video paused on its first frame; Play, Pause and the seeking methods then
 * act on the graph. The owner window, rectangle and shown flag outlive the media, so they may be
 * set before or after Open, and __PlaceOutput applies them each time one changes. Graph events
 * arrive as messages at a hidden window, so the creating thread must pump messages for the owner
 * to learn of the end.
 */
#include "Outside/MediaHelper/MediaPlayer.h"

#include <gdiplus.h>
#include <shlwapi.h>
#include <vfw.h>

#include <initializer_list>
#include <string.h>

#include "Program/Common/BitmapAux.h"

namespace {

// Posted by the graph to the player's own hidden window; it is separate from WM_PLAYER_END, which
// goes to the owner.
const UINT WM_PLAYER_GRAPH_EVENT = WM_APP + 0x40;
const wchar_t kEventClass[] = L"NorvaneMediaPlayerEvents";
const wchar_t kPictureClass[] = L"NorvaneMediaPlayerPicture";
// Upper limit for one wait on a state change, so a graph that never settles blocks the caller for
// 5 seconds at most in that wait.
const DWORD kStateWaitMs = 5000;

// Looks up the module by the address of this function, so it gives the right handle whether the
// code is linked into a program or a DLL. The reference count is left alone, so the handle must
// not be freed.
HINSTANCE ModuleInstance()
{
    HMODULE module = NULL;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       (LPCWSTR)&ModuleInstance, &module);
    return module;
}

// Safe to call repeatedly: a class name already registered for this module is kept with its first
// window procedure. Failure shows up later, when the window cannot be created.
void RegisterClassOnce(LPCWSTR name, WNDPROC proc)
{
    WNDCLASSW wc = {};
    if (GetClassInfoW(ModuleInstance(), name, &wc))
        return;
    wc.lpfnWndProc = proc;
    wc.hInstance = ModuleInstance();
    wc.lpszClassName = name;
    wc.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    RegisterClassW(&wc);
}

bool IsPicturePath(LPCWSTR path)
{
    LPCWSTR ext = PathFindExtensionW(path);
    for (LPCWSTR e : {L".jpg", L".jpeg", L".png", L".bmp", L".gif"})
        if (lstrcmpiW(ext, e) == 0)
            return true;
    return false;
}

// A connected pin is judged by the type it was connected with. An unconnected one has no such
// type, so the types it offers are searched; a stream therefore counts even when nothing renders
// it.
bool PinCarries(IPin* pin, REFGUID major)
{
    AM_MEDIA_TYPE mt = {};
    if (SUCCEEDED(pin->ConnectionMediaType(&mt)))
    {
        bool match = IsEqualGUID(mt.majortype, major) != 0;
        // The caller owns the format block and the interface inside the returned type, and both
        // would leak if not freed.
        if (mt.pbFormat)
            CoTaskMemFree(mt.pbFormat);
        if (mt.pUnk)
            mt.pUnk->Release();
        return match;
    }
    CComPtr<IEnumMediaTypes> types;
    if (FAILED(pin->EnumMediaTypes(&types)) || !types)
        return false;
    AM_MEDIA_TYPE* p = NULL;
    bool match = false;
    // Next allocates each type, so the struct itself is freed as well, and before match is tested,
    // so a hit leaks nothing.
    while (!match && types->Next(1, &p, NULL) == S_OK)
    {
        match = IsEqualGUID(p->majortype, major) != 0;
        if (p->pbFormat)
            CoTaskMemFree(p->pbFormat);
        if (p->pUnk)
            p->pUnk->Release();
        CoTaskMemFree(p);
    }
    return match;
}

// Whether an output pin of some filter of the graph carries the major type.
bool GraphHasStream(IGraphBuilder* graph, REFGUID major)
{
    CComPtr<IEnumFilters> filters;
    if (FAILED(graph->EnumFilters(&filters)) || !filters)
        return false;
    CComPtr<IBaseFilter> filter;
    while (filters->Next(1, &filter, NULL) == S_OK)
    {
        CComPtr<IEnumPins> pins;
        if (SUCCEEDED(filter->EnumPins(&pins)) && pins)
        {
            CComPtr<IPin> pin;
            while (pins->Next(1, &pin, NULL) == S_OK)
            {
                PIN_DIRECTION dir = PINDIR_INPUT;
                pin->QueryDirection(&dir);
                bool found = dir == PINDIR_OUTPUT && PinCarries(pin, major);
                // The smart pointer must be empty before Next writes the following pin into it, or
                // the old reference would be lost. The same holds for filter below.
                pin.Release();
                if (found)
                    return true;
            }
        }
        filter.Release();
    }
    return false;
}

// The first count bytes of a file and its size; false when it has fewer.
bool ReadFileHead(LPCWSTR path, char* head, DWORD count, LONGLONG* size)
{
    // Full sharing lets the file be read while another program still has it open for writing or
    // renames it.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD read = 0;
    LARGE_INTEGER length = {};
    // Reading fewer bytes than asked for is a success for ReadFile, so the count is compared too;
    // a 10-byte file fails a request for 12.
    const bool ok = ReadFile(file, head, count, &read, NULL) && read == count && GetFileSizeEx(file, &length);
    CloseHandle(file);
    *size = length.QuadPart;
    return ok;
}

// A RIFF file whose first chunk runs past the file's end: cut short.
bool IsTruncatedRiff(LPCWSTR path)
{
    char head[12] = {};
    LONGLONG size = 0;
    if (!ReadFileHead(path, head, sizeof(head), &size) || memcmp(head, "RIFF", 4) != 0)
        return false;
    DWORD chunk = 0;
    memcpy(&chunk, head + 4, 4);
    // The size field leaves out the 8 bytes of tag and size. A field of 1000 needs 1008 bytes, so
    // a 1000-byte file is cut short and a 1008-byte one is whole. The sum is made in 64 bits
    // because it could wrap in 32 for sizes near 4 GB.
    return (LONGLONG)chunk + 8 > size;
}

// The file starts as a RIFF file or an ASF (Windows Media) file does. Nothing else is handed to
// the system's parsers: some of them never return on a file they cannot place.
bool HasVideoHead(LPCWSTR path)
{
    static const unsigned char kAsfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    char head[16] = {};
    LONGLONG size = 0;
    // Files shorter than 16 bytes are refused, even if they begin with RIFF.
    return ReadFileHead(path, head, sizeof(head), &size) &&
           (memcmp(head, "RIFF", 4) == 0 || memcmp(head, kAsfHeader, sizeof(kAsfHeader)) == 0);
}

// The file starts as a RIFF AVI file does.
bool IsAviFile(LPCWSTR path)
{
    char head[12] = {};
    LONGLONG size = 0;
    // RIFF alone is not enough, since WAV files start with it too; the form type at bytes 8 to 11
    // decides.
    return ReadFileHead(path, head, sizeof(head), &size) && memcmp(head, "RIFF", 4) == 0 && memcmp(head + 8, "AVI ", 4) == 0;
}

// Frames per second of the first video stream of an AVI file; 0 when unknown.
float AviStreamRate(LPCWSTR path)
{
    float rate = 0;
    AVIFileInit();
    PAVISTREAM stream = NULL;
    if (AVIStreamOpenFromFileW(&stream, path, streamtypeVIDEO, 0, OF_READ | OF_SHARE_DENY_NONE, NULL) == 0)
    {
        AVISTREAMINFOW info = {};
        // The rate is a fraction, for example 30000 / 1001 = 29.97. A zero scale is skipped to
        // avoid dividing by it, which leaves the rate at 0.
        if (AVIStreamInfoW(stream, &info, sizeof(info)) == 0 && info.dwScale)
            rate = (float)info.dwRate / (float)info.dwScale;
        AVIStreamRelease(stream);
    }
    AVIFileExit();
    return rate;
}

} // namespace

// Any unknown choice gets the plain renderer, which is why SetProperty can store values without a
// range check.
const CLSID& CMediaPlayer::RendererClass(DWORD choice)
{
    switch (choice)
    {
    case MEDIA_RENDERER_VMR9: return CLSID_VideoMixingRenderer9;
    case MEDIA_RENDERER_VMR7: return CLSID_VideoMixingRenderer;
    default: return CLSID_VideoRenderer;
    }
}

CUnknown* CALLBACK CMediaPlayer::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    CMediaPlayer* player = new CMediaPlayer(outer);
    if (phr)
        *phr = S_OK;
    return player;
}

CMediaPlayer::CMediaPlayer(LPUNKNOWN outer)
    : CUnknown(NAME("Media player"), outer), m_hEventWnd(NULL), m_hPictureWnd(NULL), m_hPicture(NULL),
      m_pictureSize{0, 0}, m_hOwner(NULL), m_rcOutput{0, 0, 0, 0}, m_bShown(FALSE),
      m_dwRenderer(MEDIA_RENDERER_VIDEO), m_nMediaType(MEDIA_TYPE_NONE), m_bHasAudio(FALSE), m_llFileSize(0),
      m_fStreamRate(0)
{
    RegisterClassOnce(kEventClass, __EventProc);
    // A message-only window is never shown and exists to receive graph events on this thread. If
    // it cannot be made, media still opens, but the owner gets no WM_PLAYER_END.
    m_hEventWnd = CreateWindowExW(0, kEventClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, ModuleInstance(), NULL);
    if (m_hEventWnd)
        SetWindowLongPtrW(m_hEventWnd, GWLP_USERDATA, (LONG_PTR)this);
}

// The graph goes first, since it posts to the event window and its handlers use this object.
CMediaPlayer::~CMediaPlayer()
{
    Close();
    // The picture window is a child of the owner and is destroyed along with it, so the handle may
    // already be dead.
    if (m_hPictureWnd && IsWindow(m_hPictureWnd))
        DestroyWindow(m_hPictureWnd);
    if (m_hEventWnd)
        DestroyWindow(m_hEventWnd);
}

STDMETHODIMP CMediaPlayer::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    // Each interface has its own table within the object, so the casts matter: they pick the base
    // whose methods the caller will index.
    if (IsEqualIID(riid, IID_IMediaPlayback) || IsEqualIID(riid, IID_IMediaPlayerCreate))
        return GetInterface(static_cast<IMediaPlayback*>(this), ppv);
    if (IsEqualIID(riid, IID_IMediaPlaybackOptions))
        return GetInterface(static_cast<IMediaPlaybackOptions*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

LRESULT CALLBACK CMediaPlayer::__EventProc(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_PLAYER_GRAPH_EVENT)
    {
        CMediaPlayer* self = (CMediaPlayer*)GetWindowLongPtrW(hWnd, GWLP_USERDATA);
        if (self)
            self->__OnGraphEvent();
        return 0;
    }
    return DefWindowProcW(hWnd, msg, wp, lp);
}

// Scales the whole picture to the client area, so its shape follows the rectangle given to
// SetVideoWindow and the aspect ratio is not kept here.
LRESULT CALLBACK CMediaPlayer::__PictureProc(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_PAINT)
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hWnd, &ps);
        RECT rc;
        GetClientRect(hWnd, &rc);
        CMediaPlayer* self = (CMediaPlayer*)GetWindowLongPtrW(hWnd, GWLP_USERDATA);
        if (self && self->m_hPicture)
        {
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, self->m_hPicture);
            SetStretchBltMode(dc, HALFTONE);
            // Windows requires the brush origin to be set again after choosing HALFTONE, or the
            // dither pattern can be misaligned.
            SetBrushOrgEx(dc, 0, 0, NULL);
            StretchBlt(dc, 0, 0, rc.right, rc.bottom, mem, 0, 0, self->m_pictureSize.cx, self->m_pictureSize.cy,
                       SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
        }
        else
            FillRect(dc, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH));
        EndPaint(hWnd, &ps);
        return 0;
    }
    // WM_PAINT covers the whole client area, so erasing first would only add flicker.
    if (msg == WM_ERASEBKGND)
        return 1;
    // Passes mouse input through to the owner beneath, so a click on the picture acts as a click
    // on the owner.
    if (msg == WM_NCHITTEST)
        return HTTRANSPARENT;
    return DefWindowProcW(hWnd, msg, wp, lp);
}

void CMediaPlayer::__OnGraphEvent()
{
    // The handlers below may close the media: read the events first.
    bool complete = false, repaint = false;
    long code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    // One message can stand for several queued events, so the queue is emptied with a timeout of
    // 0. An event left behind could wait until the next message.
    while (m_pEvent && m_pEvent->GetEvent(&code, &p1, &p2, 0) == S_OK)
    {
        // Frees what the event's parameters hold; code is a plain number and stays usable
        // afterwards.
        m_pEvent->FreeEventParams(code, p1, p2);
        if (code == EC_COMPLETE)
            complete = true;
        else if (code == EC_REPAINT)
            repaint = true;
    }
    // The renderer lost its picture while paused (its window was uncovered or moved): seeking to
    // where the graph stands delivers the frame again.
    OAFilterState state = State_Stopped;
    LONGLONG now = 0;
    if (repaint && m_pControl && m_pSeeking && SUCCEEDED(m_pControl->GetState(0, &state)) && state == State_Paused &&
        SUCCEEDED(m_pSeeking->GetCurrentPosition(&now)))
        m_pSeeking->SetPositions(&now, AM_SEEKING_AbsolutePositioning, NULL, AM_SEEKING_NoPositioning);
    // Kept last because SendMessage runs the owner's handler before returning, and that handler
    // may call Close or Open. No member is used after it.
    if (complete && m_hOwner && IsWindow(m_hOwner))
        SendMessageW(m_hOwner, WM_PLAYER_END, 0, 0);
}

// Brings the output in line with the stored owner, rectangle and shown flag. Open, Show and
// SetVideoWindow all end up here, and without an owner nothing is placed, so their order does not
// matter.
void CMediaPlayer::__PlaceOutput()
{
    int w = m_rcOutput.right - m_rcOutput.left, h = m_rcOutput.bottom - m_rcOutput.top;
    if (m_pVideoWindow && m_hOwner)
    {
        // The owner is set before the position, because the coordinates count from the owner's
        // client area once the video window is its child.
        m_pVideoWindow->put_Owner((OAHWND)m_hOwner);
        m_pVideoWindow->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
        // Mouse and keyboard messages that reach the video window are passed on to the owner.
        m_pVideoWindow->put_MessageDrain((OAHWND)m_hOwner);
        m_pVideoWindow->SetWindowPosition(m_rcOutput.left, m_rcOutput.top, w, h);
        m_pVideoWindow->put_Visible(m_bShown ? OATRUE : OAFALSE);
    }
    if (m_hPicture && m_hOwner)
    {
        RegisterClassOnce(kPictureClass, __PictureProc);
        // A picture window made for an earlier owner is replaced, not moved; it is made again just
        // below under the current one.
        if (m_hPictureWnd && GetParent(m_hPictureWnd) != m_hOwner)
        {
            DestroyWindow(m_hPictureWnd);
            m_hPictureWnd = NULL;
        }
        if (!m_hPictureWnd)
        {
            m_hPictureWnd = CreateWindowExW(0, kPictureClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, m_hOwner,
                                            NULL, ModuleInstance(), NULL);
            if (m_hPictureWnd)
                SetWindowLongPtrW(m_hPictureWnd, GWLP_USERDATA, (LONG_PTR)this);
        }
        if (m_hPictureWnd)
        {
            SetWindowPos(m_hPictureWnd, HWND_TOP, m_rcOutput.left, m_rcOutput.top, w, h,
                         SWP_NOACTIVATE | (m_bShown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
            // The picture or its size may have changed while the window stayed the same, so a full
            // repaint is requested.
            InvalidateRect(m_hPictureWnd, NULL, FALSE);
        }
    }
    else if (m_hPictureWnd)
        ShowWindow(m_hPictureWnd, SW_HIDE);
}

HRESULT STDMETHODCALLTYPE CMediaPlayer::SetVideoWindow(HWND window, RECT rect)
{
    // A dead handle is refused before anything is stored, so the previous owner and rectangle stay
    // in force. NULL is accepted and stored as no owner.
    if (window && !IsWindow(window))
        return E_INVALIDARG;
    m_hOwner = window;
    m_rcOutput = rect;
    __PlaceOutput();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CMediaPlayer::SetMode(int)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CMediaPlayer::SetProperty(DWORD id, const DWORD* value)
{
    if (!value)
        return E_POINTER;
    if (id != MEDIA_PROP_RENDERER)
        return E_INVALIDARG;
    m_dwRenderer = *value;
    return S_OK;
}

// Can be called at any time, also twice or with nothing open. The owner, rectangle, shown flag and
// renderer choice are kept for the next Open.
HRESULT STDMETHODCALLTYPE CMediaPlayer::Close()
{
    if (m_pControl)
        m_pControl->Stop();
    // Stops notifications before the graph goes away. A message already posted is harmless, since
    // __OnGraphEvent checks m_pEvent.
    if (m_pEvent)
        m_pEvent->SetNotifyWindow(0, 0, 0);
    if (m_pVideoWindow)
    {
        // The video window is hidden and detached before release; otherwise it could flash up as a
        // top-level window or go on sending messages to its old owner.
        m_pVideoWindow->put_Visible(OAFALSE);
        m_pVideoWindow->put_MessageDrain(0);
        m_pVideoWindow->put_Owner(0);
    }
    m_pBasicVideo.Release();
    m_pVideoWindow.Release();
    m_pEvent.Release();
    m_pSeeking.Release();
    m_pControl.Release();
    m_pGraph.Release();
    if (m_hPictureWnd)
        ShowWindow(m_hPictureWnd, SW_HIDE);
    if (m_hPicture)
        DeleteObject(m_hPicture);
    m_hPicture = NULL;
    m_pictureSize = {0, 0};
    m_nMediaType = MEDIA_TYPE_NONE;
    m_bHasAudio = FALSE;
    m_llFileSize = 0;
    m_fStreamRate = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CMediaPlayer::Open(LPCWSTR path, int, int, int, int, int)
{
    // Comes before the path checks, so a failed Open leaves the player empty. It also empties the
    // interface pointers that __OpenVideo fills in.
    Close();
    if (!path || !*path)
        return E_INVALIDARG;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    HRESULT hr = IsPicturePath(path) ? __OpenPicture(path) : __OpenVideo(path);
    if (FAILED(hr))
    {
        // Releases whatever the failed attempt had built, such as a graph without a video stream,
        // so the open methods can return early without cleaning up.
        Close();
        return hr;
    }
    // Joins the two 32-bit halves: high 1 and low 0 give 4294967296 bytes. It is set only after
    // success, as Close resets it to 0.
    m_llFileSize = ((LONGLONG)data.nFileSizeHigh << 32) | data.nFileSizeLow;
    __PlaceOutput();
    return S_OK;
}

HRESULT CMediaPlayer::__OpenPicture(LPCWSTR path)
{
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&token, &input, NULL) != Gdiplus::Ok)
        return E_FAIL;
    UINT w = 0, h = 0;
    m_hPicture = LoadBitmapFromFile(path, &w, &h);
    // GDI+ is needed only while loading; the result is a plain GDI bitmap, which stays valid after
    // the shutdown.
    Gdiplus::GdiplusShutdown(token);
    if (!m_hPicture || !w || !h)
        return VFW_E_UNKNOWN_FILE_TYPE;
    m_pictureSize = {(LONG)w, (LONG)h};
    m_nMediaType = MEDIA_TYPE_PICTURE;
    return S_OK;
}

// GetState reports a timeout with a success code, VFW_S_STATE_INTERMEDIATE. It is turned into an
// error here so that callers testing FAILED notice it.
HRESULT CMediaPlayer::__WaitState()
{
    OAFilterState state = State_Stopped;
    HRESULT hr = m_pControl->GetState(kStateWaitMs, &state);
    return hr == VFW_S_STATE_INTERMEDIATE ? VFW_E_TIME_EXPIRED : hr;
}

// Builds the graph in a fixed order: check the head, add the renderer, render the file, check the
// streams, fetch the interfaces, then pause. On an error it simply returns and relies on Open to
// call Close.
HRESULT CMediaPlayer::__OpenVideo(LPCWSTR path)
{
    // A recording cut short is not handed to the system's parsers, some of which hang on it.
    if (!HasVideoHead(path) || IsTruncatedRiff(path))
        return VFW_E_INVALID_FILE_FORMAT;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, (void**)&m_pGraph);
    if (FAILED(hr))
        return hr;
    // The chosen renderer first, so that rendering the file uses it.
    CComPtr<IBaseFilter> renderer;
    // A renderer that cannot be created is not an error; RenderFile then picks one itself.
    if (SUCCEEDED(CoCreateInstance(RendererClass(m_dwRenderer), NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   (void**)&renderer)))
        m_pGraph->AddFilter(renderer, L"Video Renderer");
    hr = m_pGraph->RenderFile(path, NULL);
    if (FAILED(hr))
        return hr;
    // RenderFile can succeed with only some of the streams rendered, and it also accepts
    // sound-only files, so the presence of video is tested separately.
    if (!GraphHasStream(m_pGraph, MEDIATYPE_Video))
        return VFW_E_UNSUPPORTED_STREAM;
    m_bHasAudio = GraphHasStream(m_pGraph, MEDIATYPE_Audio);
    m_pGraph->QueryInterface(IID_IMediaControl, (void**)&m_pControl);
    m_pGraph->QueryInterface(IID_IMediaSeeking, (void**)&m_pSeeking);
    m_pGraph->QueryInterface(IID_IMediaEventEx, (void**)&m_pEvent);
    m_pGraph->QueryInterface(IID_IVideoWindow, (void**)&m_pVideoWindow);
    m_pGraph->QueryInterface(IID_IBasicVideo, (void**)&m_pBasicVideo);
    // These three are required, so later code may use m_pSeeking once m_pControl is set. The video
    // window and basic video interfaces are optional and are tested where they are used.
    if (!m_pControl || !m_pSeeking || !m_pEvent)
        return E_NOINTERFACE;
    if (m_pVideoWindow)
    {
        // Without this the renderer would show its window by itself when the graph starts to
        // pause, before it has been placed in the owner.
        m_pVideoWindow->put_AutoShow(OAFALSE);
        m_pVideoWindow->put_Visible(OAFALSE);
    }
    // Makes the graph count in 100-nanosecond units, the ones the interface promises for positions
    // and durations.
    m_pSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME);
    if (m_hEventWnd)
        m_pEvent->SetNotifyWindow((OAHWND)m_hEventWnd, WM_PLAYER_GRAPH_EVENT, 0);
    // By default the graph handles repaint requests itself; cancelling that lets them reach
    // __OnGraphEvent.
    m_pEvent->CancelDefaultHandling(EC_REPAINT);
    m_nMediaType = IsAviFile(path) ? MEDIA_TYPE_AVI : MEDIA_TYPE_VIDEO;
    if (m_nMediaType == MEDIA_TYPE_AVI)
        m_fStreamRate = AviStreamRate(path);
    // Paused, the first frame is shown.
    m_pControl->Pause();
    // Waits until the first frame has arrived. Other success codes are folded into S_OK, so the
    // caller sees one success value.
    hr = __WaitState();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT STDMETHODCALLTYPE CMediaPlayer::Show(BOOL show)
{
    m_bShown = show;
    __PlaceOutput();
    // A paused graph painted its frame while hidden: seeking to where it stands delivers it again.
    OAFilterState state = State_Stopped;
    // The zero timeout only looks at the state, so Show does not wait; a graph still on its way to
    // another state is judged by what it reports now.
    if (show && m_pControl && m_pSeeking && SUCCEEDED(m_pControl->GetState(0, &state)) && state == State_Paused)
    {
        LONGLONG now = 0;
        if (SUCCEEDED(m_pSeeking->GetCurrentPosition(&now)))
            m_pSeeking->SetPositions(&now, AM_SEEKING_AbsolutePositioning, NULL, AM_SEEKING_NoPositioning);
    }
    return S_OK;
}

// Gives the size of the picture or video itself, not of the output rectangle. Both values are set
// to 0 first, so they are defined even when the call fails.
HRESULT STDMETHODCALLTYPE CMediaPlayer::GetVideoSize(int* width, int* height)
{
    if (!width || !height)
        return E_POINTER;
    *width = *height = 0;
    if (m_hPicture)
    {
        *width = m_pictureSize.cx;
        *height = m_pictureSize.cy;
        return S_OK;
    }
    if (!m_pBasicVideo)
        return E_FAIL;
    long w = 0, h = 0;
    HRESULT hr = m_pBasicVideo->GetVideoSize(&w, &h);
    if (FAILED(hr))
        return hr;
    *width = w;
    *height = h;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CMediaPlayer::GetVideoHeight(int* height)
{
    int w = 0;
    // A null height is passed on and gives E_POINTER there, so no check is needed here.
    return GetVideoSize(&w, height);
}

HRESULT STDMETHODCALLTYPE CMediaPlayer::GetVideoWidth(int* width)
{
    int h = 0;
    return GetVideoSize(width, &h);
}

HRESULT STDMETHODCALLTYPE CMediaPlayer::GetDuration(LONGLONG* duration)
{
    if (!duration)
        return E_POINTER;
    *duration = 0;
    // A picture has no graph, so it gives E_FAIL with a duration of 0.
    return m_pSeeking ? m_pSeeking->GetDuration(duration) : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CMediaPlayer::GetFileSize(LONGLONG* bytes)
{
    if (!bytes)
        return E_POINTER;
    *bytes = m_llFileSize;
    // Tells an empty file from no media: both give 0 bytes, but only no media gives E_FAIL.
    return m_nMediaType == MEDIA_TYPE_NONE ? E_FAIL : S_OK;
}

BOOL STDMETHODCALLTYPE CMediaPlayer::HasAudio()
{
    return m_bHasAudio;
}

HRESULT STDMETHODCALLTYPE CMediaPlayer::GetMediaType(int* type)
{
    if (!type)
        return E_POINTER;
    *type = m_nMediaType;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CMediaPlayer::GetFrameRate(float* fps)
{
    if (!fps)
        return E_POINTER;
    *fps = 0;
    if (!m_pBasicVideo)
        return E_FAIL;
    // The time is in seconds per frame: 0.04 gives 1 / 0.04 = 25 frames per second. Zero means
    // unknown and must not be divided by.
    REFTIME perFrame = 0;
    HRESULT hr = m_pBasicVideo->get_AvgTimePerFrame(&perFrame);
    if (SUCCEEDED(hr) && perFrame > 0)
    {
        *fps = (float)(1.0 / perFrame);
        return S_OK;
    }
    // The stream's own rate, where the renderer's media type carries none.
    if (m_fStreamRate > 0)
    {
        *fps = m_fStreamRate;
        return S_OK;
    }
    // The call may have succeeded with a time of 0, so hr alone could report success without a
    // rate.
    return FAILED(hr) ? hr : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CMediaPlayer::Play(float rate)
{
    if (!m_pControl)
        return E_FAIL;
    // The result of SetRate is ignored: when a graph refuses the rate, playback still starts at
    // the one it has.
    if (rate > 0)
        m_pSeeking->SetRate(rate);
    return m_pControl->Run();
}

HRESULT STDMETHODCALLTYPE CMediaPlayer::Pause()
{
    if (!m_pControl)
        return E_FAIL;
    HRESULT hr = m_pControl->Pause();
    // Waiting makes sure the graph has really paused when this returns; a graph that does not
    // settle in time gives VFW_E_TIME_EXPIRED.
    return FAILED(hr) ? hr : __WaitState();
}

HRESULT STDMETHODCALLTYPE CMediaPlayer::Stop()
{
    if (!m_pControl)
        return E_FAIL;
    // Paused rather than stopped, so that the window keeps a picture.
    HRESULT hr = m_pControl->Pause();
    return FAILED(hr) ? hr : __WaitState();
}

HRESULT STDMETHODCALLTYPE CMediaPlayer::GetPosition(LONGLONG* position)
{
    if (!position)
        return E_POINTER;
    *position = 0;
    // While playing, this is the position of the moment and is not clamped or cached.
    return m_pSeeking ? m_pSeeking->GetCurrentPosition(position) : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CMediaPlayer::SetPosition(LONGLONG position, DWORD, DWORD)
{
    if (!m_pSeeking)
        return E_FAIL;
    LONGLONG duration = 0;
    // With a duration of 100000000 (10 seconds), a position of 120000000 becomes 100000000. When
    // the duration cannot be read, only the lower limit applies.
    if (SUCCEEDED(m_pSeeking->GetDuration(&duration)) && position > duration)
        position = duration;
    // Tested after the upper limit, so the position is never negative, whatever duration was
    // reported.
    if (position < 0)
        position = 0;
    // Only the current position is moved; the stop position stays as it was, and a running graph
    // continues from the new place.
    return m_pSeeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, NULL, AM_SEEKING_NoPositioning);
}

/*
 * Shows a splash picture that fades in while a strip of wait frames plays over it. OnInitDialog
 * loads the pictures, sizes the window, fills a State with its own copies and starts the thread,
 * which composes a frame, hands it to the layered window and sleeps. The thread reports its
 * opacity and frame counter through the State, where the getters read them. __StopThread sets the
 * stop flag and waits; it runs from OnDestroy and again from the destructor, where it returns at
 * once if the handle is already cleared.
 */
#include "Program/Component/SplashWnd.h"

#include "Program/Common/BitmapAux.h"
#include "Program/Common/DumpMsg.h"
#include "Program/Common/Preference.h"

// What the animation thread and the window share. The thread keeps its own reference, so a
// window that gave up waiting never frees what the thread still uses.
struct CSplashWnd::State
{
    HWND hwnd = NULL;
    HBITMAP splash = NULL;   // copies owned by the state
    HBITMAP wait = NULL;
    int width = 0, height = 0;
    // A frame width of -1 stands for no wait picture; the thread then skips that part.
    int frameWidth = -1, frameHeight = -1, frameCount = 8;
    // The window's thread sets stop; the animation thread writes opacity and frame. These three
    // are the fields that change once the thread runs.
    volatile LONG stop = 0;
    volatile LONG opacity = 0;
    volatile LONG frame = 0;
    ~State()
    {
        if (splash != NULL)
            DeleteObject(splash);
        if (wait != NULL)
            DeleteObject(wait);
    }
};

namespace {

// A copy of a 32-bit top-down picture with its colours multiplied by their alpha, as layered
// windows and per-pixel blending take them.
HBITMAP PremultipliedCopy(HBITMAP source, int width, int height)
{
    // The source keeps its plain colours, which OnPaint draws from. The caller owns the copy,
    // which is NULL when copying failed.
    HBITMAP copy = CopyBitmapRect(source, 0, 0, width, height, FALSE);
    if (copy != NULL)
        PremultiplyAlpha(copy);
    return copy;
}

}  // namespace

BEGIN_MESSAGE_MAP(CSplashWnd, CDialog)
    ON_WM_TIMER()
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CSplashWnd::CSplashWnd(CWnd* parent, CTessary* layout)
    : CDialog(IDD, parent),
      m_hSplash(NULL),
      m_nWidth(400),
      m_nHeight(300),
      m_pLayout(layout),
      m_hThread(NULL),
      m_hWait(NULL),
      m_nFrameWidth(-1),
      m_nFrameHeight(-1),
      m_nFrameCount(8)
{
    // Without template 850 in the resource module the splash is a plain pop-up.
    SetEmptyTemplateStyle(WS_POPUP, WS_EX_TOOLWINDOW);
}

CSplashWnd::~CSplashWnd()
{
    __StopThread();
    if (m_hWait != NULL)
        DeleteObject(m_hWait);
}

BOOL CSplashWnd::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Without the splash picture no State and no thread are made, and the getters report 0 and
    // FALSE.
    if (m_pLayout == NULL || FAILED(m_pLayout->LoadImageW(L"Common\\splash.png", m_hSplash, 1)) || m_hSplash == NULL) {
        m_hSplash = NULL;
        return FALSE;
    }
    m_bitmap.Attach(m_hSplash);
    UINT w = 0, h = 0;
    GetBitmapSize(m_hSplash, &w, &h);
    m_nWidth = static_cast<int>(w);
    m_nHeight = static_cast<int>(h);

    BOOL animate = TRUE;
    GetShowAnimationSplash(&animate);
    if (animate && SUCCEEDED(m_pLayout->LoadImageW(L"Common\\wait.png", m_hWait, 1)) && m_hWait != NULL) {
        UINT ww = 0, wh = 0;
        GetBitmapSize(m_hWait, &ww, &wh);
        // The frames lie side by side in one strip: a picture 256 wide holds 8 frames of 32.
        m_nFrameWidth = static_cast<int>(ww) / m_nFrameCount;
        m_nFrameHeight = static_cast<int>(wh);
    } else {
        m_hWait = NULL;
    }

    SetWindowPos(NULL, 0, 0, m_nWidth, m_nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow(CWnd::FromHandle(GetDesktopWindow()));
    // UpdateLayeredWindow works on windows with this style, so it is set before the thread starts.
    ModifyStyleEx(0, WS_EX_LAYERED);

    std::shared_ptr<State> state(new State);
    state->hwnd = m_hWnd;
    state->width = m_nWidth;
    state->height = m_nHeight;
    state->splash = PremultipliedCopy(m_hSplash, m_nWidth, m_nHeight);
    if (m_hWait != NULL) {
        UINT ww = 0, wh = 0;
        GetBitmapSize(m_hWait, &ww, &wh);
        state->wait = PremultipliedCopy(m_hWait, static_cast<int>(ww), static_cast<int>(wh));
        state->frameWidth = m_nFrameWidth;
        state->frameHeight = m_nFrameHeight;
        state->frameCount = m_nFrameCount;
    }
    m_pState = state;
    // CreateThread passes a plain pointer, so the reference travels in a heap object. The thread
    // deletes it after copying; if no thread was made, it is deleted here.
    std::shared_ptr<State>* threadRef = new std::shared_ptr<State>(state);
    m_hThread = CreateThread(NULL, 0, &__AnimationThread, threadRef, CREATE_SUSPENDED, NULL);
    if (m_hThread == NULL) {
        delete threadRef;
    } else {
        // The thread is created suspended so that the lower priority holds from its first
        // instruction.
        SetThreadPriority(m_hThread, THREAD_PRIORITY_BELOW_NORMAL);
        ResumeThread(m_hThread);
    }
    return TRUE;
}

DWORD WINAPI CSplashWnd::__AnimationThread(LPVOID param)
{
    std::shared_ptr<State>* ref = static_cast<std::shared_ptr<State>*>(param);
    std::shared_ptr<State> s = *ref;
    delete ref;

    HDC screen = GetDC(NULL);
    HDC canvas = CreateCompatibleDC(screen);
    HDC splashDC = CreateCompatibleDC(screen);
    HDC waitDC = CreateCompatibleDC(screen);
    HBITMAP dib = NULL;
    void* bits = NULL;
    CreateDIB32(s->width, s->height, &dib, &bits);
    HGDIOBJ oldCanvas = dib != NULL ? SelectObject(canvas, dib) : NULL;
    HGDIOBJ oldSplash = s->splash != NULL ? SelectObject(splashDC, s->splash) : NULL;
    HGDIOBJ oldWait = s->wait != NULL ? SelectObject(waitDC, s->wait) : NULL;

    int opacity = 0;
    int loops = 0;
    for (;;) {
        // Drawing the whole splash again wipes the previous wait frame before the next one is
        // blended on.
        BitBlt(canvas, 0, 0, s->width, s->height, splashDC, 0, 0, SRCCOPY);
        if (s->wait != NULL && s->frameWidth > 0) {
            ++loops;
            // The frame advances on every third pass, about every 120 ms with the 40 ms sleep. The
            // counter keeps growing and the remainder picks the cell: 10 with 8 frames shows cell
            // 2.
            if (loops % 3 == 0)
                InterlockedIncrement(&s->frame);
            const int frame = static_cast<int>(s->frame % s->frameCount);
            BLENDFUNCTION blend = { AC_SRC_OVER, 0, 255, AC_SRC_ALPHA };
            AlphaBlend(canvas, 301, 108, s->frameWidth, s->frameHeight, waitDC, frame * s->frameWidth, 0,
                       s->frameWidth, s->frameHeight, blend);
        }
        // Tested just before the window is updated, so a pass that sees the flag leaves the window
        // alone.
        if (s->stop)
            break;
        // Steps of 4 reach 100 on the 25th pass, after which the loop goes on for the wait
        // animation. The percentage is scaled to a byte: 4 becomes 10, and 100 becomes 255.
        opacity += 4;
        if (opacity > 100)
            opacity = 100;
        BLENDFUNCTION blend = { AC_SRC_OVER, 0, static_cast<BYTE>(opacity * 255 * 0.01), AC_SRC_ALPHA };
        SIZE size = { s->width, s->height };
        POINT origin = { 0, 0 };
        // No position: the window stays where it is, so the call needs nothing from the UI thread
        // to move it.
        UpdateLayeredWindow(s->hwnd, screen, NULL, &size, canvas, &origin, 0, &blend, ULW_ALPHA);
        InterlockedExchange(&s->opacity, opacity);
        Sleep(40);
    }

    // A bitmap cannot be deleted while selected into a device context, so the old objects go back
    // first. The two pictures are deleted later, by whichever side drops the last reference to the
    // State.
    if (oldWait != NULL)
        SelectObject(waitDC, oldWait);
    if (oldSplash != NULL)
        SelectObject(splashDC, oldSplash);
    if (oldCanvas != NULL)
        SelectObject(canvas, oldCanvas);
    if (dib != NULL)
        DeleteObject(dib);
    DeleteDC(waitDC);
    DeleteDC(splashDC);
    DeleteDC(canvas);
    ReleaseDC(NULL, screen);
    return 0;
}

void CSplashWnd::__StopThread()
{
    if (m_hThread == NULL)
        return;
    if (m_pState)
        InterlockedExchange(&m_pState->stop, 1);
    // The thread's layered-window calls may send messages to this window: answer them while
    // waiting. The loop ends within one animation step (40 ms) once stop is seen.
    const DWORD start = GetTickCount();
    for (;;) {
        DWORD r = MsgWaitForMultipleObjects(1, &m_hThread, FALSE, 100, QS_SENDMESSAGE);
        if (r == WAIT_OBJECT_0)
            break;
        if (r == WAIT_OBJECT_0 + 1) {
            MSG msg;
            // Peeking delivers the pending sent messages as a side effect; PM_NOREMOVE leaves
            // posted ones in the queue.
            PeekMessageW(&msg, NULL, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        if (GetTickCount() - start > 5000) {
            DUMP_MSG(L"splash animation thread did not end; left to end on its own\n");
            break;
        }
    }
    // Closing the handle does not end the thread. The cleared handle marks it as stopped for later
    // calls.
    CloseHandle(m_hThread);
    m_hThread = NULL;
}

void CSplashWnd::OnTimer(UINT_PTR id)
{
    if (id == 1) {
        KillTimer(1);
        OnOK();
        return;
    }
    Default();
}

void CSplashWnd::OnOK()
{
    DestroyWindow();
}

// The empty body keeps Escape, which a dialog receives as a cancel command, from closing the
// splash.
void CSplashWnd::OnCancel()
{
}

void CSplashWnd::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP buffer = CreateCompatibleBitmap(dc, rc.right, rc.bottom);
    HGDIOBJ oldBuffer = SelectObject(memory, buffer);
    if (m_hSplash != NULL) {
        HDC picture = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(picture, m_hSplash);
        BitBlt(memory, 0, 0, m_nWidth, m_nHeight, picture, 0, 0, SRCCOPY);
        SelectObject(picture, old);
        DeleteDC(picture);
    }
    BitBlt(dc, 0, 0, rc.right, rc.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, oldBuffer);
    DeleteObject(buffer);
    DeleteDC(memory);
    EndPaint(m_hWnd, &ps);
}

void CSplashWnd::OnDestroy()
{
    // The thread is stopped while the window still exists, because it draws to this handle and may
    // send it messages.
    __StopThread();
    if (m_hWait != NULL) {
        DeleteObject(m_hWait);
        m_hWait = NULL;
    }
    Default();
}

BOOL CSplashWnd::OnEraseBkgnd(CDC*)
{
    // Reports the background as erased, so there is no flash before OnPaint copies its buffer.
    return TRUE;
}

int CSplashWnd::GetOpacity() const
{
    return m_pState ? static_cast<int>(m_pState->opacity) : 0;
}

int CSplashWnd::GetWaitFrame() const
{
    return m_pState ? static_cast<int>(m_pState->frame) : 0;
}

BOOL CSplashWnd::IsAnimating() const
{
    // A wait of zero length just asks for the state: a timeout means the thread has not ended yet.
    return m_hThread != NULL && WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT;
}

/*
 * Plays a countdown as a run of pictures on an overlay, one per timer tick, and calls a completion
 * at the end. The pictures sit in one table shared by the whole process, guarded by a lock and
 * loaded at the latest when the first CCountDown is built. Start shows the first frame and sets
 * the owner's timer. The owner must pass the ticks on to OnTimer, which sends the next frame or,
 * after the last, stops and runs the completion.
 */
#include "Program/Component/CountDown.h"

#include <objidl.h>
#include <gdiplus.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "Platform/Afx/AfxString.h"
#include "Program/Common/GdiplusStart.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/SkinFolder.h"

namespace {

struct FrameTable
{
    Gdiplus::Bitmap* frames[CCountDownFrames::kFrameCount] = {};
    bool loaded = false;
    CRITICAL_SECTION lock;
    FrameTable() { InitializeCriticalSection(&lock); }
};

FrameTable& Table()
{
    // The table is never deleted, so its lock still works when ReleaseFrames runs at exit.
    static FrameTable* table = new FrameTable;
    return *table;
}

void ReleaseFrames()
{
    FrameTable& t = Table();
    EnterCriticalSection(&t.lock);
    for (Gdiplus::Bitmap*& frame : t.frames) {
        delete frame;
        frame = NULL;
    }
    LeaveCriticalSection(&t.lock);
}

// The caller must hold t.lock, since frames are deleted and replaced in place.
void LoadLocked(FrameTable& t, LPCWSTR folder)
{
    static bool s_release = false;
    if (!s_release) {
        // GDI+ first: its shutdown is registered before, so it runs after, the pictures' release.
        StartGdiplus();
        atexit(ReleaseFrames);
        s_release = true;
    }
    for (int i = 0; i < CCountDownFrames::kFrameCount; ++i) {
        delete t.frames[i];
        t.frames[i] = NULL;
        WCHAR name[32];
        // Index 0 reads 10001.png, index 3 reads 10004.png.
        swprintf(name, 32, L"%d.png", 10001 + i);
        CString path(folder);
        AppendPath(path, name);
        Gdiplus::Bitmap* bitmap = Gdiplus::Bitmap::FromFile(path, FALSE);
        // FromFile can return an object even for a missing or unreadable file, so the status
        // decides. A failed frame stays null and Send answers FALSE for it.
        if (bitmap != NULL && bitmap->GetLastStatus() != Gdiplus::Ok) {
            delete bitmap;
            bitmap = NULL;
        }
        t.frames[i] = bitmap;
    }
    // Set even if some files failed, so EnsureLoaded does not try again; LoadFrom always reloads.
    t.loaded = true;
}

// The statics have no lock of their own; EnsureLoaded calls this with the table locked.
CString DefaultFolder()
{
    static CString folder;
    static bool computed = false;
    if (!computed) {
        WCHAR skin[MAX_PATH] = L"";
        if (SUCCEEDED(GetSkinFolder(skin)))
            folder = skin;
        AppendPath(folder, L"CountDown");
        computed = true;
    }
    return folder;
}

}  // namespace

void CCountDownFrames::EnsureLoaded()
{
    FrameTable& t = Table();
    EnterCriticalSection(&t.lock);
    if (!t.loaded)
        LoadLocked(t, DefaultFolder());
    LeaveCriticalSection(&t.lock);
}

void CCountDownFrames::LoadFrom(LPCWSTR folder)
{
    FrameTable& t = Table();
    EnterCriticalSection(&t.lock);
    LoadLocked(t, folder);
    LeaveCriticalSection(&t.lock);
}

int CCountDownFrames::LoadedCount()
{
    FrameTable& t = Table();
    EnterCriticalSection(&t.lock);
    int count = 0;
    for (Gdiplus::Bitmap* frame : t.frames)
        count += frame != NULL ? 1 : 0;
    LeaveCriticalSection(&t.lock);
    return count;
}

BOOL CCountDownFrames::Send(int index, ICountDownOverlay* overlay)
{
    if (index < 0 || index >= kFrameCount || overlay == NULL)
        return FALSE;
    FrameTable& t = Table();
    // Held until the overlay call returns, because a LoadFrom on another thread could otherwise
    // delete the frame being read.
    EnterCriticalSection(&t.lock);
    BOOL sent = FALSE;
    Gdiplus::Bitmap* frame = t.frames[index];
    if (frame != NULL) {
        const int width = static_cast<int>(frame->GetWidth());
        const int height = static_cast<int>(frame->GetHeight());
        Gdiplus::Rect whole(0, 0, width, height);
        Gdiplus::BitmapData data = {};
        // The overlay reads 32-bit ARGB: every picture is read in that format, whatever its file
        // holds (24-bit, palette, 16-bit ...), so the reader never runs past the rows.
        if (width > 0 && height > 0
            && frame->LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) == Gdiplus::Ok) {
            const int rowBytes = width * 4;
            if (data.Stride == rowBytes) {
                sent = SUCCEEDED(overlay->SetOverlayImage(width, height, static_cast<const BYTE*>(data.Scan0), 1));
            } else {
                // Rows with padding (or bottom-up): made contiguous for the reader.
                std::vector<BYTE> rows(static_cast<size_t>(rowBytes) * height);
                // Stride is signed: at -400, row 2 starts 800 bytes before Scan0, while the copy
                // still runs from the top row down.
                for (int y = 0; y < height; ++y)
                    memcpy(&rows[static_cast<size_t>(y) * rowBytes],
                           static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride, rowBytes);
                sent = SUCCEEDED(overlay->SetOverlayImage(width, height, rows.data(), 1));
            }
            frame->UnlockBits(&data);
        }
    }
    LeaveCriticalSection(&t.lock);
    return sent;
}

CCountDown::CCountDown(CWnd* owner, ICountDownOverlay* overlay)
    : m_pOwner(owner), m_pOverlay(overlay), m_bStopped(0), m_uTimerId(0), m_nFrameIndex(0)
{
    CCountDownFrames::EnsureLoaded();
}

CCountDown::~CCountDown()
{
    if (m_uTimerId != 0 && m_pOwner != NULL && m_pOwner->IsWindow())
        m_pOwner->KillTimer(m_uTimerId);
}

UINT_PTR CCountDown::Start(std::function<void()> completion)
{
    if (m_pOverlay != NULL)
        m_pOverlay->EnableOverlayImage(TRUE);
    m_completion = completion;
    m_nFrameIndex = 0;
    m_bStopped = 0;
    // Frame 0 shows at once, so the first tick moves on to frame 1.
    CCountDownFrames::Send(0, m_pOverlay);
    m_uTimerId = m_pOwner != NULL ? m_pOwner->SetTimer(kTimerId, kInterval) : 0;
    return m_uTimerId;
}

void CCountDown::OnTimer()
{
    // KillTimer does not remove a WM_TIMER already queued, so a late tick can still arrive after
    // the stop.
    if (m_bStopped)
        return;
    ++m_nFrameIndex;
    // With N frames, ticks 1 to N - 1 send the frames of those numbers and tick N stops, so the
    // last one also gets its full interval.
    if (m_nFrameIndex >= CCountDownFrames::kFrameCount) {
        __Stop();
        return;
    }
    CCountDownFrames::Send(m_nFrameIndex, m_pOverlay);
}

void CCountDown::__Stop()
{
    if (m_pOverlay != NULL)
        m_pOverlay->EnableOverlayImage(FALSE);
    if (m_uTimerId != 0) {
        if (m_pOwner != NULL)
            m_pOwner->KillTimer(m_uTimerId);
        m_uTimerId = 0;
    }
    m_nFrameIndex = 0;
    m_bStopped = 1;
    Sleep(50);
    // The completion is moved out before it runs, so it can call Start again without its new
    // completion being wiped. No member is touched after the call.
    std::function<void()> completion;
    completion.swap(m_completion);
    if (completion)
        completion();
}

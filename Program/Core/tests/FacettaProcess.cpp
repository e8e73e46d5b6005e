/*
 * Runs the program as a separate process and lets tests watch it from outside, through its windows
 * and the pixels on the screen. Start fills m_pi, whose process id then limits the window searches
 * and whose handle tells whether the program still runs. Most waits poll until a time limit and
 * report failure by their return value. Pictures are copied from the screen as rows of 32-bit
 * pixels, top row first, so a window must be in view to be captured; CaptureFrameShot also masks
 * the areas that change by themselves before it compares reads. The message box watcher works on
 * its own thread and shares its list of texts under a lock.
 */
#include "Program/Core/tests/FacettaProcess.h"
#include "Program/Core/tests/MessageBoxWatcher.h"

#include <gdiplus.h>

#include <algorithm>

#include "Program/Common/GdiplusStart.h"
#include "Veilcast/Shared/ChannelProtocol.h"
#include "TestSupport/Lib/ScreenTurn.h"

namespace
{
// A null className or a zero processId switches that filter off. The vector belongs to the caller,
// which is enough because EnumWindows returns only after its last callback.
struct FindContext
{
    LPCWSTR className;
    DWORD processId;
    std::vector<HWND>* out;
};

// Returns TRUE for rejected windows too, since FALSE would end the enumeration before the
// remaining windows were seen.
BOOL CALLBACK CollectWindow(HWND hWnd, LPARAM lp)
{
    FindContext* c = (FindContext*)lp;
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hWnd, &pid);
    if (c->processId && pid != c->processId)
        return TRUE;
    if (c->className)
    {
        WCHAR name[128] = {0};
        ::GetClassNameW(hWnd, name, 128);
        // Window class names do not depend on case, so the comparison ignores it.
        if (_wcsicmp(name, c->className) != 0)
            return TRUE;
    }
    c->out->push_back(hWnd);
    return TRUE;
}

// GDI+ has to be running before this is called; SavePngFile starts it first.
bool EncoderClsid(LPCWSTR mime, CLSID* out)
{
    UINT count = 0, size = 0;
    Gdiplus::GetImageEncodersSize(&count, &size);
    if (!size)
        return false;
    // The size is in bytes and covers more than count structures: the strings that MimeType and
    // the other pointers refer to lie in the same block. The buffer must therefore live through
    // the search, while the CLSID is copied out by value.
    std::vector<BYTE> buffer(size);
    Gdiplus::ImageCodecInfo* codecs = (Gdiplus::ImageCodecInfo*)buffer.data();
    Gdiplus::GetImageEncoders(count, size, codecs);
    for (UINT i = 0; i < count; ++i)
        if (wcscmp(codecs[i].MimeType, mime) == 0)
        {
            *out = codecs[i].Clsid;
            return true;
        }
    return false;
}
} // namespace

std::wstring FacettaProgramFolder()
{
    // The tests run from testbin; the program ships in bin beside it.
    WCHAR self[MAX_PATH] = {0};
    ::GetModuleFileNameW(NULL, self, MAX_PATH);
    std::wstring path(self);
    // The first cut removes the file name, the second the folder: C:\out\testbin\t.exe becomes
    // C:\out\testbin, then C:\out, and the result is C:\out\bin\. Callers append file names
    // directly, so the closing backslash matters.
    path = path.substr(0, path.find_last_of(L'\\'));
    path = path.substr(0, path.find_last_of(L'\\'));
    return path + L"\\bin\\";
}

std::vector<HWND> FindTopWindows(LPCWSTR className, DWORD processId)
{
    std::vector<HWND> out;
    FindContext c = {className, processId, &out};
    ::EnumWindows(CollectWindow, (LPARAM)&c);
    return out;
}

std::wstring MessageBoxText(HWND box)
{
    // 0xFFFF is the id of the text control in a standard message box. Text beyond 1023 characters
    // is cut, and a box without that control gives an empty string.
    WCHAR text[1024] = {0};
    ::GetDlgItemTextW(box, 0xFFFF, text, 1024);
    return text;
}

CFacettaProcess::~CFacettaProcess()
{
    // WaitForExit leaves the handles open, so they are closed here whether the program ended by
    // itself or is ended now.
    if (m_pi.hProcess)
    {
        // A test that failed before the program ended: end it so that the next test starts clean.
        if (IsRunning())
        {
            ::TerminateProcess(m_pi.hProcess, 99);
            ::WaitForSingleObject(m_pi.hProcess, 10000);
        }
        ::CloseHandle(m_pi.hProcess);
        ::CloseHandle(m_pi.hThread);
    }
}

bool CFacettaProcess::Start(const std::wstring& arguments)
{
    std::wstring folder = FacettaProgramFolder();
    std::wstring exe = folder + L"Facetta.exe";
    // The quotes keep a program folder with blanks together as the first argument.
    std::wstring line = L"\"" + exe + L"\"";
    if (!arguments.empty())
        line += L" " + arguments;
    // CreateProcessW may write into its command line, so it gets a modifiable copy with its own
    // terminating null.
    std::vector<WCHAR> buffer(line.begin(), line.end());
    buffer.push_back(0);
    STARTUPINFOW si = {sizeof(si)};
    // True means only that the process was created. Its window comes later, which is what
    // WaitForFrame is for.
    return ::CreateProcessW(exe.c_str(), buffer.data(), NULL, NULL, FALSE, 0, NULL, folder.c_str(), &si, &m_pi) !=
           FALSE;
}

bool CFacettaProcess::IsRunning() const
{
    // A wait of zero milliseconds returns at once, and a timeout means that the process has not
    // ended. A null handle counts as not running.
    return m_pi.hProcess && ::WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT;
}

std::vector<HWND> CFacettaProcess::Windows() const
{
    return FindTopWindows(NULL, m_pi.dwProcessId);
}

HWND CFacettaProcess::WaitForFrame(DWORD timeoutMs)
{
    DWORD start = ::GetTickCount();
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
    // gives 32 ms. A program that has ended stops the wait early. The waits inside the loop each
    // have the full limit of their own, so the call can last longer than timeoutMs.
    while (::GetTickCount() - start < timeoutMs && IsRunning())
    {
        for (HWND h : FindTopWindows(L"VIDEOEFFECT", m_pi.dwProcessId))
            if (::IsWindowVisible(h))
            {
                // The start-up steps run as posted messages: the program is up once it waits for input.
                ::WaitForInputIdle(m_pi.hProcess, timeoutMs);
                // WM_NULL does nothing in itself; its answer shows that the window's thread is
                // taking messages again.
                DWORD_PTR r = 0;
                ::SendMessageTimeoutW(h, WM_NULL, 0, 0, SMTO_BLOCK, timeoutMs, &r);
                ::WaitForInputIdle(m_pi.hProcess, timeoutMs);
                return h;
            }
        ::Sleep(50);
    }
    return NULL;
}

HWND CFacettaProcess::WaitForMessageBox(DWORD timeoutMs)
{
    DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < timeoutMs && IsRunning())
    {
        // This class is shared by ordinary dialogs, so the text control with id 0xFFFF is what
        // marks a message box.
        for (HWND h : FindTopWindows(L"#32770", m_pi.dwProcessId))
            if (::IsWindowVisible(h) && ::GetDlgItem(h, 0xFFFF))
                return h;
        ::Sleep(50);
    }
    return NULL;
}

bool CFacettaProcess::WaitForExit(DWORD timeoutMs, DWORD* code)
{
    if (!m_pi.hProcess || ::WaitForSingleObject(m_pi.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return false;
    // The exit code is optional and is written only after the process has ended; on a timeout the
    // caller's variable stays as it was.
    if (code)
        ::GetExitCodeProcess(m_pi.hProcess, code);
    return true;
}

bool CaptureScreenRect(const RECT& rc, std::vector<DWORD>* pixels)
{
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (w <= 0 || h <= 0 || !pixels)
        return false;
    HDC screen = ::GetDC(NULL);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    // A negative height puts the top row first in memory, so pixel (x, y) is at y * w + x. With 32
    // bits a pixel the rows need no padding.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, NULL, 0);
    HDC mem = ::CreateCompatibleDC(screen);
    HGDIOBJ old = ::SelectObject(mem, dib);
    // GDI may queue the copy, so it is flushed before the bits are read directly.
    BOOL ok = ::BitBlt(mem, 0, 0, w, h, screen, rc.left, rc.top, SRCCOPY);
    ::GdiFlush();
    if (ok)
    {
        pixels->assign((DWORD*)bits, (DWORD*)bits + (size_t)w * h);
        // A screen copy does not give a usable alpha byte. Setting it to opaque keeps saved
        // pictures visible and makes equal colours compare equal.
        for (DWORD& p : *pixels)
            p |= 0xFF000000;
    }
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    ::DeleteObject(dib);
    ::ReleaseDC(NULL, screen);
    return ok != FALSE;
}

bool CaptureScreenPicture(const RECT& rc, TestSupport::Picture* picture)
{
    std::vector<DWORD> pixels;
    if (!CaptureScreenRect(rc, &pixels))
        return false;
    picture->width = rc.right - rc.left;
    picture->height = rc.bottom - rc.top;
    picture->pixels.resize(pixels.size());
    // Pixels are held as 0xAARRGGBB, so 0xFF204080 is split into 0x20, 0x40 and 0x80: red, green,
    // blue.
    for (size_t i = 0; i < pixels.size(); ++i)
        picture->pixels[i] = {(BYTE)(pixels[i] >> 16), (BYTE)(pixels[i] >> 8), (BYTE)pixels[i]};
    return true;
}

bool CaptureShownWindow(HWND window, std::vector<DWORD>* pixels, DWORD timeoutMs)
{
    RECT rc;
    if (!::GetWindowRect(window, &rc))
        return false;
    // No other test's window over it while the screen is read.
    CScreenTurn turn(window);
    DWORD start = ::GetTickCount();
    // The body runs before the time is checked, so even a limit of zero gives one read. The
    // rectangle was taken once before the loop, so the window has to stay where it is.
    do
    {
        if (!CaptureScreenRect(rc, pixels))
            return false;
        // A single colour over the whole window: not painted on the screen yet.
        if (std::find_if(pixels->begin(), pixels->end(), [&](DWORD p) { return p != pixels->front(); }) !=
            pixels->end())
            return true;
        ::Sleep(100);
    } while (::GetTickCount() - start < timeoutMs);
    return false;
}

namespace
{
// Clears to opaque black the pixels of rc (screen) inside the window rectangle wr.
size_t BlackOut(std::vector<DWORD>* pixels, const RECT& wr, const RECT& rc)
{
    size_t n = 0;
    int w = wr.right - wr.left;
    // Only the overlap of the two rectangles is visited, so rc may reach outside the window or
    // miss it altogether. With wr at (100, 50) and 400 wide, screen point (110, 52) is index 2 *
    // 400 + 10 = 810.
    for (int y = std::max(rc.top, wr.top); y < std::min(rc.bottom, wr.bottom); ++y)
        for (int x = std::max(rc.left, wr.left); x < std::min(rc.right, wr.right); ++x)
        {
            DWORD& p = (*pixels)[(size_t)(y - wr.top) * w + (x - wr.left)];
            // 0xFF000001 marks a masked pixel and differs from real black, 0xFF000000. Pixels that
            // already carry it are not counted again, so overlapping areas count once.
            if (p != 0xFF000001)
                ++n;
            p = 0xFF000001;
        }
    return n;
}

// What of the window is not the frame's own drawing, blacked out; the count of such pixels.
size_t MaskForeignPixels(HWND frame, const RECT& wr, std::vector<DWORD>* pixels, size_t* covered)
{
    size_t n = 0;
    int w = wr.right - wr.left, h = wr.bottom - wr.top;
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    // ERROR means that the window has no region of its own, and then nothing is cut away. Region
    // coordinates start at the window's top left corner, so x and y also index the picture.
    if (::GetWindowRgn(frame, region) != ERROR)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (!::PtInRegion(region, x, y))
                {
                    (*pixels)[(size_t)y * w + x] = 0xFF000001;
                    ++n;
                }
    ::DeleteObject(region);
    HWND child = NULL;
    while ((child = ::FindWindowExW(frame, child, L"Static", L"Vistelle Video")) != NULL)
        if (::IsWindowVisible(child))
        {
            RECT rc;
            ::GetWindowRect(child, &rc);
            n += BlackOut(pixels, wr, rc);
        }
    // The frame, effect and distortion lists draw their thumbnails on the live picture.
    for (int id : {166, 305, 306})
    {
        HWND list = ::GetDlgItem(frame, id);
        RECT rc;
        if (list && ::IsWindowVisible(list) && ::GetWindowRect(list, &rc))
            n += BlackOut(pixels, wr, rc);
    }
    *covered = 0;
    // Walks up the z-order from the frame. This comes after the other masks, so covered counts
    // only pixels of the frame's own drawing that lie under another window's rectangle.
    for (HWND above = ::GetWindow(frame, GW_HWNDPREV); above; above = ::GetWindow(above, GW_HWNDPREV))
    {
        RECT rc;
        if (!::IsWindowVisible(above) || !::GetWindowRect(above, &rc))
            continue;
        *covered += BlackOut(pixels, wr, rc);
    }
    return n + *covered;
}
} // namespace

namespace
{
// EnumChildWindows also descends into children of children, so nested controls are collected as
// well.
BOOL CALLBACK CollectShownChild(HWND child, LPARAM list)
{
    if (::IsWindowVisible(child))
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

std::vector<HWND> ShownChildren(HWND frame)
{
    std::vector<HWND> shown;
    ::EnumChildWindows(frame, CollectShownChild, reinterpret_cast<LPARAM>(&shown));
    return shown;
}

// Windows are painted parent first, then the children in their order, so the last one in the
// list is the last to clear its region: it is looked at first (while it is still invalid, one
// look does; a full look is some thirty server requests, which the program's own paint would
// queue behind).
bool IsPaintPending(HWND frame, const std::vector<HWND>& shown)
{
    // The null rectangle and FALSE make this a pure question: nothing is erased or validated, so
    // asking does not disturb the paint it looks for.
    if (::GetUpdateRect(frame, NULL, FALSE))
        return true;
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if (::GetUpdateRect(*it, NULL, FALSE))
            return true;
    return false;
}
} // namespace

bool HasPendingPaint(HWND frame)
{
    // Collects the children anew on each call, so controls shown since the last call are included.
    return IsPaintPending(frame, ShownChildren(frame));
}

bool WaitForPainted(HWND frame, DWORD timeoutMs, bool lastPaintEnded)
{
    // The list is taken once to keep the polling cheap; a child shown during the wait is not
    // watched.
    const std::vector<HWND> shown = ShownChildren(frame);
    const DWORD start = ::GetTickCount();
    while (IsPaintPending(frame, shown))
    {
        // Reached only while a paint is pending, so a frame that is already painted succeeds even
        // with a limit of zero.
        if (::GetTickCount() - start >= timeoutMs)
            return false;
        ::Sleep(0);
    }
    if (!lastPaintEnded)
        return true;
    // The last control cleared its region when it began to paint; a sent message is taken
    // once that paint is over.
    DWORD_PTR r = 0;
    // This second wait has the full timeoutMs again. A result of zero means that no answer came in
    // time.
    return ::SendMessageTimeoutW(frame, WM_NULL, 0, 0, SMTO_BLOCK, timeoutMs, &r) != 0;
}

bool WaitForCaptureButtons(HWND frame, DWORD timeoutMs)
{
    for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < timeoutMs; ::Sleep(50))
    {
        // The control is looked up again each round, so it may be created during the wait. A limit
        // of zero returns false without a look.
        HWND snapshot = ::GetDlgItem(frame, 144);
        if (snapshot && ::IsWindowEnabled(snapshot))
            return true;
    }
    return false;
}

bool CaptureFrameShot(HWND frame, std::vector<DWORD>* pixels, std::string* why, DWORD timeoutMs)
{
    RECT wr;
    if (!::GetWindowRect(frame, &wr))
    {
        *why = "no window";
        return false;
    }
    // The mouse pointer is parked in a screen corner so that hovering cannot change the picture:
    // the top left one, or the bottom right one if the frame covers that.
    POINT away = {0, 0};
    if (::PtInRect(&wr, away))
        away = {::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1};
    ::SetCursorPos(away.x, away.y);
    ::SetWindowPos(frame, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Settled: the same picture for a second with nothing left to paint (lists the start-up
    // refills late come in by then).
    const int kSameReads = 10;
    std::vector<DWORD> last;
    int same = 0;
    bool stable = false;
    size_t covered = 0;
    DWORD start = ::GetTickCount();
    do
    {
        if (!CaptureScreenRect(wr, pixels))
            break;
        // The live picture areas must be masked before the comparison below, or moving video would
        // keep resetting the count. The caller gets the picture with these areas still masked.
        MaskForeignPixels(frame, wr, pixels, &covered);
        bool painted = std::find_if(pixels->begin(), pixels->end(), [&](DWORD p) {
                           return p != pixels->front();
                       }) != pixels->end();
        // Any difference, pending paint or single-coloured picture starts the count again at zero.
        // The first read has nothing to match, so ten equal reads need at least eleven captures,
        // about a second with the 100 ms pauses.
        same = painted && *pixels == last && !HasPendingPaint(frame) ? same + 1 : 0;
        stable = same >= kSameReads;
        last = *pixels;
        if (!stable)
            ::Sleep(100);
    } while (!stable && ::GetTickCount() - start < timeoutMs);
    ::SetWindowPos(frame, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (!stable)
    {
        *why = "the window's picture did not settle";
        return false;
    }
    // Refuses the shot when more than a quarter of the pixels was covered in the last read: for
    // 800 x 600, that is more than 120000 of 480000.
    if (covered * 4 > pixels->size())
    {
        *why = "another window covers most of the frame";
        return false;
    }
    return true;
}

bool SavePngFile(const std::vector<DWORD>& pixels, int width, int height, const std::wstring& path)
{
    StartGdiplus();
    // The bitmap below uses the caller's pixels in place, with rows of width * 4 bytes, so a
    // shorter vector would be read past its end.
    if (pixels.size() != (size_t)width * height)
        return false;
    Gdiplus::Bitmap bmp(width, height, width * 4, PixelFormat32bppARGB, (BYTE*)pixels.data());
    CLSID png;
    return EncoderClsid(L"image/png", &png) && bmp.Save(path.c_str(), &png, NULL) == Gdiplus::Ok;
}

HWND FindPreviewWindow(HWND frame)
{
    HWND child = NULL;
    // Each search goes on after the child found last, so hidden windows with the same class and
    // title are passed over.
    while ((child = ::FindWindowExW(frame, child, L"Static", L"Vistelle Video")) != NULL)
        if (::IsWindowVisible(child))
            return child;
    return NULL;
}

CMessageBoxWatcher::CMessageBoxWatcher(DWORD processId) : m_dwProcessId(processId), m_bStop(0)
{
    // The thread uses the object's members, so it starts in the constructor body, when all of them
    // are constructed.
    m_thread = std::thread([this] {
        // Exchanging 0 for 0 changes nothing and serves as an atomic read of the stop flag.
        while (!::InterlockedCompareExchange(&m_bStop, 0, 0))
        {
            for (HWND h : FindTopWindows(L"#32770", m_dwProcessId))
            {
                if (!::IsWindowVisible(h) || !::GetDlgItem(h, 0xFFFF))
                    continue;
                {
                    // The lock is held only while the text is stored, so Texts does not have to
                    // wait until the box closes, which can take about two seconds (100 x 20 ms).
                    // The text is read before OK is posted, because the box may be gone
                    // afterwards.
                    std::lock_guard<std::mutex> g(m_lock);
                    m_texts.push_back(MessageBoxText(h));
                }
                ::PostMessageW(h, WM_COMMAND, IDOK, 0);
                // Once per box: wait until it has gone (a handle can be reused later).
                for (int i = 0; i < 100 && ::IsWindow(h) && ::IsWindowVisible(h); ++i)
                    ::Sleep(20);
            }
            ::Sleep(20);
        }
    });
}

CMessageBoxWatcher::~CMessageBoxWatcher()
{
    ::InterlockedExchange(&m_bStop, 1);
    // The thread must have ended before the members it uses are destroyed. If it is waiting for a
    // box to close, the join waits for that too.
    m_thread.join();
}

std::vector<std::wstring> CMessageBoxWatcher::Texts() const
{
    std::lock_guard<std::mutex> g(m_lock);
    // Returns a copy made under the lock, so the caller can go through it while the watcher adds
    // more.
    return m_texts;
}

CRendezvousFile::CRendezvousFile(const std::wstring& instance, DWORD magic)
{
    WCHAR folder[MAX_PATH] = {0}, file[MAX_PATH] = {0};
    ::GetTempPathW(MAX_PATH, folder);
    ::GetTempFileNameW(folder, L"WCS", 0, file);
    // With 0 as its number, GetTempFileNameW picks an unused name and creates the file;
    // CREATE_ALWAYS below then overwrites that empty file.
    path = file;
    // Written to the file as raw bytes, so the order and types of the fields are the file format.
    // Fields not set below stay zero.
    struct
    {
        ChannelInfoHeader header;
        ChannelNames names;
        int32_t deviceCount;
        int32_t selectedIndex;
    } head = {};
    head.selectedIndex = -1;
    head.header.magic = magic;
    head.header.word1 = 1;
    head.header.word2 = 2;
    // At most 19 characters are copied. The prefix takes 10, so 9 characters of the instance name
    // fit.
    wcsncpy(head.names.wszWriteMutexName, (L"WCSMutex1-" + instance).c_str(), 19);
    // The share mode of 0 keeps others from opening the file until it is completely written and
    // closed.
    HANDLE h = ::CreateFileW(file, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    DWORD written = 0;
    ::WriteFile(h, &head, sizeof(head), &written, NULL);
    ::CloseHandle(h);
}

CRendezvousFile::~CRendezvousFile()
{
    ::DeleteFileW(path.c_str());
}

// Has the signature that WaitUntil takes, as do the two button checks below. A missing control
// counts as not ready, so it can be polled while the window is still being built.
bool IsStandaloneFrameReady(HWND frame)
{
    HWND tab = ::GetDlgItem(frame, 135);
    return tab && ::IsWindowEnabled(tab) && FindPreviewWindow(frame) != NULL;
}

bool IsSnapshotButtonEnabled(HWND frame)
{
    HWND button = ::GetDlgItem(frame, 144);
    return button && ::IsWindowEnabled(button);
}

bool IsFreeHandButtonEnabled(HWND frame)
{
    HWND button = ::GetDlgItem(frame, 1026);
    return button && ::IsWindowEnabled(button);
}

bool WaitUntil(DWORD ms, bool (*done)(HWND), HWND frame)
{
    // Counts its own pauses rather than the clock: ms = 250 checks at 0, 100 and 200, and time
    // spent inside done comes on top. With ms = 0 the condition is not checked at all.
    for (DWORD waited = 0; waited < ms; waited += 100, ::Sleep(100))
        if (done(frame))
            return true;
    return false;
}

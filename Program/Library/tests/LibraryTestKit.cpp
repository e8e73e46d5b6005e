/*
 * Writes sample media, records the messages that reach a test window and looks after the folders
 * the tests use. A sink's window procedure finds its object through a map from window handle to
 * sink, so windows of different classes can share the procedure. Posted messages are recorded only
 * when they are dispatched, so Count and WaitFor pump the calling thread's queue themselves and
 * must run on the thread that created the sink. The file writers report failure through their
 * result, which the test has to check.
 */
#include "Program/Library/tests/LibraryTestKit.h"

#include <vfw.h>

#include "Program/Common/PathAux.h"

#include <algorithm>
#include <map>

namespace LibraryTest
{

bool WritePicture(const std::wstring& path, int width, int height, BYTE r, BYTE g, BYTE b)
{
    TestSupport::Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize((size_t)width * height);
    for (auto& p : picture.pixels)
    {
        p.r = r;
        p.g = g;
        p.b = b;
    }
    return SUCCEEDED(TestSupport::SavePicture(picture, path.c_str()));
}

bool WriteThumbnailFiles(CScratchFolder& folder)
{
    // Writing stops at the first file that fails, so after false the later ones may be absent.
    return WritePicture(folder.File(L"red.jpg"), 160, 120, 220, 20, 20) &&
           WritePicture(folder.File(L"blue.png"), 30, 90, 20, 20, 220) &&
           WritePicture(folder.File(L"green.bmp"), 8, 8, 20, 220, 20) &&
           WriteAvi(folder.File(L"clip.avi"), 32, 24, 3, RGB(200, 100, 0)) &&
           folder.Write(L"clip.wmv", "not a movie anybody can show");
}

bool WriteAvi(const std::wstring& path, int width, int height, int frames, COLORREF colour)
{
    AVIFileInit();
    PAVIFILE file = NULL;
    bool ok = AVIFileOpenW(&file, path.c_str(), OF_CREATE | OF_WRITE, NULL) == 0;
    PAVISTREAM stream = NULL;
    if (ok)
    {
        AVISTREAMINFOW info = {};
        info.fccType = streamtypeVIDEO;
        // The frame rate is dwRate / dwScale, here 10 / 1 = 10 frames a second.
        info.dwScale = 1;
        info.dwRate = 10;
        info.dwSuggestedBufferSize = (DWORD)(width * height * 3);
        SetRect(&info.rcFrame, 0, 0, width, height);
        ok = AVIFileCreateStreamW(file, &stream, &info) == 0;
    }
    BITMAPINFOHEADER bih = {};
    bih.biSize = sizeof(bih);
    bih.biWidth = width;
    bih.biHeight = height;
    bih.biPlanes = 1;
    bih.biBitCount = 24;
    bih.biCompression = BI_RGB;
    bih.biSizeImage = (DWORD)(((width * 3 + 3) & ~3) * height);
    if (ok)
        ok = AVIStreamSetFormat(stream, 0, &bih, sizeof(bih)) == 0;
    std::vector<BYTE> pixels(bih.biSizeImage, 0);
    // Rows of a DIB are padded to a multiple of 4 bytes: a width of 30 needs 90 bytes and takes
    // (90 + 3) & ~3 = 92. The frame size above uses the same padding.
    int stride = (width * 3 + 3) & ~3;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            BYTE* p = &pixels[(size_t)y * stride + x * 3];
            // A 24-bit DIB stores blue, green, red, while a COLORREF holds red in its lowest byte.
            p[0] = GetBValue(colour);
            p[1] = GetGValue(colour);
            p[2] = GetRValue(colour);
        }
    for (int i = 0; ok && i < frames; ++i)
        ok = AVIStreamWrite(stream, i, 1, pixels.data(), (LONG)pixels.size(), AVIIF_KEYFRAME, NULL, NULL) == 0;
    // Reached after a failure too, so only what was opened is released, the stream before its
    // file. AVIFileExit balances the AVIFileInit above in either case.
    if (stream)
        AVIStreamRelease(stream);
    if (file)
        AVIFileRelease(file);
    AVIFileExit();
    return ok;
}

bool BitmapInfo(HBITMAP bitmap, int* width, int* height, COLORREF* centre)
{
    BITMAP bm = {};
    if (!bitmap || !GetObjectW(bitmap, sizeof(bm), &bm))
        return false;
    *width = bm.bmWidth;
    *height = bm.bmHeight;
    HDC dc = CreateCompatibleDC(NULL);
    // A bitmap can be selected into only one DC at a time, so the caller must not have it selected
    // elsewhere. It is deselected again before the DC is deleted.
    HGDIOBJ old = SelectObject(dc, bitmap);
    *centre = GetPixel(dc, bm.bmWidth / 2, bm.bmHeight / 2);
    SelectObject(dc, old);
    DeleteDC(dc);
    return true;
}

bool Near(COLORREF a, COLORREF b, int tolerance)
{
    return abs(GetRValue(a) - GetRValue(b)) <= tolerance && abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

namespace {

std::map<HWND, CMessageSink*>& Sinks()
{
    static std::map<HWND, CMessageSink*> s_sinks;
    return s_sinks;
}

const wchar_t kSinkClass[] = L"ValdrexLibraryTestSink";

// Registering a name again fails and returns 0. The constructors ignore that, so a second sink of
// the same class uses the registration already there.
ATOM RegisterSinkClass(LPCWSTR name, WNDPROC proc)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = name;
    return RegisterClassW(&wc);
}

} // namespace

CMessageSink::CMessageSink() : m_hWnd(NULL), m_copyDataAnswer(TRUE)
{
    RegisterSinkClass(kSinkClass, __WndProc);
    m_hWnd = CreateWindowExW(0, kSinkClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, GetModuleHandleW(NULL), NULL);
    // The window is entered only now, so messages sent during its creation find no sink and get
    // the default handling.
    Sinks()[m_hWnd] = this;
}

CMessageSink::CMessageSink(LPCWSTR className) : m_hWnd(NULL), m_copyDataAnswer(TRUE)
{
    RegisterSinkClass(className, __WndProc);
    m_hWnd = CreateWindowExW(0, className, L"", WS_POPUP, 0, 0, 10, 10, NULL, NULL, GetModuleHandleW(NULL), NULL);
    Sinks()[m_hWnd] = this;
}

CMessageSink::~CMessageSink()
{
    // Removed from the map before the window goes, so the messages of its destruction no longer
    // reach this object.
    Sinks().erase(m_hWnd);
    if (m_hWnd)
        DestroyWindow(m_hWnd);
}

LRESULT CALLBACK CMessageSink::__WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto it = Sinks().find(hWnd);
    // Messages below WM_USER are left out of the record; WM_COPYDATA is one of them and is added
    // by its own branch below.
    if (it != Sinks().end() && msg >= WM_USER)
        it->second->m_received.push_back(msg);
    if (it != Sinks().end() && msg == WM_COPYDATA)
    {
        const COPYDATASTRUCT* cds = (const COPYDATASTRUCT*)lParam;
        CopyData d;
        d.dwData = cds->dwData;
        // The sender's data is valid only while the message is handled, so the bytes are copied.
        if (cds->lpData && cds->cbData)
            d.bytes.assign((const char*)cds->lpData, cds->cbData);
        d.hSender = (HWND)wParam;
        it->second->m_copyData.push_back(d);
        if (it->second->m_onCopyData)
            it->second->m_onCopyData((HWND)wParam, cds);
        it->second->m_received.push_back(msg);
        return it->second->m_copyDataAnswer;
    }
    return DefWindowProcW(hWnd, msg, wParam, lParam);
}

bool CopyTree(const std::wstring& from, const std::wstring& to)
{
    if (!CreateDirectoryW(to.c_str(), NULL) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((from + L"\\*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    do
    {
        std::wstring name = fd.cFileName;
        // Following these two entries would make the recursion run without end.
        if (name == L"." || name == L"..")
            continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ok = CopyTree(from + L"\\" + name, to + L"\\" + name) && ok;
        else
            ok = CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), FALSE) && ok;
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    return ok;
}

std::wstring FixtureFolder()
{
    // The source tree's fixtures, seen from the prefix through drive Z:.
    std::string unix = LIBRARY_TEST_FIXTURES;
    std::wstring folder = L"Z:";
    for (char c : unix)
        folder.push_back(c == '/' ? L'\\' : (wchar_t)c);
    return folder + L"\\";
}

CDownloadedRootsGuard::CDownloadedRootsGuard()
{
    for (const CString* root : {&GetDownloadedEmotionFolder(), &GetDownloadedFrameFolder()})
    {
        std::wstring f = root->GetString();
        // Drops the trailing backslash; otherwise the first cut below would remove only that and
        // not a folder name.
        f.pop_back();
        // The root, "Downloaded effects" and "Norvane".
        for (int level = 0; level < 3 && !f.empty(); ++level, f = f.substr(0, f.find_last_of(L'\\')))
            if (GetFileAttributesW(f.c_str()) == INVALID_FILE_ATTRIBUTES &&
                std::find(m_missing.begin(), m_missing.end(), f) == m_missing.end())
                m_missing.push_back(f);
    }
    // A folder's path is longer than its parent's, so sorting by falling length removes children
    // first and leaves the parents empty.
    std::sort(m_missing.begin(), m_missing.end(),
              [](const std::wstring& a, const std::wstring& b) { return a.size() > b.size(); });
}

CDownloadedRootsGuard::~CDownloadedRootsGuard()
{
    // RemoveDirectoryW fails on a folder that still has content, so such a folder stays.
    for (const std::wstring& f : m_missing)
        RemoveDirectoryW(f.c_str());
}

void PumpFor(DWORD ms)
{
    DWORD start = GetTickCount();
    do
    {
        MSG m;
        while (PeekMessageW(&m, NULL, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        // Tested after pumping, so even 0 ms handles what is queued. The unsigned difference stays
        // right when the tick count wraps.
        if (GetTickCount() - start >= ms)
            break;
        MsgWaitForMultipleObjects(0, NULL, FALSE, 20, QS_ALLINPUT);
    } while (true);
}

BOOL CMessageSink::WaitFor(UINT message, DWORD limitMs)
{
    DWORD start = GetTickCount();
    for (;;)
    {
        // Counted before the time check, so a limit of 0 still pumps once. Received messages are
        // not used up: one that arrived before this call satisfies it at once.
        if (Count(message) > 0)
            return TRUE;
        if (GetTickCount() - start >= limitMs)
            return FALSE;
        MsgWaitForMultipleObjects(0, NULL, FALSE, 50, QS_ALLINPUT);
    }
}

int CMessageSink::Count(UINT message)
{
    MSG m;
    // Takes messages for every window of the thread, not just the sink's, so other windows'
    // handlers run here too.
    while (PeekMessageW(&m, NULL, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    int n = 0;
    for (UINT r : m_received)
        n += r == message;
    return n;
}

} // namespace LibraryTest

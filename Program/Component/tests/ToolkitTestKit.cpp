/*
 * Shared tools for the window tests: they set up a skin layout, pump messages, collect log lines,
 * photograph windows and compare the photographs with stored PNG files. A picture goes from
 * CaptureWindow through CaptureDC into a plain array of pixels, may be cut by CropPicture, and
 * ends in MatchesReferencePicture, which saves it, loads the reference and counts the pixels that
 * differ. Captured and loaded pixels get an alpha of 255. The dialog and sheet classes at the end
 * supply windows to test on and look up the messages recorded.
 */
#include "Program/Component/tests/ToolkitTestKit.h"

#include <objidl.h>
#include <gdiplus.h>
#include <shlwapi.h>

#include "Program/Common/DumpMsg.h"
#include "Program/Common/Preference.h"
#include "Program/Common/SkinFolder.h"
#include "Program/tests/RegistrySandbox.h"
#include "TestSupport/Lib/ScreenTurn.h"

CTestAppServices::CTestAppServices(LPCWSTR resolution)
{
    // The resolution is appended with nothing between, so the skin folder has to end in a
    // backslash.
    std::wstring folder = SkinFolder() + resolution + L"\\";
    std::wstring style = folder + L"DefaultStyle.xml";
    m_pLayout.reset(new CTessary(folder.c_str(), style.c_str(), NULL, NULL));
}

std::wstring CTestAppServices::SkinFolder()
{
    // Zeroed, so the result is an empty string if nothing is written to the buffer.
    WCHAR buf[MAX_PATH] = {0};
    GetSkinFolder(buf);
    return buf;
}

void PumpMessages(DWORD ms)
{
    // The sum may wrap past 32 bits. The loop's test reads the difference as signed, so with an
    // end of 0x10 and a count of 0xFFFFFFF0 it still sees 32 ms to go.
    DWORD end = ::GetTickCount() + ms;
    do
    {
        MSG msg;
        // Empties the queue on each round, and at least once even when ms is 0.
        while (::PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE))
        {
            // MFC gets the message first; one it has handled must not be dispatched a second time.
            if (!AfxPreTranslateMessage(&msg))
            {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        ::Sleep(5);
    } while ((LONG)(::GetTickCount() - end) < 0);
}

// Keeps the registry sandbox alive exactly as long as the capture, so the value written by the
// constructor lands in it.
struct CLogCapture::Impl
{
    CRegistrySandbox sandbox;
};

namespace {
void LibrarySink(LPCWSTR line, void* context)
{
    static_cast<CLogCapture*>(context)->m_lines.push_back(line);
}
// A line comes in one of two forms and the wide one is preferred. Narrow text is widened character
// by character with no code page, which is exact for ASCII.
void ProgramSink(const char* narrow, const wchar_t* wide, void* context)
{
    auto* self = static_cast<CLogCapture*>(context);
    if (wide)
        self->m_lines.push_back(wide);
    else if (narrow)
        self->m_lines.push_back(std::wstring(narrow, narrow + strlen(narrow)));
}
} // namespace

// The sandbox is made in the initialiser, before the body writes to the registry. Both sinks get
// this object's address, so it must stay where it is, and there should be only one capture at a
// time.
CLogCapture::CLogCapture() : m_pImpl(new Impl)
{
    HKEY key = NULL;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, GetProductKeyPath(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL) ==
        ERROR_SUCCESS)
    {
        DWORD one = 1;
        ::RegSetValueExW(key, L"DumpMsg", 0, REG_DWORD, (const BYTE*)&one, sizeof(one));
        ::RegCloseKey(key);
    }
    TessarySetLogSink(LibrarySink, this);
    SetDumpMsgSink(ProgramSink, this);
}

CLogCapture::~CLogCapture()
{
    // Both sinks are removed before the members are destroyed, so no late line is added to a
    // vector that is gone.
    TessarySetLogSink(NULL, NULL);
    SetDumpMsgSink(NULL, NULL);
}

bool CLogCapture::Contains(const std::wstring& part) const
{
    // Searches line by line, so a text that runs over two entries is not found here; All joins the
    // entries and can be searched for it.
    for (const auto& l : m_lines)
        if (l.find(part) != std::wstring::npos)
            return true;
    return false;
}

std::wstring CLogCapture::All() const
{
    std::wstring all;
    for (const auto& l : m_lines)
        all += l;
    return all;
}

void CLogCapture::Clear()
{
    m_lines.clear();
}

WindowPicture CaptureWindow(HWND hWnd)
{
    RECT rc;
    // A window that does not exist gives an empty picture, which SavePng refuses.
    if (!::GetWindowRect(hWnd, &rc))
        return WindowPicture();
    // Painted whole: no other test's window lies over it while it is read.
    CScreenTurn turn(::GetAncestor(hWnd, GA_ROOT));
    // The window DC covers the frame too and so matches the size from GetWindowRect; a client DC
    // would be shifted and too small.
    HDC wdc = ::GetWindowDC(hWnd);
    WindowPicture pic = CaptureDC(wdc, rc.right - rc.left, rc.bottom - rc.top);
    ::ReleaseDC(hWnd, wdc);
    return pic;
}

WindowPicture CaptureDC(HDC dc, int width, int height)
{
    WindowPicture pic;
    pic.width = width;
    pic.height = height;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = pic.width;
    // A negative height makes the rows run from top to bottom, so pixel (x, y) is at y * width +
    // x.
    bi.bmiHeader.biHeight = -pic.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, NULL, 0);
    HDC mem = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(mem, dib);
    ::BitBlt(mem, 0, 0, pic.width, pic.height, dc, 0, 0, SRCCOPY);
    ::GdiFlush();
    // Copied before the bitmap is deleted, since its bits go with it, and after GdiFlush, since
    // GDI may still hold back the blit. Rows of 32-bit pixels have no padding, so one run takes
    // them all.
    pic.pixels.assign((DWORD*)bits, (DWORD*)bits + (size_t)pic.width * pic.height);
    // GDI gives the top byte no meaning; a fixed 255 keeps it from making equal colours look
    // different.
    for (auto& p : pic.pixels)
        p |= 0xFF000000;
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    ::DeleteObject(dib);
    return pic;
}

namespace {
struct GdiplusSession
{
    GdiplusSession()
    {
        Gdiplus::GdiplusStartupInput in;
        Gdiplus::GdiplusStartup(&token, &in, NULL);
    }
    ULONG_PTR token = 0;
};
// The static starts GDI+ on the first call only, so each function that needs it can call this
// freely.
void StartGdiplus()
{
    static GdiplusSession s;
}
bool PngEncoder(CLSID* clsid)
{
    UINT n = 0, size = 0;
    Gdiplus::GetImageEncodersSize(&n, &size);
    if (!size)
        return false;
    // Sized by the first query and not by n, because the names the entries point to lie in the
    // same buffer behind them. The class id is copied out, as the buffer ends with the function.
    std::vector<BYTE> buf(size);
    auto* codecs = (Gdiplus::ImageCodecInfo*)buf.data();
    Gdiplus::GetImageEncoders(n, size, codecs);
    for (UINT i = 0; i < n; ++i)
        if (wcscmp(codecs[i].MimeType, L"image/png") == 0)
        {
            *clsid = codecs[i].Clsid;
            return true;
        }
    return false;
}
} // namespace

bool SavePng(const WindowPicture& pic, const std::wstring& path)
{
    StartGdiplus();
    if (pic.pixels.empty())
        return false;
    // The bitmap uses the picture's own pixels without copying them, so pic has to live until Save
    // is done.
    Gdiplus::Bitmap bmp(pic.width, pic.height, pic.width * 4, PixelFormat32bppRGB, (BYTE*)pic.pixels.data());
    CLSID png;
    if (!PngEncoder(&png))
        return false;
    return bmp.Save(path.c_str(), &png, NULL) == Gdiplus::Ok;
}

bool LoadPng(const std::wstring& path, WindowPicture& out)
{
    StartGdiplus();
    std::unique_ptr<Gdiplus::Bitmap> bmp(Gdiplus::Bitmap::FromFile(path.c_str(), FALSE));
    if (!bmp || bmp->GetLastStatus() != Gdiplus::Ok)
        return false;
    out.width = (int)bmp->GetWidth();
    out.height = (int)bmp->GetHeight();
    Gdiplus::Rect rc(0, 0, out.width, out.height);
    Gdiplus::BitmapData data;
    if (bmp->LockBits(&rc, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return false;
    out.pixels.resize((size_t)out.width * out.height);
    // Copied row by row because Stride can differ from width * 4.
    for (int y = 0; y < out.height; ++y)
        memcpy(&out.pixels[(size_t)y * out.width], (BYTE*)data.Scan0 + (size_t)y * data.Stride, (size_t)out.width * 4);
    bmp->UnlockBits(&data);
    for (auto& p : out.pixels)
        p |= 0xFF000000;
    return true;
}

// The return value tells only whether the sizes match; the number of differing pixels goes to the
// pointer, which may be null. A pixel counts once, however many of its channels are off. With a
// tolerance of 24, 100 against 124 passes and 100 against 125 counts. The alpha byte is not
// compared.
bool ComparePictures(const WindowPicture& a, const WindowPicture& b, int tolerance, size_t* differing)
{
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
        return false;
    size_t n = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
    {
        DWORD p = a.pixels[i], q = b.pixels[i];
        for (int s = 0; s < 24; s += 8)
        {
            int d = (int)((p >> s) & 0xFF) - (int)((q >> s) & 0xFF);
            if (d > tolerance || d < -tolerance)
            {
                ++n;
                break;
            }
        }
    }
    if (differing)
        *differing = n;
    return true;
}

std::wstring ReferenceFolder()
{
    std::string src = TOOLKIT_TEST_SOURCE_DIR;
    std::wstring w = L"Z:";
    // Turns a path with forward slashes into one on drive Z: /a/b becomes Z:\a\b\Reference\.
    for (char c : src)
        w += c == '/' ? L'\\' : (wchar_t)c;
    return w + L"\\Reference\\";
}

// The rectangle must lie inside the full picture; the index is computed without a check.
WindowPicture CropPicture(const WindowPicture& full, int x, int y, int w, int h)
{
    WindowPicture shot;
    shot.width = w;
    shot.height = h;
    shot.pixels.reserve((size_t)w * h);
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col)
            shot.pixels.push_back(full.pixels[(size_t)row * full.width + col]);
    return shot;
}

::testing::AssertionResult MatchesReferencePicture(const WindowPicture& shot, const std::wstring& name,
                                                   size_t offDivisor)
{
    ::CreateDirectoryW(L"screenshots", NULL);
    // Saved before any comparison, so a failed test leaves its picture behind to look at.
    SavePng(shot, L"screenshots\\" + name);
    std::wstring ref = ReferenceFolder() + name;
    // With no buffer the call returns the size needed, which is not zero once the variable is set,
    // whatever its value. A reference just written is then loaded and compared like any other.
    if (::GetEnvironmentVariableW(L"VALDREX_UPDATE_REFERENCES", NULL, 0) && !SavePng(shot, ref))
        return ::testing::AssertionFailure() << "cannot write the reference picture";
    WindowPicture expected;
    if (!LoadPng(ref, expected))
        return ::testing::AssertionFailure() << "no reference picture; run with VALDREX_UPDATE_REFERENCES=1";
    size_t differing = 0;
    if (!ComparePictures(shot, expected, 24, &differing))
        return ::testing::AssertionFailure() << "the picture's size differs from the reference's";
    // A whole division sets the allowance: 93600 pixels with a divisor of 1000 let 93 be off. The
    // divisor must not be 0.
    if (differing > shot.pixels.size() / offDivisor)
        return ::testing::AssertionFailure() << "pixels off the reference: " << differing;
    return ::testing::AssertionSuccess();
}

// Coordinates are the window's client ones. The messages are sent, so they have been handled on
// return, but anything the handlers post still needs PumpMessages.
void ClickAt(HWND hWnd, int x, int y)
{
    ::SendMessageW(hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    ::SendMessageW(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::SendMessageW(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

BEGIN_MESSAGE_MAP(CTestSkinDialog, CSkinDialog)
    ON_MESSAGE(WM_SKINSCROLLBAR_CHANGED, OnScrollChanged)
    ON_MESSAGE(WM_SKINSTATIC_CLICKED, OnStaticClicked)
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

CRect CTestSkinDialog::ItemRect(UINT id)
{
    CRect rc;
    HWND h = ::GetDlgItem(m_hWnd, id);
    // A missing control gives the default, empty rectangle, which a caller can test for.
    if (!h)
        return rc;
    ::GetWindowRect(h, &rc);
    ::MapWindowPoints(NULL, m_hWnd, (POINT*)&rc, 2);
    return rc;
}

bool CTestSkinDialog::Received(UINT msg, WPARAM wp) const
{
    // Both the message and its wParam have to match; lParam is not looked at.
    for (const auto& m : m_received)
        if (m.msg == msg && m.wp == wp)
            return true;
    return false;
}

CTestSheet::CTestSheet(CTessary* root, int startPage, BOOL wizard, BOOL captioned)
    : CQBasePropertySheet(NULL, 0, root, L"skin_TestSheet.xml", startPage, 20, 66, captioned)
{
    m_bWizard = wizard;
    static const wchar_t* skins[3] = {L"skin_TestPage1.xml", L"skin_TestPage2.xml", L"skin_TestPage3.xml"};
    static const UINT tabs[3] = {IDC_TEST_TAB1, IDC_TEST_TAB2, IDC_TEST_TAB3};
    for (int i = 0; i < 3; ++i)
    {
        m_page[i] = new CTestPage(root, skins[i], this);
        // The sheet keeps the pages it creates in m_page. In wizard mode they are added with 0 in
        // place of a tab's control id.
        AddPage(m_page[i], wizard ? 0 : tabs[i]);
    }
}

CTestSheet::~CTestSheet()
{
    // The window goes first, while the page objects behind its child windows still exist; only
    // then are the pages deleted.
    if (m_hWnd)
        DestroyWindow();
    for (auto* p : m_page)
        delete p;
}

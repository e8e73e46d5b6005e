/*
 * Gives the dialog tests a real engine fed by a test camera, and the means to make and check
 * files. CEngineRig registers the camera, creates the engine with a hidden owner window, and
 * passes the conversion notices arriving there to the dialog under test. Since notices come as
 * window messages, waits go through PumpUntil. RecordAvi produces the source recordings, while
 * ProbeFile and AviFrame read files back independently of the dialogs. The texts, the folder and
 * the rig are cleaned up by their destructors.
 */
#include "Program/Dialogs/tests/DialogTestKit.h"

#include <gdiplus.h>
#include <shlwapi.h>
#include <vfw.h>
#include <stdio.h>

#include <fstream>
#include <sstream>

#include "Platform/Afx/AfxWnd.h"
#include "Program/Common/ImageFile.h"
#include "Program/Common/Preference.h"
#include "Program/Common/BitmapAux.h"
#include "Program/Common/GdiplusStart.h"
#include "Program/Core/FxRecWrapper.h"
#include "Program/Core/tests/FacettaProcess.h"
#include "Program/Dialogs/ConverterDlg.h"
#include "Reelcore/Include/IReelcore.h"
#include "TestSupport/Lib/TestCameraControl.h"

// The previous handle is saved before the switch. If the DLL does not load, the handle stays as it
// was. The altered search path makes the DLL's own dependencies load from its folder.
CResourceTexts::CResourceTexts() : m_hModule(NULL), m_hOld(AfxGetResourceHandle())
{
    std::wstring dll = FacettaProgramFolder() + L"Resora.dll";
    m_hModule = ::LoadLibraryExW(dll.c_str(), NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (m_hModule)
        AfxSetResourceHandle(m_hModule);
}

// The old handle goes back first, so resource lookups never point at a module that has been
// unloaded.
CResourceTexts::~CResourceTexts()
{
    AfxSetResourceHandle(m_hOld);
    if (m_hModule)
        ::FreeLibrary(m_hModule);
}

// Empties the message queue, tests the condition, then sleeps until a message arrives or 10 ms
// pass. The condition is therefore tested at least once, even with a limit of 0, and also notices
// changes that come without a message.
bool PumpUntil(const std::function<bool()>& done, DWORD ms)
{
    const DWORD start = ::GetTickCount();
    for (;;)
    {
        MSG msg;
        while (::PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE))
        {
            // Dialog keys such as Enter and Tab are handled here; without this step they would
            // reach the controls as ordinary keystrokes.
            if (!AfxPreTranslateMessage(&msg))
            {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        if (done())
            return true;
        // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        if (::GetTickCount() - start > ms)
            return done();
        ::MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
    }
}

CTestFolder::CTestFolder(LPCWSTR name)
{
    WCHAR temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    // The process id keeps test runs going on at the same time apart. The closing backslash is
    // needed, because file names are appended directly to m_path.
    m_path = std::wstring(temp) + L"FacettaDialogs-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + name + L"\\";
    ::CreateDirectoryW(m_path.c_str(), NULL);
}

// Deletes the files directly inside and then the folder. A test that creates a subfolder must
// remove it itself, because RemoveDirectoryW fails on a folder that is not empty.
CTestFolder::~CTestFolder()
{
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((m_path + L"*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE)
    {
        do
        {
            // This also skips the entries "." and "..", which the search returns as directories.
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            {
                // The attributes are reset before deleting because DeleteFileW refuses read-only
                // files.
                std::wstring f = m_path + fd.cFileName;
                ::SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(f.c_str());
            }
        } while (::FindNextFileW(h, &fd));
        ::FindClose(h);
    }
    ::SetFileAttributesW(m_path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::RemoveDirectoryW(m_path.c_str());
}

// ---------------------------------------------------------------- engine

struct CEngineRig::Camera
{
    // Defined here, so the header needs only a forward declaration and not the camera's own
    // header.
    TestSupport::CTestCameraDevice device{
        TestSupport::CTestCameraDevice::Spec({TestPattern::PixelFormat::RGB24}, false)};
};

// Registering the class again for a second window fails because the name is taken, and the window
// is then created from the existing class. The object pointer is stored after creation, so
// messages sent while the window is being created find no object and get the default handling.
CMessageWindow::CMessageWindow()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = __Proc;
    wc.hInstance = ::GetModuleHandleW(NULL);
    wc.lpszClassName = L"FacettaDialogsTestWindow";
    ::RegisterClassW(&wc);
    m_hWnd = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, NULL, NULL, wc.hInstance, NULL);
    ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, (LONG_PTR)this);
}

CMessageWindow::~CMessageWindow()
{
    ::DestroyWindow(m_hWnd);
}

LRESULT CALLBACK CMessageWindow::__Proc(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp)
{
    CMessageWindow* self = (CMessageWindow*)::GetWindowLongPtrW(hWnd, GWLP_USERDATA);
    // A handler that returns nonzero has consumed the message; otherwise it goes on to
    // DefWindowProcW.
    if (self && self->onMessage && self->onMessage(msg, wp, lp))
        return 0;
    return ::DefWindowProcW(hWnd, msg, wp, lp);
}

// m_hOwner is read from m_owner, so m_owner must be declared earlier in the class. A constructor
// cannot use the ASSERT macros, so a failure is left in m_problem and the remaining steps are
// skipped; tests must check Problem() before using the engine.
CEngineRig::CEngineRig() : m_pCamera(new Camera), m_hOwner(m_owner.Hwnd())
{
    m_owner.onMessage = [this](UINT msg, WPARAM wp, LPARAM) -> BOOL {
        // The range test relies on the conversion messages being numbered in one run from PROGRESS
        // to DISK_LOW. A new message outside that run would not be forwarded.
        if (!onNotice || msg < WM_FXR_CONVERT_PROGRESS || msg > WM_FXR_CONVERT_DISK_LOW)
            return FALSE;
        onNotice(msg, wp);
        return TRUE;
    };
    if (FAILED(m_pCamera->device.Result()))
    {
        m_problem = "the test camera could not be registered";
        return;
    }
    m_pWrapper.reset(CFxRecWrapper::CreateWithEngine(m_hOwner));
    if (!m_pWrapper || !m_pWrapper->HasEngine())
    {
        m_problem = "no engine";
        return;
    }
    m_pWrapper->EnumDevices();
    CString name(m_pCamera->device.FriendlyName().c_str());
    if (FAILED(m_pWrapper->SelectDeviceByName(name)))
        m_problem = "the test camera is not the engine's camera";
}

// The wrapper is released in the body, before any member is destroyed, so the engine goes while
// its camera and owner window still exist.
CEngineRig::~CEngineRig()
{
    if (m_pWrapper && m_pWrapper->GetEngine())
        m_pWrapper->GetEngine()->StopSeamlessPreview();
    m_pWrapper.reset();
}

// Fields not set here stay zero. A path longer than MAX_PATH - 1 characters is cut off, and the
// copy is still terminated.
RecordProfile AviProfile(const std::wstring& path, int width, int height)
{
    RecordProfile p = {};
    lstrcpynW(p.wszOutputFileName, path.c_str(), MAX_PATH);
    p.VideoType = RP_VIDEO_AVI;
    p.AudioType = RP_AUDIO_AVI_PCM;
    p.nOutputWidth = width;
    p.nOutputHeight = height;
    return p;
}

void CEngineRig::ForwardNotices(CConverterDlg* dlg)
{
    // The handler keeps the bare pointer, so the dialog object must exist whenever a notice is
    // pumped. Its window need not: notices arriving before it opens or after it closes are
    // dropped.
    onNotice = [dlg](UINT msg, WPARAM wp) {
        if (!dlg->GetSafeHwnd())
            return;
        if (msg == WM_FXR_CONVERT_PROGRESS)
            dlg->UpdateProgress((int)wp);
        else if (msg == WM_FXR_CONVERT_DONE)
            dlg->OnConvertDone();
        else if (msg == WM_FXR_CONVERT_DISK_LOW)
            dlg->OnConvertDiskLow();
    };
}

// Chooses the first capability whose size matches exactly, whatever its other properties. Returns
// false when no size fits or the engine cannot list them.
bool CEngineRig::SelectCaptureSize(int width, int height)
{
    IReelcore* engine = m_pWrapper ? m_pWrapper->GetEngine() : NULL;
    int count = 0;
    if (!engine || FAILED(engine->EnumVideoCap()) || FAILED(engine->GetVideoCapCount(&count)))
        return false;
    for (int i = 0; i < count; ++i)
    {
        int size[2] = {0, 0};
        if (SUCCEEDED(engine->GetVideoCapInfo(i, FXR_CAPINFO_SIZE, size)) && size[0] == width && size[1] == height)
            return SUCCEEDED(engine->SetVideoCap(i));
    }
    return false;
}

::testing::AssertionResult CEngineRig::RecordAvi(const std::wstring& path, DWORD ms, int width, int height)
{
    IReelcore* engine = m_pWrapper ? m_pWrapper->GetEngine() : NULL;
    if (!engine)
        return ::testing::AssertionFailure() << "no engine";
    RecordProfile p = AviProfile(path, width, height);
    HRESULT hr = engine->SetProfile(&p);
    if (FAILED(hr))
        return ::testing::AssertionFailure() << "SetProfile 0x" << std::hex << hr;
    engine->StartSeamlessPreview(0);
    hr = engine->StartSeamlessRecord(3);
    if (FAILED(hr))
        return ::testing::AssertionFailure() << "StartSeamlessRecord 0x" << std::hex << hr;
    const DWORD start = ::GetTickCount();
    // The condition ends this wait, not the limit: for 3000 ms it turns true at 3000, while the
    // limit is 4000. Pumping keeps the engine's messages flowing during the recording.
    PumpUntil([&] { return ::GetTickCount() - start >= ms; }, ms + 1000);
    engine->StopSeamlessRecord();
    engine->StopSeamlessPreview();
    WIN32_FILE_ATTRIBUTE_DATA data;
    // Existence alone is not enough: a file that was created but hardly written counts as no
    // recording.
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) || data.nFileSizeLow < 8192)
        return ::testing::AssertionFailure() << "no recording";
    return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------- ffprobe

namespace {

// Only Wine's kernel32 exports this function, so it is looked up at run time and the result is
// empty elsewhere. The returned string comes from the process heap and has to be freed there.
std::string UnixPath(const std::wstring& path)
{
    typedef char*(CDECL * PFN)(LPCWSTR);
    PFN toUnix = (PFN)::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    if (!toUnix)
        return std::string();
    char* p = toUnix(path.c_str());
    if (!p)
        return std::string();
    std::string s = p;
    ::HeapFree(::GetProcessHeap(), 0, p);
    return s;
}

} // namespace

// Runs ffprobe on the file, waits for its report to be complete and parses the lines of key=value.
// If a path cannot be translated or the process does not start, the result comes back unfilled.
ProbeResult ProbeFile(const std::wstring& path)
{
    ProbeResult r;
    WCHAR temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring out = std::wstring(temp) + L"ffprobe-" + std::to_wstring(::GetCurrentProcessId()) + L".txt";
    ::DeleteFileW(out.c_str());
    // The output file must exist for its Unix path to be known.
    ::CloseHandle(::CreateFileW(out.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));
    std::string in = UnixPath(path), dest = UnixPath(out);
    if (in.empty() || dest.empty())
        return r;
    // Counting frames makes ffprobe read the whole stream, so nb_read_frames tells what the file
    // really holds and not what its header claims.
    std::string cmd = "/usr/bin/ffprobe -v error -count_frames -show_entries "
                      "stream=codec_type,codec_name,width,height,nb_read_frames:format=duration "
                      "-of default=noprint_wrappers=1 -o " + dest + " " + in;
    std::wstring wcmd(cmd.begin(), cmd.end());
    STARTUPINFOW si = {sizeof(si)};
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant.
    if (!::CreateProcessW(L"/usr/bin/ffprobe", &wcmd[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
        return r;
    // A Unix process's handle is signalled at once under Wine: the output's last section (the
    // format's duration) tells that ffprobe has finished.
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    std::stringstream all;
    const DWORD start = ::GetTickCount();
    for (;;)
    {
        std::string text;
        if (FILE* fp = _wfopen(out.c_str(), L"rb"))
        {
            char buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof(buf), fp)) > 0)
                text.append(buf, n);
            fclose(fp);
        }
        // The file is read from the start on each round. The final newline shows that the duration
        // line is whole; without that test a half-written number could be taken. After 60 seconds
        // the loop gives up and the report stays empty.
        if (text.find("duration=") != std::string::npos && text.back() == '\n')
        {
            all << text;
            break;
        }
        if (::GetTickCount() - start > 60000)
            break;
        ::Sleep(50);
    }
    ::DeleteFileW(out.c_str());
    r.raw = all.str();
    std::istringstream lines(r.raw);
    std::string line, type;
    bool inVideo = false;
    // The first video stream wins: width and height are taken only while zero, and frames only
    // while negative and once a width is known. An audio stream listed first therefore cannot
    // supply the frame count.
    while (std::getline(lines, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string k = line.substr(0, eq), v = line.substr(eq + 1);
        // ffprobe prints codec_name before codec_type, so the name is held until the type is
        // known: after codec_name=wmv3, the line codec_type=video makes wmv3 the codec.
        if (k == "codec_name")
            type = v;
        else if (k == "codec_type")
        {
            inVideo = v == "video";
            if (inVideo && r.codec.empty())
                r.codec = type;
            if (v == "audio")
                r.hasAudio = true;
        }
        else if (k == "width" && r.width == 0)
            r.width = atoi(v.c_str());
        else if (k == "height" && r.height == 0)
            r.height = atoi(v.c_str());
        else if (k == "nb_read_frames" && r.frames < 0 && v != "N/A" && r.width > 0)
            r.frames = atol(v.c_str());
        else if (k == "duration" && v != "N/A")
            r.duration = atof(v.c_str());
    }
    // A file with sound alone has no width and so does not count as ok.
    r.ok = r.width > 0;
    return r;
}

// Returns the decoded frame as top-down 0xFFRRGGBB pixels. The picture is left unfilled when the
// stream does not open or the frame is not uncompressed 24 or 32 bit.
WindowPicture AviFrame(const std::wstring& path, LONG index)
{
    WindowPicture pic;
    AVIFileInit();
    PAVISTREAM stream = NULL;
    if (AVIStreamOpenFromFileW(&stream, path.c_str(), streamtypeVIDEO, 0, OF_READ | OF_SHARE_DENY_NONE, NULL) == 0)
    {
        BITMAPINFOHEADER want = {sizeof(want), 0, 0, 1, 24, BI_RGB};
        // Asks for 24-bit RGB first; if the decoder refuses, the second try accepts its own
        // format, which is checked below.
        PGETFRAME frames = AVIStreamGetFrameOpen(stream, &want);
        if (!frames)
            frames = AVIStreamGetFrameOpen(stream, NULL);
        // The frame belongs to the decoder and is valid only until the next call or the close, so
        // the pixels are copied out before that.
        const BITMAPINFOHEADER* f = frames ? (const BITMAPINFOHEADER*)AVIStreamGetFrame(frames, index) : NULL;
        if (f && f->biCompression == BI_RGB && (f->biBitCount == 24 || f->biBitCount == 32))
        {
            pic.width = f->biWidth;
            pic.height = f->biHeight < 0 ? -f->biHeight : f->biHeight;
            const BYTE* bits = (const BYTE*)f + f->biSize + f->biClrUsed * 4;
            // Rows are padded to four bytes: 5 pixels at 24 bits take 15 bytes, and the stride is
            // 16.
            const int bpp = f->biBitCount / 8, stride = (pic.width * bpp + 3) & ~3;
            pic.pixels.resize((size_t)pic.width * pic.height);
            for (int y = 0; y < pic.height; ++y)
            {
                // A positive height means that the bottom row is stored first: with 480 rows, y =
                // 0 reads stored row 479.
                const BYTE* row = bits + (size_t)(f->biHeight > 0 ? pic.height - 1 - y : y) * stride;
                for (int x = 0; x < pic.width; ++x)
                    pic.pixels[(size_t)y * pic.width + x] =
                        0xFF000000 | (row[x * bpp + 2] << 16) | (row[x * bpp + 1] << 8) | row[x * bpp];
            }
        }
        if (frames)
            AVIStreamGetFrameClose(frames);
        AVIStreamRelease(stream);
    }
    AVIFileExit();
    return pic;
}

bool WriteSolidPicture(const std::wstring& path, int w, int h, COLORREF color)
{
    StartGdiplus();
    HBITMAP bmp = CreateSolidBitmap(color, w, h, FALSE, 0);
    if (!bmp)
        return false;
    // The result is kept so that the bitmap is freed whether or not saving worked.
    HRESULT hr = SaveBitmapByExtension(bmp, path.c_str());
    ::DeleteObject(bmp);
    return SUCCEEDED(hr);
}

// Averages each channel over the part of rc that lies inside the picture; right and bottom are
// exclusive and alpha is ignored. The division cuts off, so 10 and 13 give 11. With no pixel
// inside, the result is 0, the same as black.
COLORREF MeanColor(const WindowPicture& pic, const RECT& rc)
{
    unsigned long long r = 0, g = 0, b = 0, n = 0;
    for (int y = rc.top; y < rc.bottom && y < pic.height; ++y)
        for (int x = rc.left; x < rc.right && x < pic.width; ++x)
        {
            if (x < 0 || y < 0)
                continue;
            DWORD p = pic.pixels[(size_t)y * pic.width + x];
            b += p & 0xFF;
            g += (p >> 8) & 0xFF;
            r += (p >> 16) & 0xFF;
            ++n;
        }
    if (!n)
        return 0;
    return RGB(r / n, g / n, b / n);
}

// Does nothing if the key cannot be opened, and ignores the result of the deletion, so a value
// that was never set is no error.
void DeleteProductValue(LPCWSTR name)
{
    HKEY key = NULL;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, GetProductKeyPath(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    ::RegDeleteValueW(key, name);
    ::RegCloseKey(key);
}

// The engine driven as the main program drives it; see GraphTestSupport.h.
#include "Reelcore/tests/graph/GraphTestSupport.h"

#include <stdio.h>

namespace ReelcoreGraphTest
{

std::string Narrow(const std::wstring& s)
{
    std::string out;
    for (wchar_t c : s)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

std::string Hex(HRESULT hr)
{
    // "0x", eight digits and the null take 11 of the 16 bytes. The cast makes a negative HRESULT
    // print as its bit pattern: E_FAIL gives "0x80004005".
    char buf[16];
    snprintf(buf, sizeof(buf), "0x%08lx", static_cast<unsigned long>(hr));
    return buf;
}

// ---- notify window ----

namespace
{
const wchar_t kNotifyClass[] = L"ReelcoreGraphTestNotify";
const wchar_t kVideoClass[] = L"ReelcoreGraphTestVideo";

void RegisterClasses()
{
    static bool done = false;
    // Both CNotifyWindow and CEngine call this, so whichever comes first registers the two classes
    // and later calls return here.
    if (done)
        return;
    done = true;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = kNotifyClass;
    RegisterClassW(&wc);
    // The second class reuses the structure, so it keeps DefWindowProcW and the module handle. The
    // black brush fills what no renderer covers, and the two redraw styles repaint the whole
    // window when its size changes.
    wc.lpszClassName = kVideoClass;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.style = CS_HREDRAW | CS_VREDRAW;
    RegisterClassW(&wc);
}
} // namespace

CNotifyWindow::CNotifyWindow()
{
    RegisterClasses();
    m_hwnd = CreateWindowExW(0, kNotifyClass, L"notify", WS_POPUP, 0, 0, 10, 10, NULL, NULL, GetModuleHandleW(NULL), NULL);
    // The object pointer goes in before the window procedure is swapped, because WndProc finds its
    // object through GWLP_USERDATA. The messages of the creation itself go to DefWindowProcW, the
    // procedure of the class.
    SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(m_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CNotifyWindow::WndProc));
}

CNotifyWindow::~CNotifyWindow()
{
    // DestroyWindow still sends messages to WndProc. That works because the members, m_messages
    // among them, are destroyed after this body has run.
    if (m_hwnd != NULL)
        DestroyWindow(m_hwnd);
}

int CNotifyWindow::Count(UINT msg) const
{
    int n = 0;
    for (const FxrMessage& m : m_messages)
        n += m.msg == msg;
    return n;
}

LRESULT CALLBACK CNotifyWindow::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CNotifyWindow* self = reinterpret_cast<CNotifyWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Recording goes by number range, so any message between the two constants is kept and
    // answered here. The rest, and whatever arrives without an object pointer, gets the default
    // handling.
    if (self != NULL && msg >= WM_FXR_DEVICE_CHANGE && msg <= WM_FXR_CONVERT_DISK_LOW) {
        FxrMessage m = {msg, wParam, lParam, std::wstring(), GetTickCount()};
        // For these two messages wParam points to a string. Its text is copied while the message
        // is being handled, since the sender's buffer may be gone when a test reads the list;
        // tests should use path and not the raw wParam.
        if ((msg == WM_FXR_DEVICE_CHANGE || msg == WM_FXR_FILE_SPLIT) && wParam != 0)
            m.path = reinterpret_cast<LPCWSTR>(wParam);
        self->m_messages.push_back(m);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void Pump(DWORD ms)
{
    // The condition never holds, so the wait ends by time alone and the result, false every time,
    // is dropped. PumpUntil empties the queue before it looks at the clock, so Pump(0) still
    // dispatches what is waiting.
    PumpUntil(ms, [] { return false; });
}

TestCamera::DeviceSpec CameraSpec(int width, int height)
{
    // The standard sizes: the camera filter picks the one it outputs.
    (void)width;
    (void)height;
    return TestSupport::CTestCameraDevice::Spec({TestPattern::PixelFormat::RGB24}, false);
}

// ---- engine ----

void SaveDeviceChoice(const std::wstring& friendlyName)
{
    WCHAR exe[MAX_PATH] = L"";
    GetModuleFileNameW(NULL, exe, MAX_PATH);
    std::wstring title = exe;
    // The program's name without folder and extension becomes the last part of the key:
    // "C:\out\Tests.exe" gives "Tests.exe", then "Tests". With no separator in the path, npos + 1
    // is 0 and the whole string stays.
    title = title.substr(title.find_last_of(L"\\/") + 1);
    title = title.substr(0, title.find_last_of(L'.'));
    std::wstring key = L"SOFTWARE\\Norvane\\Facetta\\" + title;
    HKEY hkey = NULL;
    // Opens the key or creates it. A failure is not reported; the CEngine constructor still
    // compares the current device with the camera afterwards and selects it if they differ.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &hkey, NULL) != ERROR_SUCCESS)
        return;
    // The whole 256-byte buffer is stored as binary, not just the name, so it is zeroed first to
    // give the bytes after the name a fixed value. The copy below takes at most 126 characters and
    // a null.
    WCHAR value[128] = {};
    lstrcpynW(value, friendlyName.c_str(), 127);
    RegSetValueExW(hkey, L"DeviceName", 0, REG_BINARY, reinterpret_cast<BYTE*>(value), sizeof(value));
    RegCloseKey(hkey);
}

// Works in stages: a checked step that fails leaves its reason in m_failure and returns with m_ok
// still false. The object is then still fully constructed, so the destructor runs and frees what
// the earlier stages made.
CEngine::CEngine(const TestSupport::CTestCameraDevice& camera, bool init) : m_hVideo(NULL), m_ok(false)
{
    // The member m_notify is constructed before this body and has registered the classes already,
    // so this call returns at once.
    RegisterClasses();
    HRESULT hr = CoCreateInstance(CLSID_Reelcore, NULL, CLSCTX_INPROC_SERVER, IID_IReelcore,
                                  reinterpret_cast<void**>(&m_pEngine));
    if (FAILED(hr)) {
        m_failure = "CoCreateInstance(Reelcore) " + Hex(hr);
        return;
    }
    hr = m_pEngine->QueryInterface(IID_IWebCamPropertyProxy, reinterpret_cast<void**>(&m_pProperty));
    if (FAILED(hr)) {
        m_failure = "QueryInterface(IWebCamPropertyProxy) " + Hex(hr);
        return;
    }
    // A popup without a border has a client area equal to its window size, here 320 x 240, which
    // suits CaptureClient. WS_CLIPCHILDREN keeps the black background from being painted over a
    // renderer's child window.
    m_hVideo = CreateWindowExW(WS_EX_TOPMOST, kVideoClass, L"Reelcore preview", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 600, 400,
                               kPreviewWidth, kPreviewHeight, NULL, NULL, GetModuleHandleW(NULL), NULL);
    // Without init a test gets the created engine, the property proxy and the video window. The
    // camera is not looked at, and neither window has been handed to the engine.
    if (!init) {
        m_ok = true;
        return;
    }
    // The camera filter starts on the device saved as this program's choice.
    SaveDeviceChoice(camera.FriendlyName());
    hr = m_pEngine->Init();
    if (FAILED(hr)) {
        m_failure = "Init " + Hex(hr);
        return;
    }
    m_pEngine->SetNotifyWindow(m_notify.Handle());
    m_pProperty->SetIMMode(FALSE);
    m_pProperty->EnumVideoDevice();
    int count = 0;
    m_pProperty->GetDeviceCount(&count);
    int found = -1;
    // The loop ends at the first device whose name equals the camera's exactly, so with two
    // devices of the same name the lower index wins. A count left at 0 ends in the failure below.
    for (int i = 0; i < count && found < 0; ++i) {
        WCHAR name[256] = L"";
        if (SUCCEEDED(m_pProperty->GetDeviceName(i, name)) && camera.FriendlyName() == name)
            found = i;
    }
    if (found < 0) {
        m_failure = "the test camera " + Narrow(camera.FriendlyName()) + " is not in the device list";
        return;
    }
    // Starting at -1, which no found index can equal, makes a query that writes nothing lead to a
    // selection.
    int current = -1;
    m_pProperty->GetCurrentDevice(&current);
    if (current != found) {
        hr = m_pProperty->SelectVideoDevice(found);
        // Success is judged by reading the current device back, not by hr, which just goes into
        // the failure text.
        m_pProperty->GetCurrentDevice(&current);
    }
    if (current != found) {
        m_failure = "SelectVideoDevice " + Hex(hr);
        return;
    }
    // The capture format of the graphs: the preview size, as the main program chooses it.
    m_pEngine->EnumVideoCap();
    int caps = 0;
    m_pEngine->GetVideoCapCount(&caps);
    for (int i = 0; i < caps; ++i) {
        // Reset on each pass, so that one format's size cannot be mistaken for the next one's.
        // When no format is 320 x 240, SetVideoCap is not called and the setup goes on.
        int size[2] = {0, 0};
        if (SUCCEEDED(m_pEngine->GetVideoCapInfo(i, FXR_CAPINFO_SIZE, size)) && size[0] == kPreviewWidth &&
            size[1] == kPreviewHeight) {
            m_pEngine->SetVideoCap(i);
            break;
        }
    }
    m_pEngine->SetVideoWindow(m_hVideo);
    m_pEngine->SetVideoPosition(0, 0, kPreviewWidth, kPreviewHeight);
    // The renderer that paints on this display (Wine's VMRs draw nothing under Xvfb).
    m_pEngine->SetPreferredVideoRenderer(FXR_RENDERER_VIDEO_RENDERER);
    m_ok = true;
}

CEngine::~CEngine()
{
    // The engine was given both window handles, so this object's references to it go before the
    // windows do: m_hVideo is destroyed below, m_notify after this body. If a test has called
    // Close but left the reference in place, Uninit is called again here.
    Close();
    m_pEngine.Release();
    if (m_hVideo != NULL)
        DestroyWindow(m_hVideo);
}

// Returns the member itself and not a copy, because a copy would hold a second reference and the
// caller could not release the last one. Property() is null afterwards, and once the caller has
// released the engine, State, SubState and operator-> must not be used.
CComPtr<IReelcore>& CEngine::Close()
{
    if (m_pEngine)
        m_pEngine->Uninit();
    m_pProperty.Release();
    return m_pEngine;
}

int CEngine::State() const
{
    // Stays -1 when the engine writes no state. The call needs an engine pointer, so the object
    // must have been created and not yet released.
    int s = -1;
    m_pEngine->GetCurrentState(&s);
    return s;
}

int CEngine::SubState() const
{
    int s = -1;
    m_pEngine->GetCurrentSubState(&s);
    return s;
}

bool CEngine::SelectMicrophone()
{
    m_pEngine->EnumAudioDevice();
    int count = 0;
    // A failed count query is treated like an empty list, and a failed selection of device 0 also
    // answers false.
    if (FAILED(m_pEngine->GetAudioDeviceCount(&count)) || count < 1)
        return false;
    return SUCCEEDED(m_pEngine->SelectAudioDevice(0));
}

// ---- files ----

std::wstring OutputFolder()
{
    wchar_t dir[MAX_PATH];
    // The folder hangs on the current directory, so a test that changes it between two calls gets
    // another folder.
    GetCurrentDirectoryW(MAX_PATH, dir);
    std::wstring folder = std::wstring(dir) + L"\\reelcore-out";
    // On later calls this fails because the folder exists, which changes nothing.
    CreateDirectoryW(folder.c_str(), NULL);
    return folder;
}

std::wstring OutputPath(const std::wstring& name)
{
    std::wstring path = OutputFolder() + L"\\" + name;
    // With the old recording deleted, one that was never written shows as -1 from FileSize and not
    // as the size from an earlier run.
    DeleteFileW(path.c_str());
    DeleteFileW((path + L".expect").c_str());
    return path;
}

static RecordProfile SizedProfile(const std::wstring& path, int videoType, int audioType, int width, int height)
{
    RecordProfile p;
    // Fields that are not set below stay zero. AviProfile relies on this: it leaves the bit rates,
    // frame rate and audio format at 0.
    ZeroMemory(&p, sizeof(p));
    lstrcpynW(p.wszOutputFileName, path.c_str(), MAX_PATH);
    p.VideoType = videoType;
    p.AudioType = audioType;
    p.nOutputWidth = width;
    p.nOutputHeight = height;
    return p;
}

RecordProfile AviProfile(const std::wstring& path, int width, int height)
{
    return SizedProfile(path, RP_VIDEO_AVI, RP_AUDIO_AVI_PCM, width, height);
}

RecordProfile WmvProfile(const std::wstring& path, int width, int height)
{
    RecordProfile p = SizedProfile(path, RP_VIDEO_WMV, RP_AUDIO_WMA, width, height);
    p.dwVBitrate = 694000;
    // The same rate that Recorded uses to work out its frame counts; change the two together.
    p.dwVFrameRate = 30;
    p.dwABitrate = 192240;
    p.dwASampleRate = 44100;
    p.dwAChannels = 2;
    return p;
}

Expectations Sized(int width, int height, long framesMin, long framesMax, bool audio)
{
    // Starts from the defaults of the structure: video expected, codec and audio span unchecked.
    // With audio set, the .expect file therefore asks for sound without a least span unless the
    // caller fills in audioMsMin.
    Expectations e;
    e.audio = audio;
    e.width = width;
    e.height = height;
    e.framesMin = framesMin;
    e.framesMax = framesMax;
    return e;
}

// A third of the frames and of the sound at the least: a recording that lost a stream's times or
// stopped early falls far below it, while a loaded machine's sound server may start two seconds
// late and the graph may drop half of the camera's frames.
Expectations Recorded(int width, int height, DWORD ms, bool audio)
{
    // For 5000 ms: 5000 * 30 / 1000 = 150 frames, so at least 50 and at most 165, and at least
    // 1666 ms of sound. Multiplying first keeps parts of a second: 500 ms still gives 15 frames.
    // The product is 32-bit and wraps above about 143 million ms.
    Expectations e = Sized(width, height, static_cast<long>(ms * 30 / 1000 / 3), static_cast<long>(ms * 30 / 1000 + 15), audio);
    if (audio)
        e.audioMsMin = static_cast<long>(ms / 3);
    return e;
}

void WriteExpectations(const std::wstring& path, const Expectations& e)
{
    std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
    // Binary mode keeps the line ends as a bare "\n". If the file cannot be opened, no
    // expectations are written and the caller is not told.
    FILE* f = _wfopen((path + L".expect").c_str(), L"wb");
    if (f == NULL)
        return;
    fprintf(f, "file=%s\n", Narrow(name).c_str());
    if (!e.skip.empty())
        fprintf(f, "skip=%s\n", e.skip.c_str());
    fprintf(f, "video=%d\naudio=%d\nwidth=%d\nheight=%d\n", e.video ? 1 : 0, e.audio ? 1 : 0, e.width, e.height);
    // framesMin decides for both lines, so whoever sets it must set framesMax as well, or the -1
    // would be written as the upper limit.
    if (e.framesMin >= 0)
        fprintf(f, "frames_min=%ld\nframes_max=%ld\n", e.framesMin, e.framesMax);
    if (e.audio && e.audioMsMin >= 0)
        fprintf(f, "audio_ms_min=%ld\n", e.audioMsMin);
    if (!e.videoCodec.empty())
        fprintf(f, "video_codec=%s\n", e.videoCodec.c_str());
    fclose(f);
}

LONGLONG FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    // -1 stands for a file that cannot be queried, which keeps it apart from an empty one with
    // size 0.
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    // The high half is widened before the shift, as a 32-bit value cannot be shifted by 32. High 1
    // and low 5 give 4294967301.
    return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool CaptureClient(HWND hwnd, TestSupport::Picture* picture)
{
    RECT rc;
    if (!GetClientRect(hwnd, &rc))
        return false;
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // The window's own pixels, renderer child included: the screen under it would also show any
    // window another test process opens on top of it.
    HDC screen = GetDC(hwnd);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    // A negative height stores the top row first, so the pixels can be copied in plain order. At
    // 32 bits a pixel the rows have no padding: in a 320-wide picture, x 5 and y 2 is pixel 645 at
    // byte 2580.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = NULL;
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BOOL ok = BitBlt(mem, 0, 0, w, h, screen, 0, 0, SRCCOPY);
    // GDI may batch its calls; the flush makes sure the blit has reached the bitmap before its
    // memory is read directly.
    GdiFlush();
    if (ok) {
        picture->width = w;
        picture->height = h;
        picture->pixels.resize(static_cast<size_t>(w) * h);
        const BYTE* p = static_cast<const BYTE*>(bits);
        for (size_t i = 0; i < picture->pixels.size(); ++i) {
            // The bytes of a pixel lie in the order blue, green, red and one unused, hence offset
            // 2 for red.
            picture->pixels[i].r = p[i * 4 + 2];
            picture->pixels[i].g = p[i * 4 + 1];
            picture->pixels[i].b = p[i * 4 + 0];
        }
    }
    // The bitmap has to be out of the DC before it can be deleted, so the old one is selected back
    // first.
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(hwnd, screen);
    // When the copy fails, the caller's picture has been left as it was.
    return ok != FALSE;
}

} // namespace ReelcoreGraphTest

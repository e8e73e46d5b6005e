/*
 * Supplies the engine tests with an engine and its facades, a window that records notices,
 * imitation device broadcasts, a log catcher, temporary folders and small file helpers. A notice
 * reaches the recorder's window procedure, which stores it with the engine's state at that moment
 * and then calls the test's callback; posted messages arrive only while the test pumps. Log lines
 * travel as debugger-output exceptions into one list shared by the whole process, so only one
 * CEngineLog should live at a time. An engine is created first, and its facades are released
 * before its core pointer.
 */
#include "Reelcore/tests/engine/EngineTestSupport.h"

#include "TestSupport/Lib/LastRelease.h"
#include "TestSupport/Lib/MessagePump.h"

#include <dbt.h>
#include <shlwapi.h>
#include <stddef.h>
#include <string.h>

namespace EngineTest
{

const GUID kKsCategoryCapture = {0x65e8773d, 0x8f56, 0x11d0, {0xa3, 0xb9, 0x00, 0xa0, 0xc9, 0x22, 0x31, 0x96}};

namespace
{
const wchar_t kRecorderClass[] = L"ReelcoreTestNotifyRecorder";
}

// Registering the class again for a second recorder fails, which is ignored because the existing
// class serves. The window is message-only and receives this object's address as its creation
// parameter, so the object must stay where it is while the window lives.
CNotifyRecorder::CNotifyRecorder() : m_hwnd(NULL), m_pEngine(NULL)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = kRecorderClass;
    RegisterClassW(&wc);
    m_hwnd = CreateWindowExW(0, kRecorderClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, wc.hInstance, this);
}

CNotifyRecorder::~CNotifyRecorder()
{
    // DestroyWindow works only on the thread that created the window, so the recorder has to die
    // on that thread.
    if (m_hwnd != NULL)
        DestroyWindow(m_hwnd);
}

size_t CNotifyRecorder::Count(UINT msg) const
{
    size_t n = 0;
    for (const FxrMessage& m : messages)
        n += m.msg == msg;
    return n;
}

// The pointer leads into the messages vector: another recorded message may move the elements and
// leave it dangling. NULL means none has come.
const FxrMessage* CNotifyRecorder::First(UINT msg) const
{
    for (const FxrMessage& m : messages)
        if (m.msg == msg)
            return &m;
    return NULL;
}

LRESULT CALLBACK CNotifyRecorder::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // WM_NCCREATE delivers the object's address. Messages that come before it find NULL in the
    // window's user data and go to the default procedure.
    if (msg == WM_NCCREATE)
        SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    CNotifyRecorder* self = reinterpret_cast<CNotifyRecorder*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self != NULL && msg >= WM_FXR_DEVICE_CHANGE && msg <= WM_FXR_CONVERT_DISK_LOW) {
        FxrMessage m = {msg, wParam, lParam, std::wstring(), -1};
        // For these two messages wParam points to a string. The text is copied here, so the record
        // does not depend on how long the sender keeps it.
        if ((msg == WM_FXR_DEVICE_CHANGE || msg == WM_FXR_FILE_SPLIT) && wParam != 0)
            m.text = reinterpret_cast<const wchar_t*>(wParam);
        // Asked while the message is being handled, so tests can tell whether it came before or
        // after a state change. Without an engine the state remains -1.
        if (self->m_pEngine != NULL)
            self->m_pEngine->GetCurrentState(&m.state);
        // Stored before the callback runs, so the callback already finds it in the list. The
        // callback gets the local copy, which stays valid even if it calls the engine and further
        // messages make the vector grow.
        self->messages.push_back(m);
        if (self->onMessage)
            self->onMessage(m);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool PumpUntil(DWORD ms, const std::function<bool()>& done)
{
    return TestSupport::PumpMessagesUntil(ms, done);
}

namespace
{
BOOL CALLBACK FindEngineWindowProc(HWND hwnd, LPARAM lParam)
{
    wchar_t cls[64] = L"";
    GetClassNameW(hwnd, cls, 64);
    if (wcscmp(cls, L"Reelcore Message Receive Window") == 0) {
        *reinterpret_cast<HWND*>(lParam) = hwnd;
        // Returning FALSE ends the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}
} // namespace

// Searches only the calling thread's windows, so it has to run on the thread that owns the
// engine's window. NULL means there is none, which a test uses to check that the window has gone.
HWND FindEngineWindow()
{
    HWND found = NULL;
    EnumThreadWindows(GetCurrentThreadId(), FindEngineWindowProc, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::vector<BYTE> DeviceBroadcast(const GUID& classGuid, const std::wstring& path)
{
    // The name starts at byte 28, so a path of 10 characters takes 28 + 11 * 2 = 50 bytes with its
    // terminator. Using sizeof would count the structure's own one-character array and its padding
    // too. The caller keeps the vector alive while the message is handled.
    size_t size = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) + (path.size() + 1) * sizeof(wchar_t);
    std::vector<BYTE> buffer(size, 0);
    DEV_BROADCAST_DEVICEINTERFACE_W* b = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(buffer.data());
    b->dbcc_size = static_cast<DWORD>(size);
    b->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    b->dbcc_classguid = classGuid;
    memcpy(b->dbcc_name, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
    return buffer;
}

// COM must be initialised on the calling thread. If a facade is refused, core and the facades
// already obtained stay set, so Release is still needed after such a failure.
HRESULT CEngine::Create()
{
    HRESULT hr = CoCreateInstance(CLSID_Reelcore, NULL, CLSCTX_INPROC_SERVER, IID_IReelcore,
                                  reinterpret_cast<void**>(&core));
    if (FAILED(hr))
        return hr;
    if (FAILED(hr = core->QueryInterface(IID_IWebCamPropertyProxy, reinterpret_cast<void**>(&property))) ||
        FAILED(hr = core->QueryInterface(IID_IWebCamEffectSettingProxy, reinterpret_cast<void**>(&effects))) ||
        FAILED(hr = core->QueryInterface(IID_IZVMotionDetect, reinterpret_cast<void**>(&motion))) ||
        FAILED(hr = core->QueryInterface(IID_ITimeStampMakerProxy, reinterpret_cast<void**>(&timeStamp))) ||
        FAILED(hr = core->QueryInterface(IID_IFreeHandDrawerProxy, reinterpret_cast<void**>(&freeHand))) ||
        FAILED(hr = core->QueryInterface(IID_IStillStreamConfigProxy, reinterpret_cast<void**>(&still))))
        return hr;
    return S_OK;
}

::testing::AssertionResult CEngine::Release()
{
    // Every facade holds a reference obtained through core, so one left over would keep the engine
    // alive past ReleaseLast. Releasing a pointer that was never filled does nothing.
    still.Release();
    freeHand.Release();
    timeStamp.Release();
    motion.Release();
    effects.Release();
    property.Release();
    return TestSupport::ReleaseLast(core, "the engine");
}

int FindCamera(IWebCamPropertyProxy* property, const std::wstring& name)
{
    // The list is built again as the main program does after a device change; a device that
    // another process registers at the same moment can be missing from one enumeration.
    for (int attempt = 0; attempt < 5; attempt++) {
        // Only repeats wait, so a camera that is missing costs four waits, 800 ms in all. The
        // index returned is valid for the list just built, not for a later one.
        if (attempt > 0)
            Sleep(200);
        property->EnumVideoDevice();
        int count = 0;
        if (FAILED(property->GetDeviceCount(&count)))
            return -1;
        for (int i = 0; i < count; i++) {
            wchar_t device[256] = L"";
            if (SUCCEEDED(property->GetDeviceName(i, device)) && name == device)
                return i;
        }
    }
    return -1;
}

HRESULT SelectCamera(IWebCamPropertyProxy* property, const std::wstring& name)
{
    property->SetIMMode(FALSE);
    int own = FindCamera(property, name);
    if (own < 0)
        return E_FAIL;
    return property->SelectVideoDevice(own);
}

RecordProfile TestProfile(const std::wstring& path, int videoType, int audioType)
{
    RecordProfile p = {};
    // A path of 259 characters or more gets no terminator from wcsncpy; the zeroed structure
    // provides it, and the rest of a longer path is dropped.
    wcsncpy(p.wszOutputFileName, path.c_str(), 259);
    p.VideoType = videoType;
    p.AudioType = audioType;
    p.nOutputWidth = 320;
    p.nOutputHeight = 240;
    // Other video types leave these rates and the channel count at zero.
    if (videoType == RP_VIDEO_WMV) {
        p.dwVBitrate = 694000;
        p.dwVFrameRate = 30;
        p.dwABitrate = 192240;
        p.dwASampleRate = 44100;
        p.dwAChannels = 2;
    }
    return p;
}

CTempFolder::CTempFolder(const std::wstring& name)
{
    wchar_t dir[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, dir);
    // Named "reelcore-mic" in process 4242, the folder is reelcore-mic-4242 under the current
    // directory, so test processes running side by side stay apart. An existing folder is reused
    // with its contents.
    m_path = std::wstring(dir) + L"\\" + name + L"-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(m_path.c_str(), NULL);
}

// Removes the files directly inside and then the folder. A subfolder or a file that cannot be
// deleted leaves the folder in place, since RemoveDirectoryW takes only empty ones.
CTempFolder::~CTempFolder()
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((m_path + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW((m_path + L"\\" + fd.cFileName).c_str());
        } while (FindNextFileW(h, &fd));
        // The search handle is closed first because an open one would keep the folder from being
        // removed.
        FindClose(h);
    }
    RemoveDirectoryW(m_path.c_str());
}

namespace
{
// Global because a vectored handler is given no pointer to an object of the caller's.
std::vector<std::string> g_log;

LONG CALLBACK CatchLog(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* r = info->ExceptionRecord;
    if (r->ExceptionCode == 0x40010006 && r->NumberParameters >= 2) {  // debugger output
        // The exception carries the text's length and address; strnlen stops at the terminator or
        // at that length, whichever comes first.
        std::string s(reinterpret_cast<const char*>(r->ExceptionInformation[1]),
                      strnlen(reinterpret_cast<const char*>(r->ExceptionInformation[1]),
                              static_cast<size_t>(r->ExceptionInformation[0])));
        if (s.compare(0, 11, "[Reelcore] ") == 0)
            g_log.push_back(s);
    }
    // The exception is only observed: it passes on to the usual handlers, so a debugger's output
    // is not swallowed.
    return EXCEPTION_CONTINUE_SEARCH;
}
} // namespace

// Writes DumpMsg=1 under a key of this process's own and then points the engine at that base, so
// the value is in place before the engine is sent there. The base ends in a backslash because
// "Reelcore" is appended directly. Lines caught for an earlier CEngineLog are cleared.
CEngineLog::CEngineLog(IReelcore* core)
    : m_base(L"Software\\Valdrex\\ReelcoreEngineLog-" + std::to_wstring(GetCurrentProcessId()) + L"\\"),
      m_handler(AddVectoredExceptionHandler(1, CatchLog))
{
    g_log.clear();
    HKEY key = NULL;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, (m_base + L"Reelcore").c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key,
                        NULL) == ERROR_SUCCESS) {
        DWORD one = 1;
        RegSetValueExW(key, L"DumpMsg", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), sizeof(one));
        RegCloseKey(key);
    }
    CComPtr<IZVRegPath> regPath;
    if (SUCCEEDED(core->QueryInterface(IID_IZVRegPath, reinterpret_cast<void**>(&regPath))))
        regPath->SetModuleRegPathW(HKEY_CURRENT_USER, m_base.c_str(), static_cast<int>(m_base.size()), 1);
}

CEngineLog::~CEngineLog()
{
    RemoveVectoredExceptionHandler(m_handler);
    // Takes the subkey with it, which a plain RegDeleteKeyW would refuse to do.
    SHDeleteKeyW(HKEY_CURRENT_USER, m_base.c_str());
}

std::string CEngineLog::Text() const
{
    std::string all;
    for (const std::string& s : g_log)
        all += s;
    return all;
}

ULONGLONG FreeBytes(const std::wstring& folder)
{
    ULARGE_INTEGER a, b, c;
    if (!GetDiskFreeSpaceExW(folder.c_str(), &a, &b, &c))
        return 0;
    // The third result is the volume's whole free space, without the user's quota that the first
    // one respects. A failure gives 0, the same as a full volume.
    return c.QuadPart;
}

LONGLONG FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    // The high half is widened before the shift, as a 32-bit value cannot be shifted by 32. High 1
    // and low 5 give 4294967301.
    return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string Narrow(const std::wstring& s)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, s.c_str(), -1, NULL, 0, NULL, NULL);
    // The count includes the terminator: "abc" gives 4 and a string of 3. An empty text gives 1
    // and skips the second call; a failed conversion gives 0 and an empty result.
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, s.c_str(), -1, &out[0], n, NULL, NULL);
    return out;
}

} // namespace EngineTest

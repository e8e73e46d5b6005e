// What the channel tests share: a window standing in for the main frame that records what
// reaches it, and the messenger stand-in process running the virtual camera.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Program/Channel/ChannelMessages.h"
#include "Program/Channel/tests/StandInHost.h"
#include "Veilcast/Shared/ChannelProtocol.h"

namespace ChannelTest
{

struct FrameMessage
{
    UINT msg = 0;
    ULONG_PTR code = 0;            // WM_COPYDATA's dwData, WM_TIMER's id
    std::vector<BYTE> data;        // WM_COPYDATA's bytes, or an image's pixels
    uint32_t format[4] = {};       // the format words of an image
};

// A top-level window of this thread that records posted and sent messages.
class CFrameWindow
{
public:
    CFrameWindow();
    ~CFrameWindow();
    CFrameWindow(const CFrameWindow&) = delete;
    CFrameWindow& operator=(const CFrameWindow&) = delete;

    HWND Handle() const { return m_hWnd; }
    // Serves messages until pred holds or ms pass; the result of pred.
    bool PumpUntil(const std::function<bool()>& pred, DWORD ms);
    void Pump(DWORD ms) { PumpUntil([] { return false; }, ms); }
    int Count(UINT msg) const;
    // The last record of msg (and dwData code for WM_COPYDATA), or NULL.
    const FrameMessage* Last(UINT msg, ULONG_PTR code = 0) const;
    std::vector<UINT> Order() const;
    std::vector<const FrameMessage*> All(UINT msg) const;
    void Clear() { m_messages.clear(); }

private:
    static LRESULT CALLBACK __WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND m_hWnd;
    std::vector<FrameMessage> m_messages;
};

// The messenger stand-in on camera, with the virtual camera's rendezvous file.
class CMessengerProcess
{
public:
    explicit CMessengerProcess(const std::wstring& camera);
    ~CMessengerProcess();
    CMessengerProcess(const CMessengerProcess&) = delete;
    CMessengerProcess& operator=(const CMessengerProcess&) = delete;

    const std::wstring& Rendezvous() const { return m_strRendezvous; }
    // Ends the stand-in; its exit code (-1 when it had to be killed).
    int Quit();
    // The messenger dies at once, without stopping its graph.
    void Kill();
    bool Ended() const { return m_process.hProcess == NULL; }

private:
    PROCESS_INFORMATION m_process = {};
    HANDLE m_hQuit = NULL;
    std::wstring m_strOut;
    std::wstring m_strRendezvous;
    std::wstring m_strSuffixFile;
    int m_nExitCode = -1;
};

// A rendezvous file written by the test; removed by the destructor.
class CRendezvousFileGuard
{
public:
    explicit CRendezvousFileGuard(const std::vector<BYTE>& bytes);
    ~CRendezvousFileGuard() { DeleteFileW(m_strPath.c_str()); }
    const std::wstring& Path() const { return m_strPath; }

private:
    std::wstring m_strPath;
};

// The bytes of a rendezvous file: header words, names with suffix, devices.
std::vector<BYTE> RendezvousBytes(uint32_t word1, uint32_t word2, const wchar_t* suffix,
                                  const std::vector<CaptureDeviceRecord>& devices, int32_t selected);
CaptureDeviceRecord DeviceRecord(const wchar_t* name, const wchar_t* path, const wchar_t* moniker);

// A fresh temporary file name (not created).
std::wstring TempFileName(const wchar_t* prefix, const wchar_t* extension);

}  // namespace ChannelTest

// The shipped Facetta.exe run as a user runs it: started from the program
// folder, found by its windows, looked at through the screen, ended through
// its own exit command, and killed only when a test failed to end it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "TestSupport/Lib/Picture.h"

// The program folder (build/bin) in the prefix's DOS form.
std::wstring FacettaProgramFolder();

class CFacettaProcess
{
public:
    CFacettaProcess() = default;
    ~CFacettaProcess();
    CFacettaProcess(const CFacettaProcess&) = delete;
    CFacettaProcess& operator=(const CFacettaProcess&) = delete;

    // Starts the program with these arguments after its own path.
    bool Start(const std::wstring& arguments = L"");
    // The visible main frame of this process, once its start-up messages are
    // done (the process waits for input); NULL when none came in time.
    HWND WaitForFrame(DWORD timeoutMs = 30000);
    // A visible message box of this process, NULL when none came in time.
    HWND WaitForMessageBox(DWORD timeoutMs = 30000);
    // TRUE when the process ended in time; its exit code goes to *code.
    bool WaitForExit(DWORD timeoutMs, DWORD* code = nullptr);
    bool IsRunning() const;
    DWORD ProcessId() const { return m_pi.dwProcessId; }
    HANDLE ProcessHandle() const { return m_pi.hProcess; }
    // The top-level windows of the process, visible or not.
    std::vector<HWND> Windows() const;

private:
    PROCESS_INFORMATION m_pi = {};
};

// The frame's shown preview window ("Static", "Vistelle Video"); NULL when none.
HWND FindPreviewWindow(HWND frame);
// The standalone frame is ready for capture commands: the preview shows and the
// mode switch is over (the category tab 135, off while it runs, is on again).
bool IsStandaloneFrameReady(HWND frame);
// The frame's snapshot button (144) is enabled: the last picture was taken.
bool IsSnapshotButtonEnabled(HWND frame);
// The frame's free-hand button (1026) is enabled: the mode switch let it on.
bool IsFreeHandButtonEnabled(HWND frame);
// The frame or one of its shown controls has an invalid part it has not painted yet: what the
// screen shows of it is older than its layout (a busy program paints late).
bool HasPendingPaint(HWND frame);
// Waits until the frame and its shown controls have painted every invalid part, their last
// paint included; FALSE when that did not come in time. Without lastPaintEnded it returns once
// the last control has begun its paint: the end of that paint is told by a sent message, which
// waits for whatever the program does next as well.
bool WaitForPainted(HWND frame, DWORD timeoutMs = 10000, bool lastPaintEnded = true);
// Looks every 100 ms, for at most ms, until done(frame) holds.
bool WaitUntil(DWORD ms, bool (*done)(HWND), HWND frame);

// Top-level windows of a class that belong to a process (0: any process).
std::vector<HWND> FindTopWindows(LPCWSTR className, DWORD processId = 0);
// The text of a message box's message (its static text).
std::wstring MessageBoxText(HWND box);
// The window's pixels on the screen (32-bit BGRA, top-down).
bool CaptureScreenRect(const RECT& rc, std::vector<DWORD>* pixels);
// The same as a picture.
bool CaptureScreenPicture(const RECT& rc, TestSupport::Picture* picture);
// The window as it shows on the screen once its pixels have reached it: Wine
// hands another process's window surface to the X server on its own schedule,
// so the first look may still find the bare screen there.
bool CaptureShownWindow(HWND window, std::vector<DWORD>* pixels, DWORD timeoutMs = 5000);
// The main frame as the user sees it, for comparison with a reference: the
// pointer moved off it (no hover state or tool tip), the frame kept above the
// other tests' windows while it is looked at, and the look repeated until two
// in a row agree (the whole window painted). What is not the frame's own
// drawing is blacked out: pixels outside its window region (the translucent
// mask shows whatever lies behind it there), the live camera picture, the
// effect lists whose thumbnails are drawn on that picture, and
// anything another window still covers. FALSE, with the reason, when no
// stable picture came in time or most of the window was covered.
bool CaptureFrameShot(HWND frame, std::vector<DWORD>* pixels, std::string* why, DWORD timeoutMs = 10000);
// The end of the start-up as a user sees it: the snapshot button enabled once
// the program has its camera (the test prefix always has one). FALSE when it
// did not come in time.
bool WaitForCaptureButtons(HWND frame, DWORD timeoutMs = 20000);
// Writes BGRA pixels as a PNG through GDI+.
bool SavePngFile(const std::vector<DWORD>& pixels, int width, int height, const std::wstring& path);

// A rendezvous file as a virtual camera writes it into the temporary folder
// (header with the given magic, the channel names of the instance), removed
// with the object.
class CRendezvousFile
{
public:
    explicit CRendezvousFile(const std::wstring& instance, DWORD magic = 0xBBAACC);
    ~CRendezvousFile();
    CRendezvousFile(const CRendezvousFile&) = delete;
    CRendezvousFile& operator=(const CRendezvousFile&) = delete;
    std::wstring path;
};

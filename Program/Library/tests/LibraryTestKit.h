// What the library tests share: pictures and videos written into scratch
// folders, a message-only window that collects posted messages, and waits
// that pump the test thread's messages.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Program/Library/EffectPackage.h"
#include "Program/tests/ScratchFolder.h"
#include "TestSupport/Lib/Picture.h"

namespace LibraryTest
{

// A solid-colour picture file (the extension picks JPEG, PNG or BMP).
bool WritePicture(const std::wstring& path, int width, int height, BYTE r, BYTE g, BYTE b);
// An uncompressed RGB24 AVI of a few solid-colour frames, written through the AVI file API.
bool WriteAvi(const std::wstring& path, int width, int height, int frames, COLORREF colour = RGB(128, 128, 128));

// One media file of every kind the thumbnails know: red.jpg, blue.png, green.bmp, clip.avi
// (orange frames) and clip.wmv (a file no reader can show).
bool WriteThumbnailFiles(CScratchFolder& folder);

// The colour at the centre of a bitmap (any depth) and its size.
bool BitmapInfo(HBITMAP bitmap, int* width, int* height, COLORREF* centre);
// TRUE when two colours differ by at most tolerance in every channel.
bool Near(COLORREF a, COLORREF b, int tolerance);

// A message-only window that records the messages posted to it.
class CMessageSink
{
public:
    CMessageSink();
    ~CMessageSink();
    CMessageSink(const CMessageSink&) = delete;
    CMessageSink& operator=(const CMessageSink&) = delete;

    HWND Get() const { return m_hWnd; }
    // Pumps until a message of that number arrived (TRUE) or limitMs passed.
    BOOL WaitFor(UINT message, DWORD limitMs);
    // Pumps what is queued now; the count of msg received so far.
    int Count(UINT message);
    // WM_COPYDATA records received: (dwData, bytes, sender).
    struct CopyData
    {
        ULONG_PTR dwData;
        std::string bytes;
        HWND hSender;
    };
    const std::vector<CopyData>& CopyDataReceived() const { return m_copyData; }
    // The value the window answers WM_COPYDATA with.
    void SetCopyDataAnswer(LRESULT answer) { m_copyDataAnswer = answer; }
    // Called during every WM_COPYDATA, while its sender still exists.
    std::function<void(HWND sender, const COPYDATASTRUCT* data)> m_onCopyData;

private:
    static LRESULT CALLBACK __WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND m_hWnd;
    std::vector<UINT> m_received;
    std::vector<CopyData> m_copyData;
    LRESULT m_copyDataAnswer;

public:
    // A top-level (hidden) window of a class name instead of a message-only one.
    explicit CMessageSink(LPCWSTR className);
};

// Copies a folder with everything in it (no trailing backslashes); true when all was copied.
bool CopyTree(const std::wstring& from, const std::wstring& to);
// The shared test fixtures (effects and avatar models), with a trailing backslash.
std::wstring FixtureFolder();

// The downloaded-effects folders (and their parents) that did not exist at
// construction are removed again at destruction when they are empty.
class CDownloadedRootsGuard
{
public:
    CDownloadedRootsGuard();
    ~CDownloadedRootsGuard();
    CDownloadedRootsGuard(const CDownloadedRootsGuard&) = delete;
    CDownloadedRootsGuard& operator=(const CDownloadedRootsGuard&) = delete;

private:
    std::vector<std::wstring> m_missing; // deepest first
};

// The frame's effect lists as AddExtractedEffects sees them: what was shown, in order.
class CListTarget : public IExtractedEffectsTarget
{
public:
    void ShowExtractedEffect(const CEffectItem* item, BOOL frameList) override
    {
        m_shown.push_back({item->m_strPath.GetString(), frameList});
    }
    std::vector<std::pair<std::wstring, BOOL>> m_shown; // (effect path, Frame list)
};

// Pumps messages of the calling thread for up to ms milliseconds.
void PumpFor(DWORD ms);

} // namespace LibraryTest

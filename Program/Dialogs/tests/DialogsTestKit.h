// What the dialog tests share: the shipped resource module as the resource
// handle, and a thread timer that drives a modal dialog as a user would.
#pragma once

#include <windows.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Afx/AfxString.h"
#include "Program/Common/PathAux.h"

class CResourceModuleGuard
{
public:
    CResourceModuleGuard()
    {
        std::wstring dll = std::wstring(GetExeFolder()) + L"..\\bin\\Resora.dll";
        m_hModule = ::LoadLibraryExW(dll.c_str(), NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
        m_hOld = AfxGetResourceHandle();
        if (m_hModule)
            AfxSetResourceHandle(m_hModule);
    }
    ~CResourceModuleGuard()
    {
        AfxSetResourceHandle(m_hOld);
        if (m_hModule)
            ::FreeLibrary(m_hModule);
    }
    bool Loaded() const { return m_hModule != NULL; }

private:
    HMODULE m_hModule;
    HINSTANCE m_hOld;
};

// This thread's innermost modal window: the shown, enabled window whose owner is disabled. The
// active window can belong to another process when tests share the display, so it is only the
// fall-back.
inline BOOL CALLBACK KeepModalWindow(HWND h, LPARAM found)
{
    HWND owner = ::GetWindow(h, GW_OWNER);
    if (::IsWindowVisible(h) && ::IsWindowEnabled(h) && owner && !::IsWindowEnabled(owner))
        *reinterpret_cast<HWND*>(found) = h;
    return TRUE;
}

inline HWND ModalWindowOfThisThread()
{
    HWND found = NULL;
    ::EnumThreadWindows(::GetCurrentThreadId(), KeepModalWindow, reinterpret_cast<LPARAM>(&found));
    return found ? found : ::GetActiveWindow();
}

// Calls step every 50 ms on this thread (inside any modal loop) until it returns
// false or the bound passes; the timer goes with the object.
class CModalDriver
{
public:
    explicit CModalDriver(std::function<bool()> step, DWORD boundMs = 20000) : m_step(step), m_dwBound(boundMs)
    {
        s_pCurrent = this;
        m_dwStart = GetTickCount();
        m_nTimer = ::SetTimer(NULL, 0, 50, __Tick);
    }
    ~CModalDriver()
    {
        if (m_nTimer)
            ::KillTimer(NULL, m_nTimer);
        s_pCurrent = nullptr;
    }
    bool TimedOut() const { return m_bTimedOut; }
    // The texts of the message boxes that steps opened.
    std::vector<std::wstring> m_messages;

private:
    static void CALLBACK __Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        CModalDriver* self = s_pCurrent;
        if (!self || self->m_bDone)
            return;
        if (self->m_bBusy)
        {
            // A message box opened by a step: its text is kept and it is answered with OK.
            HWND active = ModalWindowOfThisThread();
            HWND text = active ? ::GetDlgItem(active, 0xFFFF) : NULL;
            if (text)
            {
                WCHAR buf[512] = {0};
                ::GetWindowTextW(text, buf, 512);
                self->m_messages.push_back(buf);
                ::PostMessageW(active, WM_COMMAND, IDOK, 0);
            }
            return;
        }
        self->m_bBusy = true;
        if (GetTickCount() - self->m_dwStart > self->m_dwBound)
        {
            self->m_bTimedOut = true;
            self->m_bDone = true;
            // Whatever is modal is closed so that the test ends.
            if (HWND active = ModalWindowOfThisThread())
                ::PostMessageW(active, WM_COMMAND, IDCANCEL, 0);
        }
        else if (!self->m_step())
            self->m_bDone = true;
        self->m_bBusy = false;
    }
    static inline CModalDriver* s_pCurrent = nullptr;
    std::function<bool()> m_step;
    DWORD m_dwBound;
    DWORD m_dwStart = 0;
    UINT_PTR m_nTimer = 0;
    bool m_bBusy = false, m_bDone = false, m_bTimedOut = false;
};

inline std::wstring WindowText(HWND h)
{
    WCHAR buf[512] = {0};
    ::GetWindowTextW(h, buf, 512);
    return buf;
}

inline std::wstring ResString(UINT id)
{
    CString s;
    s.LoadString(id);
    return s.GetString();
}

// The bytes of a 48 x 48 24-bit BMP file of one colour.
inline std::string SolidBitmapFile(BYTE r, BYTE g, BYTE b)
{
    const int w = 48, h = 48, stride = w * 3;
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    ih.biSize = sizeof(ih);
    ih.biWidth = w;
    ih.biHeight = h;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof(fh) + sizeof(ih);
    fh.bfSize = fh.bfOffBits + stride * h;
    std::string out((const char*)&fh, sizeof(fh));
    out.append((const char*)&ih, sizeof(ih));
    for (int i = 0; i < w * h; ++i)
    {
        out += (char)b;
        out += (char)g;
        out += (char)r;
    }
    return out;
}

// The names of the files (not folders) in a folder.
inline std::vector<std::wstring> FilesIn(const std::wstring& folder)
{
    std::vector<std::wstring> out;
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    do
    {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            out.push_back(fd.cFileName);
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
    return out;
}

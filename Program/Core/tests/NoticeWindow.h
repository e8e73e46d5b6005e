// The frame's stand-in for the engine wrapper's tests: a window of the test's
// thread that keeps the wrapper's messages (with the device name or still path
// they carry).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Platform/Afx/AfxString.h"
#include "Program/Core/MainFrameMessages.h"

struct Notice
{
    UINT msg;
    WPARAM wp;
    std::wstring text; // the device name of OCCUPIED and AUTO_SELECTED, the path of a still
    LPARAM lp;
};

// The frame's stand-in: a window that keeps every wrapper message it gets.
class CNoticeWindow
{
public:
    CNoticeWindow()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = ::GetModuleHandleW(NULL);
        wc.lpszClassName = L"FxRecWrapperTestOwner";
        ::RegisterClassW(&wc);
        m_hWnd = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 320, 240, NULL, NULL, wc.hInstance, this);
    }
    ~CNoticeWindow() { ::DestroyWindow(m_hWnd); }
    HWND Hwnd() const { return m_hWnd; }
    std::vector<UINT> Messages() const
    {
        std::vector<UINT> m;
        for (const Notice& n : notices)
            m.push_back(n.msg);
        return m;
    }
    // Runs the thread's messages until a notice of msg came or the time is up.
    const Notice* WaitFor(UINT msg, DWORD ms)
    {
        DWORD start = ::GetTickCount();
        for (;;)
        {
            for (const Notice& n : notices)
                if (n.msg == msg)
                    return &n;
            if (ms == 0)
                return nullptr;
            if (::GetTickCount() - start > ms)
                return nullptr;
            MSG m;
            while (::PeekMessageW(&m, NULL, 0, 0, PM_REMOVE))
            {
                ::TranslateMessage(&m);
                ::DispatchMessageW(&m);
            }
            ::Sleep(10);
        }
    }
    std::vector<Notice> notices;

private:
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
    {
        if (msg == WM_NCCREATE)
            ::SetWindowLongPtrW(h, GWLP_USERDATA, (LONG_PTR)((CREATESTRUCTW*)lp)->lpCreateParams);
        CNoticeWindow* self = (CNoticeWindow*)::GetWindowLongPtrW(h, GWLP_USERDATA);
        if (self && msg >= WM_FXR_WRAPPER_CAPTURE_DEVICE_ARRIVAL && msg <= WM_FXR_WRAPPER_MOTION_STOPPED)
        {
            Notice n = {msg, wp, L"", lp};
            if ((msg == WM_FXR_WRAPPER_CAPTURE_DEVICE_OCCUPIED || msg == WM_FXR_WRAPPER_CAPTURE_DEVICE_AUTO_SELECTED) &&
                lp)
                n.text = (LPCWSTR)lp;
            self->notices.push_back(n);
            return 0;
        }
        if (self && msg == WM_STILL_IMAGE_SAVED)
        {
            self->notices.push_back({msg, wp, ((const CString*)lp)->GetString(), lp});
            return 0;
        }
        return ::DefWindowProcW(h, msg, wp, lp);
    }
    HWND m_hWnd = NULL;
};


// Set-up shared by the shared-file list and import tests: the program's own
// settings in a registry sandbox, the program's file-sharing folders emptied
// before and after, and a window that records the messages it gets.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Program/Common/GdiplusStart.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Common/RegValue.h"
#include "Program/FileSharing/ShareList.h"
#include "Program/FileSharing/ShareOrder.h"
#include "Program/tests/RegistrySandbox.h"

namespace filesharingtest {

// The file-sharing folders of the save folder, empty for the test and emptied after it.
class CSharingFoldersGuard
{
public:
    CSharingFoldersGuard() { Empty(); }
    ~CSharingFoldersGuard() { Empty(); }
    static void Empty()
    {
        for (const CString* folder : {&GetFileSharingTmpFolder(), &GetPptSplitFolder()})
        {
            DeleteFolderTree(*folder);
            CreateFolderPath(*folder);
        }
    }
};

// Sets the first-launch flag as the program left it, before the list reads it.
inline void SetFirstLaunch(bool first)
{
    CRegFlag flag(HKEY_CURRENT_USER, GetProductKeyPath(), L"IsFirstLaunchVistelle", TRUE);
    flag.Set(first ? 1 : 0);
    flag.Write();
    ResetFirstLaunchState();
}

// A message-only window that keeps every message in the given range.
class CMessageRecorder
{
public:
    CMessageRecorder(UINT first = 0xC40, UINT last = 0xC60) : m_nFirst(first), m_nLast(last)
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.lpszClassName = L"FileSharingTestRecorder";
        RegisterClassW(&wc);
        m_hWnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, wc.hInstance, NULL);
        SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, (LONG_PTR)this);
    }
    ~CMessageRecorder() { DestroyWindow(m_hWnd); }

    HWND Window() const { return m_hWnd; }
    // Takes what is queued without waiting.
    void Drain()
    {
        MSG msg;
        while (PeekMessageW(&msg, m_hWnd, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    // Runs the messages until one with this number arrived (or the safety bound passed).
    bool PumpUntil(UINT message, DWORD bound = 60000)
    {
        DWORD start = GetTickCount();
        while (!Has(message))
        {
            if (GetTickCount() - start > bound)
                return false;
            MsgWaitForMultipleObjects(0, NULL, FALSE, 100, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
        }
        return true;
    }
    bool Has(UINT message) const
    {
        for (const auto& m : m_messages)
            if (m.message == message)
                return true;
        return false;
    }
    int Count(UINT message) const
    {
        int n = 0;
        for (const auto& m : m_messages)
            n += m.message == message;
        return n;
    }

    struct Record
    {
        UINT message;
        WPARAM wParam;
    };
    std::vector<Record> m_messages;
    // Called for each recorded message, on this thread.
    std::function<void(UINT message)> m_onMessage;

private:
    static LRESULT CALLBACK Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        CMessageRecorder* self = (CMessageRecorder*)GetWindowLongPtrW(hWnd, GWLP_USERDATA);
        if (self && message >= self->m_nFirst && message <= self->m_nLast)
        {
            self->m_messages.push_back({message, wParam});
            if (self->m_onMessage)
                self->m_onMessage(message);
            return 1;
        }
        return DefWindowProcW(hWnd, message, wParam, lParam);
    }

    HWND m_hWnd;
    UINT m_nFirst, m_nLast;
};

// The strip's order as a plain key list.
class CKeyOrder : public IShareOrder
{
public:
    void CopyOrderTo(CItemOrderList* target) override
    {
        target->m_keys = m_keys;
        target->m_nCount = (int)m_keys.size();
        ++m_nCopiedTo;
    }
    void CopyOrderFrom(const CItemOrderList* source) override
    {
        m_keys = source->m_keys;
        ++m_nCopiedFrom;
    }
    void ClearOrder() override { m_keys.clear(); }

    std::vector<CString> m_keys;
    int m_nCopiedTo = 0;
    int m_nCopiedFrom = 0;
};

// The environment of a list: sandboxed settings (not a first launch), empty folders, GDI+.
class CShareListEnvironment
{
public:
    CShareListEnvironment() : m_sandbox(false)
    {
        StartGdiplus();
        SetFirstLaunch(false);
    }
    bool Ok() const { return m_sandbox.IsActive(); }

private:
    CRegistrySandbox m_sandbox;
    CSharingFoldersGuard m_folders;
};

}  // namespace filesharingtest

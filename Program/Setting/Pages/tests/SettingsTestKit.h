// What the settings tests share: a registry sandbox with the resource module and the root
// layout, the sheet shown modeless, clicks and keys on its controls, and preference reads.
#pragma once

#include <gtest/gtest.h>
#include <shlwapi.h>

#include <memory>
#include <string>

#include "Program/Channel/VideoEffect.h"
#include "Program/Common/Preference.h"
#include "Program/Common/TextMeasure.h"
#include "Program/Component/tests/ToolkitTestKit.h"
#include "Program/Core/SettingSheetDlg.h"
#include "Program/Setting/Pages/SettingPageSupport.h"
#include "Program/tests/RegistrySandbox.h"

// The shipped resource DLL as the resource module while it lives.
class CResoraModule
{
public:
    CResoraModule()
    {
        // Beside the program: bin\ next to the tests' testbin\.
        WCHAR path[MAX_PATH] = {0};
        ::GetModuleFileNameW(NULL, path, MAX_PATH);
        ::PathRemoveFileSpecW(path);
        ::PathAppendW(path, L"..\\bin\\Resora.dll");
        m_hModule = ::LoadLibraryExW(path, NULL, LOAD_LIBRARY_AS_DATAFILE);
        m_hPrevious = AfxGetResourceHandle();
        if (m_hModule)
            AfxSetResourceHandle(m_hModule);
    }
    ~CResoraModule()
    {
        AfxSetResourceHandle(m_hPrevious);
        if (m_hModule)
            ::FreeLibrary(m_hModule);
    }
    bool Loaded() const { return m_hModule != NULL; }

private:
    HMODULE m_hModule;
    HINSTANCE m_hPrevious;
};

// A folder of the test's own under the temporary folder, removed with its files.
class CTempFolder
{
public:
    explicit CTempFolder(LPCWSTR name)
    {
        WCHAR temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        WCHAR path[MAX_PATH];
        swprintf(path, MAX_PATH, L"%lsSettingPages_%lu_%ls", temp, ::GetCurrentProcessId(), name);
        m_path = path;
        ::CreateDirectoryW(m_path.c_str(), NULL);
    }
    ~CTempFolder()
    {
        WIN32_FIND_DATAW fd;
        HANDLE h = ::FindFirstFileW((m_path + L"\\*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE)
        {
            do
                if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    ::DeleteFileW((m_path + L"\\" + fd.cFileName).c_str());
            while (::FindNextFileW(h, &fd));
            ::FindClose(h);
        }
        ::RemoveDirectoryW(m_path.c_str());
    }
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
};

inline DWORD PrefDword(LPCWSTR name, DWORD missing = 0xDEADBEEF)
{
    DWORD v = missing;
    return GetPrefDword(&v, name, missing) ? missing : v;
}

inline std::wstring PrefText(LPCWSTR name, LPCWSTR missing = L"<none>")
{
    CString v;
    return GetPrefString(v, name, missing) ? std::wstring(missing) : std::wstring(v.GetString());
}

inline bool PrefExists(LPCWSTR name)
{
    HKEY key = NULL;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, GetProductKeyPath(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    bool found = ::RegQueryValueExW(key, name, NULL, NULL, NULL, NULL) == ERROR_SUCCESS;
    ::RegCloseKey(key);
    return found;
}

class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::CoInitialize(NULL);
        ResetFirstLaunchState();
        // Not the first run: the first-run writes of the capture handler stay out of the way.
        SetPrefFlag(FALSE, L"IsFirstLaunchVistelle");
        ASSERT_TRUE(m_resources.Loaded());
    }
    void TearDown() override
    {
        if (m_sheet)
            m_sheet.reset();
        ResetFirstLaunchState();
        ::CoUninitialize();
    }
    CSettingSheetDlg* MakeSheet()
    {
        m_sheet.reset(new CSettingSheetDlg(m_app.GetLayoutMgr(), NULL, 0));
        return m_sheet.get();
    }
    // Shows the sheet as a modeless window at (40, 40).
    void Show(CSettingSheetDlg* sheet)
    {
        ASSERT_TRUE(sheet->Create(0, NULL));
        sheet->SetWindowPos(NULL, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        sheet->ShowWindow(SW_SHOWNA);
        sheet->UpdateWindow();
        PumpMessages(60);
    }
    static HWND Item(CWnd* w, UINT id) { return ::GetDlgItem(w->GetSafeHwnd(), id); }
    // A click in the middle of a control.
    static void Click(CWnd* w, UINT id)
    {
        HWND h = Item(w, id);
        ASSERT_TRUE(h != NULL) << id;
        RECT rc;
        ::GetClientRect(h, &rc);
        ClickAt(h, rc.right / 2, rc.bottom / 2);
        PumpMessages(10);
    }
    // Replaces an edit's text by typing it.
    static void Type(CWnd* w, UINT id, LPCWSTR text)
    {
        HWND h = Item(w, id);
        ASSERT_TRUE(h != NULL) << id;
        ::SetFocus(h);
        ::SendMessageW(h, EM_SETSEL, 0, -1);
        ::SendMessageW(h, WM_CHAR, VK_BACK, 0);
        for (const WCHAR* c = text; *c; ++c)
            ::SendMessageW(h, WM_CHAR, *c, 1);
        PumpMessages(10);
    }
    static std::wstring Text(CWnd* w, UINT id)
    {
        WCHAR buf[512] = {0};
        ::GetWindowTextW(Item(w, id), buf, 512);
        return buf;
    }
    // Chooses a combo entry with the keyboard, as a user does: Home, then Down n times.
    static void Choose(CWnd* w, UINT id, int index)
    {
        HWND h = Item(w, id);
        ASSERT_TRUE(h != NULL) << id;
        ::SetFocus(h);
        ::SendMessageW(h, WM_KEYDOWN, VK_HOME, 0);
        for (int i = 0; i < index; ++i)
            ::SendMessageW(h, WM_KEYDOWN, VK_DOWN, 0);
        PumpMessages(10);
    }
    static int Selection(CWnd* w, UINT id) { return (int)::SendMessageW(Item(w, id), CB_GETCURSEL, 0, 0); }

    CRegistrySandbox m_sandbox;
    CResoraModule m_resources;
    CTestAppServices m_app;
    std::unique_ptr<CSettingSheetDlg> m_sheet;
};

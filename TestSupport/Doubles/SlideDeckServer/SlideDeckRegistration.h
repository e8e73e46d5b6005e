// Registers the test office program for one test, under the ProgIDs given, and
// removes the registration again when it goes (also when the test fails).
#pragma once

#include <windows.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "TestSupport/Doubles/SlideDeckServer/SlideDeckIds.h"

class CSlideDeckRegistration
{
public:
    // dllPath: the server module; empty: SlideDeckServer.dll beside the running exe.
    explicit CSlideDeckRegistration(const std::vector<std::wstring>& progIds, std::wstring dllPath = L"")
        : m_progIds(progIds), m_bOk(false)
    {
        if (dllPath.empty())
        {
            wchar_t exe[MAX_PATH] = L"";
            GetModuleFileNameW(NULL, exe, MAX_PATH);
            PathRemoveFileSpecW(exe);
            PathAppendW(exe, SLIDE_DECK_DLL_NAME);
            dllPath = exe;
        }
        m_strDll = dllPath;
        // What a crashed run of a test left behind is ours to remove.
        Remove();
        for (const auto& id : m_progIds)
            if (KeyExists(id))
                return;  // someone else's registration: leave it alone
        m_bOk = SetValue(L"CLSID\\" SLIDE_DECK_CLSID_TEXT, NULL, L"Slide deck application") &&
                SetValue(L"CLSID\\" SLIDE_DECK_CLSID_TEXT L"\\InprocServer32", NULL, m_strDll.c_str()) &&
                SetValue(L"CLSID\\" SLIDE_DECK_CLSID_TEXT L"\\InprocServer32", L"ThreadingModel", L"Apartment");
        for (const auto& id : m_progIds)
            m_bOk = m_bOk && SetValue(id + L"\\CLSID", NULL, SLIDE_DECK_CLSID_TEXT);
    }
    ~CSlideDeckRegistration() { Remove(); }

    CSlideDeckRegistration(const CSlideDeckRegistration&) = delete;
    CSlideDeckRegistration& operator=(const CSlideDeckRegistration&) = delete;

    bool Ok() const { return m_bOk; }
    const std::wstring& DllPath() const { return m_strDll; }

private:
    static bool KeyExists(const std::wstring& path)
    {
        HKEY key = NULL;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
    static bool SetValue(const std::wstring& path, const wchar_t* name, const wchar_t* value)
    {
        HKEY key = NULL;
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL) !=
            ERROR_SUCCESS)
            return false;
        LONG rc = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                 (DWORD)((wcslen(value) + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        return rc == ERROR_SUCCESS;
    }
    // Removes the class key and each ProgID key that names this server.
    void Remove()
    {
        for (const auto& id : m_progIds)
        {
            wchar_t clsid[64] = L"";
            DWORD size = sizeof(clsid);
            if (SHGetValueW(HKEY_CLASSES_ROOT, (id + L"\\CLSID").c_str(), NULL, NULL, clsid, &size) == ERROR_SUCCESS &&
                _wcsicmp(clsid, SLIDE_DECK_CLSID_TEXT) == 0)
                SHDeleteKeyW(HKEY_CLASSES_ROOT, id.c_str());
        }
        SHDeleteKeyW(HKEY_CLASSES_ROOT, L"CLSID\\" SLIDE_DECK_CLSID_TEXT);
    }

    std::vector<std::wstring> m_progIds;
    std::wstring m_strDll;
    bool m_bOk;
};

// How the virtual camera finds the main program: the record of its window (which every filter
// instance reads), and the program a filter starts when it finds no window. Both are set for a
// test and given back as they were after it.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "Veilcast/Shared/ChannelProtocol.h"

const wchar_t kStandAloneAppKey[] = L"SOFTWARE\\Norvane\\Common\\ZVWebCamSource\\StandAloneApp";

// Empties the current user's record key for the life of the object, so a test starts with no
// window recorded. Whatever the test writes there is dropped at the end, and the values found at
// the start come back.
class CStandAloneAppGuard
{
public:
    // Copying is off because each copy would run the restoring destructor again.
    CStandAloneAppGuard(const CStandAloneAppGuard&) = delete;
    CStandAloneAppGuard& operator=(const CStandAloneAppGuard&) = delete;
    CStandAloneAppGuard()
    {
        HKEY key = NULL;
        // A missing key means nothing to save, so m_saved stays empty and the destructor just
        // clears what the test added.
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, kStandAloneAppKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
            return;
        WCHAR name[MAX_PATH];
        BYTE data[2048];
        for (DWORD i = 0;; ++i)
        {
            // RegEnumValueW overwrites both sizes with the lengths it found, so they are set to
            // the full buffer sizes again on each pass.
            DWORD cchName = MAX_PATH, cbData = sizeof(data), type = 0;
            if (::RegEnumValueW(key, i, name, &cchName, NULL, &type, data, &cbData) != ERROR_SUCCESS)
                break;
            m_saved[name] = std::vector<BYTE>(data, data + cbData);
        }
        // Deleting waits until the enumeration is over: removing a value during it would shift the
        // indices and make the loop skip entries.
        for (const auto& v : m_saved)
            ::RegDeleteValueW(key, v.first.c_str());
        ::RegCloseKey(key);
    }
    ~CStandAloneAppGuard()
    {
        HKEY key = NULL;
        // Creates the key if the test or the program removed it, since the saved values need a
        // place to return to.
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, kStandAloneAppKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL) !=
            ERROR_SUCCESS)
            return;
        // Names() returns a finished list, so deleting here cannot disturb its enumeration.
        for (const std::wstring& name : Names(key))
            ::RegDeleteValueW(key, name.c_str());
        for (const auto& v : m_saved)
            ::RegSetValueExW(key, v.first.c_str(), 0, REG_BINARY, v.second.data(), (DWORD)v.second.size());
        ::RegCloseKey(key);
    }
    // The window classes registered now.
    static std::vector<std::wstring> Classes()
    {
        std::vector<std::wstring> classes;
        HKEY key = NULL;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, kStandAloneAppKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return classes;
        for (const std::wstring& name : Names(key))
        {
            // Zeroed for each name, so a value shorter than the record leaves the remaining fields
            // at zero. A value longer than the record makes the query fail and is left out.
            WcsStandAloneAppRecord record = {};
            DWORD cb = sizeof(record);
            if (::RegQueryValueExW(key, name.c_str(), NULL, NULL, (BYTE*)&record, &cb) == ERROR_SUCCESS)
            {
                // Stored data need not hold a terminator, and building the wstring reads up to
                // one.
                record.windowClass[259] = 0;
                classes.push_back(record.windowClass);
            }
        }
        ::RegCloseKey(key);
        return classes;
    }

private:
    static std::vector<std::wstring> Names(HKEY key)
    {
        std::vector<std::wstring> names;
        WCHAR name[MAX_PATH];
        for (DWORD i = 0;; ++i)
        {
            DWORD cch = MAX_PATH;
            if (::RegEnumValueW(key, i, name, &cch, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
                break;
            names.push_back(name);
        }
        return names;
    }
    std::map<std::wstring, std::vector<BYTE>> m_saved;
};

// A filter that finds no main window starts no program while the object lives: its
// main-program name names none (the test prefix's sweep sets the same at the start of a run).
class CNoMainProgramGuard
{
public:
    CNoMainProgramGuard(const CNoMainProgramGuard&) = delete;
    CNoMainProgramGuard& operator=(const CNoMainProgramGuard&) = delete;
    // The AppName value is named after the folder of the registered filter, so the folder is found
    // first through the default value of its InprocServer32 key. If the filter is not registered
    // or the key cannot be opened for writing, m_key stays NULL and nothing changes.
    CNoMainProgramGuard()
    {
        WCHAR server[MAX_PATH] = L"";
        LONG size = sizeof(server);
        if (::RegQueryValueW(HKEY_CLASSES_ROOT, L"CLSID\\{544A90A4-1C06-4FFC-ACB3-5FAEDA6F2580}\\InprocServer32",
                             server, &size) != ERROR_SUCCESS)
            return;
        m_folder = server;
        const size_t slash = m_folder.find_last_of(L"\\/");
        if (slash == std::wstring::npos)
            return;
        // The trailing separator stays, as it is part of the value name: "C:\cam\filter.ax" gives
        // "C:\cam\".
        m_folder.resize(slash + 1);
        if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kAppNameKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &m_key, NULL) !=
            ERROR_SUCCESS)
            return;
        BYTE data[1024];
        DWORD cb = sizeof(data), type = 0;
        // When the value does not exist, m_type stays 0, which tells the destructor to delete the
        // value instead of writing an old one back.
        if (::RegQueryValueExW(m_key, m_folder.c_str(), NULL, &type, data, &cb) == ERROR_SUCCESS)
        {
            m_saved.assign(data, data + cb);
            m_type = type;
        }
        const wchar_t none[] = L"NoMainProgramInTheTestPrefix";
        ::RegSetValueExW(m_key, m_folder.c_str(), 0, REG_SZ, (const BYTE*)none, sizeof(none));
    }
    ~CNoMainProgramGuard()
    {
        if (!m_key)
            return;
        if (m_type)
            ::RegSetValueExW(m_key, m_folder.c_str(), 0, m_type, m_saved.data(), (DWORD)m_saved.size());
        else
            ::RegDeleteValueW(m_key, m_folder.c_str());
        ::RegCloseKey(m_key);
    }

private:
    static constexpr const wchar_t* kAppNameKey = L"SOFTWARE\\Norvane\\Common\\ZVWebCamSource\\AppName";
    // Kept open from constructor to destructor; NULL means there is nothing to undo.
    HKEY m_key = NULL;
    std::wstring m_folder;
    std::vector<BYTE> m_saved;
    DWORD m_type = 0;
};

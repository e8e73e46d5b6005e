// The per-user values a run of the program may write, put back when a test ends.
#pragma once

#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "Program/Common/DefaultSound.h"
#include "Program/Common/Preference.h"

// The per-user values the program may write (its window corners, the
// first-launch flag), put back as they were when the test ends. The program's capture folder
// is a folder of the test's own while it runs (a snapshot key or menu entry takes a real
// picture), removed with what was captured into it.
class CProgramValuesGuard
{
public:
    CProgramValuesGuard()
    {
        for (const wchar_t* name : kNames)
            m_saved.push_back(Read(name));
        m_folderValue = Read(L"VideoWorkFolder");
        WCHAR temp[MAX_PATH] = {0};
        ::GetTempPathW(MAX_PATH, temp);
        m_folder = std::wstring(temp) + L"FacettaProgramCaptures-" + std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(m_folder.c_str(), NULL);
        SetPrefString(m_folder.c_str(), L"VideoWorkFolder");
        m_sound = ReadSound();
        m_soundValue = ReadRaw(GetDefaultSoundKeyPath(), NULL);
        HKEY beep = NULL;
        m_bHadBeepBackup =
            ::RegOpenKeyExW(HKEY_CURRENT_USER, GetDefaultSoundBackupKeyPath(), 0, KEY_READ, &beep) == ERROR_SUCCESS;
        if (beep)
            ::RegCloseKey(beep);
        HKEY key = NULL;
        m_bHadCameraKey = ::RegOpenKeyExW(HKEY_CURRENT_USER, kCameraKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (key)
            ::RegCloseKey(key);
    }
    ~CProgramValuesGuard()
    {
        // The main window's class as the program registers it with the camera filter.
        if (!m_bHadCameraKey)
            ::SHDeleteKeyW(HKEY_CURRENT_USER, kCameraKey);
        // A run ended from outside leaves its sound swap behind.
        if (!m_bHadBeepBackup)
            ::SHDeleteKeyW(HKEY_CURRENT_USER, GetDefaultSoundBackupKeyPath());
        if (ReadSound() != m_sound)
            Write(GetDefaultSoundKeyPath(), NULL, m_soundValue);
        for (size_t i = 0; i < m_saved.size(); ++i)
            Write(GetProductKeyPath(), kNames[i], m_saved[i]);
        Write(GetProductKeyPath(), L"VideoWorkFolder", m_folderValue);
        std::wstring from = m_folder + L'\0';
        SHFILEOPSTRUCTW op = {};
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
        ::SHFileOperationW(&op);
    }
    // The default sound the program mutes while it runs.
    static std::wstring ReadSound()
    {
        WCHAR value[MAX_PATH] = {0};
        LONG size = sizeof(value);
        ::RegQueryValueW(HKEY_CURRENT_USER, GetDefaultSoundKeyPath(), value, &size);
        return value;
    }
    std::wstring m_sound;

private:
    struct Value
    {
        bool present = false;
        DWORD type = 0;
        std::vector<BYTE> data;
    };
    static Value Read(const wchar_t* name) { return ReadRaw(GetProductKeyPath(), name); }
    static Value ReadRaw(LPCWSTR path, const wchar_t* name)
    {
        Value v;
        BYTE buffer[512];
        DWORD size = sizeof(buffer), type = 0;
        if (::RegGetValueW(HKEY_CURRENT_USER, path, name, RRF_RT_ANY | RRF_NOEXPAND, &type, buffer, &size) ==
            ERROR_SUCCESS)
        {
            v.present = true;
            v.type = type;
            v.data.assign(buffer, buffer + size);
        }
        return v;
    }
    // Puts a value back as it was read (absent: deleted).
    static void Write(LPCWSTR path, const wchar_t* name, const Value& v)
    {
        HKEY key = NULL;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
            return;
        if (v.present)
            ::RegSetValueExW(key, name, 0, v.type, v.data.data(), (DWORD)v.data.size());
        else
            ::RegDeleteValueW(key, name);
        ::RegCloseKey(key);
    }
    static constexpr const wchar_t* const kNames[] = {L"StandaloneTopLeft", L"IM_TopLeft", L"IsFirstLaunchVistelle"};
    static constexpr const wchar_t* kCameraKey = L"SOFTWARE\\Norvane\\Common\\ZVWebCamSource\\StandAloneApp";
    std::vector<Value> m_saved;
    bool m_bHadCameraKey = false;
    Value m_soundValue;
    bool m_bHadBeepBackup = false;
    Value m_folderValue;
    std::wstring m_folder;
};

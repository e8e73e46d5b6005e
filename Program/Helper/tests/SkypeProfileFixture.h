// The messenger's profile folders in the prefix's application data, for
// tests: each profile a test writes is removed again with everything in it,
// also when the test fails; the Skype folder goes too when the test made it.
// Profile names begin with "vx_", so a folder left by a crashed run is
// replaced, never one of a real messenger.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "Program/tests/ScratchFolder.h"

class CSkypeProfiles
{
public:
    CSkypeProfiles() : m_bMadeRoot(false), m_bMadeRootConfig(false)
    {
        WCHAR appData[MAX_PATH] = {0};
        SHGetSpecialFolderPathW(NULL, appData, CSIDL_APPDATA, TRUE);
        m_appData = appData;
        m_root = m_appData + L"\\Skype\\";
        m_bMadeRoot = CreateDirectoryW(m_root.c_str(), NULL) != 0;
    }

    ~CSkypeProfiles()
    {
        for (HANDLE h : m_locks)
            CloseHandle(h);
        for (const std::wstring& profile : m_made)
            __DeleteTree(m_root + profile);
        if (m_bMadeRootConfig)
        {
            SetFileAttributesW(Config(L"").c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(Config(L"").c_str());
        }
        if (m_bMadeRoot)
            __DeleteTree(m_root.substr(0, m_root.size() - 1));
    }

    CSkypeProfiles(const CSkypeProfiles&) = delete;
    CSkypeProfiles& operator=(const CSkypeProfiles&) = delete;

    // <application data>, without a trailing backslash.
    const std::wstring& AppData() const { return m_appData; }
    // The configuration file of a profile; "" names the one in the Skype folder itself.
    std::wstring Config(const std::wstring& profile) const
    {
        return profile.empty() ? m_root + L"config.xml" : m_root + profile + L"\\config.xml";
    }

    // A fresh, empty profile folder ("" : the Skype folder, made already).
    bool MakeProfile(const std::wstring& profile)
    {
        if (profile.empty())
            return true;
        __DeleteTree(m_root + profile);
        if (!CreateDirectoryW((m_root + profile).c_str(), NULL))
            return false;
        m_made.push_back(profile);
        return true;
    }

    // Writes a profile's configuration file (the folder is made first).
    bool Write(const std::wstring& profile, const std::string& bytes)
    {
        if (!MakeProfile(profile))
            return false;
        if (profile.empty())
            m_bMadeRootConfig = GetFileAttributesW(Config(profile).c_str()) == INVALID_FILE_ATTRIBUTES;
        return WriteFileBytes(Config(profile), bytes);
    }

    // Makes a configuration file read-only and keeps it open for reading only
    // until the fixture ends. Wine maps the read-only attribute to the Unix
    // mode, which does not stop a process running as root, so the open handle
    // (sharing reads only) is what makes a write fail here, as the attribute
    // alone does on Windows.
    bool MakeReadOnly(const std::wstring& profile)
    {
        std::wstring path = Config(profile);
        if (!SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY))
            return false;
        HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        m_locks.push_back(h);
        return true;
    }

    bool Exists(const std::wstring& profile) const
    {
        return GetFileAttributesW(Config(profile).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    bool ProfileExists(const std::wstring& profile) const
    {
        return GetFileAttributesW((m_root + profile).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    // The file's bytes as they are on disk (empty when it cannot be read).
    std::string Read(const std::wstring& profile) const { return ReadFileBytes(Config(profile)); }

private:
    static void __DeleteTree(const std::wstring& folder)
    {
        if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
            return;
        std::wstring config = folder + L"\\config.xml";
        SetFileAttributesW(config.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFolderWithContents(folder);
    }

    std::wstring m_appData;
    std::wstring m_root;
    bool m_bMadeRoot;
    bool m_bMadeRootConfig;
    std::vector<std::wstring> m_made;
    std::vector<HANDLE> m_locks;
};

// The messenger's recent user, under HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE.
#define SKYPE_PLUGIN_KEY L"Software\\Skype\\PluginManager"

// A configuration as the messenger writes it: indented, with other settings
// and text outside ASCII beside the device.
const char kSkypeConfig[] =
    "<?xml version=\"1.0\"?>\r\n"
    "<config version=\"1.0\" serial=\"42\">\r\n"
    "  <General><Language>Gr\xc3\xbc\xc3\x9f" "e</Language></General>\r\n"
    "  <Lib>\r\n    <Video>\r\n      <Device>USB Video Device</Device>\r\n    </Video>\r\n  </Lib>\r\n"
    "</config>\r\n";
// Texts of kSkypeConfig that a rewrite must keep.
const char kSkypeConfigLanguage[] = "<Language>Gr\xc3\xbc\xc3\x9f" "e</Language>";
const char kSkypeConfigSerial[] = "serial=\"42\"";

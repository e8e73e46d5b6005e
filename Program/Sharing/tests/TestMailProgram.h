// The test mail program as the prefix's default mail program (Software\Clients\Mail), the
// environment that tells it where to record what it was handed, and that record read back.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "Program/tests/ScratchFolder.h"

const WCHAR kClientsMail[] = L"Software\\Clients\\Mail";
const WCHAR kProgramName[] = L"Valdrex Test Mail";

// Makes the test mail program the default mail program of the prefix and
// puts back what was there, also when the test fails.
class CDefaultMailProgramGuard
{
public:
    CDefaultMailProgramGuard() : m_bHadDefault(false), m_bActive(false)
    {
        HKEY key = NULL;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kClientsMail, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL) != ERROR_SUCCESS)
            return;
        WCHAR old[260];
        DWORD cb = sizeof(old), type = 0;
        // A default naming this program was left by a test process that crashed: not kept.
        if (RegQueryValueExW(key, NULL, NULL, &type, (BYTE*)old, &cb) == ERROR_SUCCESS && type == REG_SZ &&
            wcsncmp(old, kProgramName, cb / sizeof(WCHAR)) != 0)
        {
            m_bHadDefault = true;
            m_strOldDefault.assign(old, cb / sizeof(WCHAR));
        }
        std::wstring dll = TestExeFolder() + L"TestMailProvider.dll";
        HKEY program = NULL;
        bool ok = RegSetValueExW(key, NULL, 0, REG_SZ, (const BYTE*)kProgramName, sizeof(kProgramName)) == ERROR_SUCCESS &&
                  RegCreateKeyExW(key, kProgramName, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &program, NULL) == ERROR_SUCCESS &&
                  RegSetValueExW(program, L"DLLPath", 0, REG_SZ, (const BYTE*)dll.c_str(),
                                 (DWORD)((dll.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
        if (program)
            RegCloseKey(program);
        RegCloseKey(key);
        m_bActive = ok;
    }
    ~CDefaultMailProgramGuard()
    {
        HKEY key = NULL;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kClientsMail, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
            return;
        if (m_bHadDefault)
            RegSetValueExW(key, NULL, 0, REG_SZ, (const BYTE*)m_strOldDefault.data(),
                           (DWORD)(m_strOldDefault.size() * sizeof(WCHAR)));
        else
            RegDeleteValueW(key, NULL);
        RegDeleteKeyW(key, kProgramName);
        RegCloseKey(key);
    }
    bool IsActive() const { return m_bActive; }

private:
    bool m_bHadDefault;
    bool m_bActive;
    std::wstring m_strOldDefault;
};

// Sets an environment variable for the test and restores it.
class CEnvironmentGuard
{
public:
    CEnvironmentGuard(LPCWSTR name, const std::wstring& value) : m_strName(name), m_bHad(false)
    {
        WCHAR old[1024];
        DWORD n = GetEnvironmentVariableW(name, old, 1024);
        if (n && n < 1024)
        {
            m_bHad = true;
            m_strOld.assign(old, n);
        }
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~CEnvironmentGuard() { SetEnvironmentVariableW(m_strName.c_str(), m_bHad ? m_strOld.c_str() : NULL); }

private:
    std::wstring m_strName;
    std::wstring m_strOld;
    bool m_bHad;
};

typedef std::vector<std::pair<std::string, std::string>> Record;

inline Record ReadRecord(const std::wstring& path)
{
    Record record;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return record;
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof(buffer), &got, NULL) && got)
        text.append(buffer, got);
    CloseHandle(h);
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end - pos);
        size_t eq = line.find('=');
        record.push_back(std::make_pair(line.substr(0, eq), eq == std::string::npos ? "" : line.substr(eq + 1)));
        pos = end == std::string::npos ? text.size() : end + 1;
    }
    return record;
}

inline std::string Value(const Record& r, const char* key, int nth = 0)
{
    for (const auto& kv : r)
        if (kv.first == key && nth-- == 0)
            return kv.second;
    return "<absent>";
}

// The test mail program as the default, the sender's temporary copies in tempFolder and the
// program's record at recordPath while the object lives.
class CTestMailProgram
{
public:
    CTestMailProgram(const std::wstring& tempFolder, const std::wstring& recordPath)
        : m_temp(L"TMP", tempFolder), m_temp2(L"TEMP", tempFolder), m_record(L"VALDREX_TEST_MAIL_RECORD", recordPath),
          m_strRecord(recordPath)
    {
    }
    bool IsActive() const { return m_program.IsActive(); }
    // What the program was last handed.
    Record Sent() const { return ReadRecord(m_strRecord); }

private:
    CEnvironmentGuard m_temp, m_temp2, m_record;
    CDefaultMailProgramGuard m_program;
    std::wstring m_strRecord;
};

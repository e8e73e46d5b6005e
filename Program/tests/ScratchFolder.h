// A fresh folder in the temporary folder for one test, deleted with everything
// in it afterwards; unique per process and test, so parallel runs never meet.
#pragma once

#include <windows.h>
#include <shellapi.h>
#include <stdio.h>

#include <string>

class CScratchFolder
{
public:
    CScratchFolder()
    {
        static LONG s_counter = 0;
        WCHAR temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        WCHAR name[MAX_PATH];
        swprintf(name, MAX_PATH, L"%lsValdrexScratch_%lu_%lu_%ld", temp, GetCurrentProcessId(), GetTickCount(),
                 InterlockedIncrement(&s_counter));
        m_path = name;
        CreateDirectoryW(m_path.c_str(), NULL);
        m_path += L"\\";
    }
    ~CScratchFolder()
    {
        std::wstring from = m_path.substr(0, m_path.size() - 1);
        from.push_back(0);
        from.push_back(0);
        SHFILEOPSTRUCTW op = {};
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
        SHFileOperationW(&op);
    }
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    // The folder, with a trailing backslash.
    const std::wstring& Path() const { return m_path; }
    std::wstring File(const std::wstring& name) const { return m_path + name; }

    // Writes text as UTF-8 bytes (no byte-order mark).
    bool Write(const std::wstring& name, const std::string& bytes) const
    {
        HANDLE h = CreateFileW(File(name).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        DWORD written = 0;
        BOOL ok = WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, NULL);
        CloseHandle(h);
        return ok && written == bytes.size();
    }
    // Writes text as UTF-16 with a byte-order mark (the form the profile API reads as Unicode).
    bool WriteUtf16(const std::wstring& name, const std::wstring& text) const
    {
        std::string bytes("\xFF\xFE", 2);
        bytes.append((const char*)text.data(), text.size() * sizeof(wchar_t));
        return Write(name, bytes);
    }
    bool Exists(const std::wstring& name) const
    {
        return GetFileAttributesW(File(name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    bool MakeFolder(const std::wstring& name) const { return CreateDirectoryW(File(name).c_str(), NULL) != 0; }

private:
    std::wstring m_path;
};

// The folder of the running test exe, with a trailing backslash.
inline std::wstring TestExeFolder()
{
    WCHAR path[MAX_PATH];
    DWORD n = GetModuleFileNameW(NULL, path, MAX_PATH);
    std::wstring folder(path, n);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// The deliverables' folder beside the test folder (build\bin\).
inline std::wstring DeliverablesFolder()
{
    std::wstring folder = TestExeFolder();
    std::wstring parent = folder.substr(0, folder.size() - 1);
    parent = parent.substr(0, parent.find_last_of(L'\\') + 1);
    return parent + L"bin\\";
}

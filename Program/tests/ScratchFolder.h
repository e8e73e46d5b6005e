// A fresh folder in the temporary folder for one test, deleted with everything
// in it afterwards; unique per process and test, so parallel runs never meet.
#pragma once

#include <windows.h>
#include <shellapi.h>
#include <stdio.h>

#include <string>

// Deletes a folder (no trailing backslash) with everything in it.
inline void DeleteFolderWithContents(const std::wstring& folder)
{
    std::wstring from = folder;
    from.push_back(0);
    from.push_back(0);
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    SHFileOperationW(&op);
}

// Writes a file's bytes, replacing the file.
inline bool WriteFileBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, NULL);
    CloseHandle(h);
    return ok && written == bytes.size();
}

// A file's bytes as they are on disk (empty when it cannot be read).
inline std::string ReadFileBytes(const std::wstring& path)
{
    std::string bytes;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return bytes;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof(buf), &got, NULL) && got)
        bytes.append(buf, got);
    CloseHandle(h);
    return bytes;
}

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
    ~CScratchFolder() { DeleteFolderWithContents(m_path.substr(0, m_path.size() - 1)); }
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    // The folder, with a trailing backslash.
    const std::wstring& Path() const { return m_path; }
    std::wstring File(const std::wstring& name) const { return m_path + name; }

    // Writes text as UTF-8 bytes (no byte-order mark).
    bool Write(const std::wstring& name, const std::string& bytes) const { return WriteFileBytes(File(name), bytes); }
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

// A deliverable DLL of the build, loaded from its folder as an outside caller
// loads it, and freed again.
class CDeliverableModule
{
public:
    explicit CDeliverableModule(LPCWSTR fileName) : m_h(LoadLibraryW((DeliverablesFolder() + fileName).c_str())) {}
    ~CDeliverableModule()
    {
        if (m_h)
            FreeLibrary(m_h);
    }
    CDeliverableModule(const CDeliverableModule&) = delete;
    CDeliverableModule& operator=(const CDeliverableModule&) = delete;

    HMODULE Get() const { return m_h; }
    FARPROC Export(LPCSTR name) const { return m_h ? GetProcAddress(m_h, name) : NULL; }

private:
    HMODULE m_h;
};

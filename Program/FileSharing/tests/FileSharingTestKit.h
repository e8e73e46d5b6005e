// What the file-sharing tests share: a scratch folder, test decks, the test office
// program's module and a progress sink that records what it is told.
#pragma once

#include <windows.h>
#include <shlwapi.h>

#include <functional>
#include <string>
#include <vector>

#include "Program/Common/PathAux.h"
#include "Program/FileSharing/ExportProgressSink.h"
#include "TestSupport/Doubles/SlideDeckServer/SlideDeckIds.h"
#include "TestSupport/Lib/Picture.h"

namespace filesharingtest {

// A fresh folder under the temporary folder, deleted with everything in it.
class CScratchFolder
{
public:
    explicit CScratchFolder(const wchar_t* name = L"FileSharingTest")
    {
        wchar_t temp[MAX_PATH] = L"";
        GetTempPathW(MAX_PATH, temp);
        wchar_t leaf[96];
        swprintf(leaf, 96, L"%ls_%lu_%lu", name, GetCurrentProcessId(), GetTickCount());
        m_strPath = std::wstring(temp) + leaf;
        CreateDirectoryW(m_strPath.c_str(), NULL);
    }
    ~CScratchFolder() { DeleteFolderTree(m_strPath.c_str()); }

    const std::wstring& Path() const { return m_strPath; }
    std::wstring Join(const std::wstring& leaf) const { return m_strPath + L"\\" + leaf; }

private:
    std::wstring m_strPath;
};

// Writes a test deck of the given slide colours (0xRRGGBB) and extra lines.
inline bool WriteDeck(const std::wstring& path, const std::vector<unsigned>& colours, const char* extra = "")
{
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file)
        return false;
    fprintf(file, "%s\n", SLIDE_DECK_HEADER);
    for (unsigned c : colours)
        fprintf(file, "slide %06X\n", c);
    fputs(extra, file);
    return fclose(file) == 0;
}

inline bool WriteText(const std::wstring& path, const char* text)
{
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file)
        return false;
    fputs(text, file);
    return fclose(file) == 0;
}

inline bool FileExists(const std::wstring& path)
{
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

inline bool FolderExists(const std::wstring& path)
{
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Colours of n slides that JPEG keeps apart.
inline std::vector<unsigned> SlideColours(int n)
{
    static const unsigned kColours[] = {0xC02020, 0x20C020, 0x2020C0, 0xC0C020, 0x20C0C0, 0xC020C0};
    std::vector<unsigned> v;
    for (int i = 0; i < n; ++i)
        v.push_back(kColours[i % 6]);
    return v;
}

// The picture's centre is the slide's colour (JPEG within a small distance).
inline bool CentreIs(const TestSupport::Picture& p, unsigned rgb)
{
    const TestSupport::Rgb& c = p.At(p.width / 2, p.height / 2);
    int dr = c.r - (int)((rgb >> 16) & 0xFF), dg = c.g - (int)((rgb >> 8) & 0xFF), db = c.b - (int)(rgb & 0xFF);
    return abs(dr) <= 12 && abs(dg) <= 12 && abs(db) <= 12;
}

// The test office program's module, held loaded for its counters.
class CSlideDeckModule
{
public:
    CSlideDeckModule(const std::wstring& path) : m_hModule(LoadLibraryW(path.c_str()))
    {
        m_pfnObjects = m_hModule ? (PFN_SLIDE_DECK_OBJECTS)GetProcAddress(m_hModule, "SlideDeckObjects") : NULL;
        m_pfnStats = m_hModule ? (PFN_SLIDE_DECK_STATS)GetProcAddress(m_hModule, "SlideDeckGetStats") : NULL;
        Stats(true);
    }
    ~CSlideDeckModule()
    {
        if (m_hModule)
            FreeLibrary(m_hModule);
    }
    bool Ok() const { return m_pfnObjects && m_pfnStats; }
    LONG Objects() const { return m_pfnObjects ? m_pfnObjects() : -1; }
    SlideDeckStats Stats(bool reset = false) const
    {
        SlideDeckStats s = {};
        if (m_pfnStats)
            m_pfnStats(&s, reset);
        return s;
    }

private:
    HMODULE m_hModule;
    PFN_SLIDE_DECK_OBJECTS m_pfnObjects;
    PFN_SLIDE_DECK_STATS m_pfnStats;
};

class CRecordingSink : public IExportProgressSink
{
public:
    void OnProgress(int done) override
    {
        m_calls.push_back(done);
        if (m_onCall)
            m_onCall((int)m_calls.size(), done);
    }
    std::vector<int> m_calls;
    std::function<void(int call, int done)> m_onCall;
};

}  // namespace filesharingtest

/*
 * Packs a list of files into a single cabinet. WriteCabinet describes the target in a CCAB,
 * creates an FCI context with the callbacks above it, adds the files one by one, then flushes and
 * destroys the context. FCI does its memory and file work through those callbacks, which map to
 * the process heap and the C runtime. The size limits are set to the maximum so that no second
 * cabinet is called for, and NextCabinet refuses one.
 */
#include "Program/Library/tests/package/CabinetWriter.h"

#include <windows.h>
#include <fci.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <sys/stat.h>

namespace {

FNFCIFILEPLACED(FilePlaced)
{
    return 0;
}
FNFCIALLOC(Alloc)
{
    return HeapAlloc(GetProcessHeap(), 0, cb);
}
FNFCIFREE(Free)
{
    HeapFree(GetProcessHeap(), 0, memory);
}
FNFCIOPEN(Open)
{
    // Binary mode is forced, since text mode would translate line ends and corrupt the data.
    int fd = _open(pszFile, oflag | _O_BINARY, pmode);
    if (fd == -1)
        *err = errno;
    return fd;
}
FNFCIREAD(Read)
{
    UINT n = (UINT)_read((int)hf, memory, cb);
    if (n != cb)
        *err = errno;
    return n;
}
FNFCIWRITE(Write)
{
    UINT n = (UINT)_write((int)hf, memory, cb);
    if (n != cb)
        *err = errno;
    return n;
}
FNFCICLOSE(Close)
{
    return _close((int)hf);
}
FNFCISEEK(Seek)
{
    return _lseek((int)hf, dist, seektype);
}
FNFCIDELETE(Delete)
{
    return DeleteFileA(pszFile) ? 0 : -1;
}
FNFCIGETTEMPFILE(TempFile)
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    char name[MAX_PATH];
    if (!GetTempFileNameA(folder, "cab", 0, name))
        return FALSE;
    // GetTempFileName creates the file as well; just the name is wanted, and FCI opens the file
    // itself.
    DeleteFileA(name);
    if ((int)strlen(name) >= cbTempName)
        return FALSE;
    strcpy(pszTempName, name);
    return TRUE;
}
FNFCIGETNEXTCABINET(NextCabinet)
{
    return FALSE;
}
FNFCISTATUS(Status)
{
    return 0;
}
FNFCIGETOPENINFO(OpenInfo)
{
    *pdate = 0x5A21; // 2025-01-01
    *ptime = 0;
    *pattribs = 0x80; // _A_NAME: the name is UTF-8 or plain ANSI
    int fd = _open(pszName, _O_RDONLY | _O_BINARY);
    if (fd == -1)
        *err = errno;
    return fd;
}

} // namespace

bool WriteCabinet(const std::string& cabPath, const std::vector<std::pair<std::string, std::string>>& files)
{
    CCAB cab = {};
    cab.cb = 0x7FFFFFFF;
    cab.cbFolderThresh = 0x7FFFFFFF;
    size_t slash = cabPath.find_last_of('\\');
    strncpy(cab.szCabPath, cabPath.substr(0, slash + 1).c_str(), sizeof(cab.szCabPath) - 1);
    strncpy(cab.szCab, cabPath.substr(slash + 1).c_str(), sizeof(cab.szCab) - 1);
    ERF erf = {};
    HFCI fci = FCICreate(&erf, FilePlaced, Alloc, Free, Open, Read, Write, Close, Seek, Delete, TempFile, &cab, NULL);
    if (!fci)
        return false;
    bool ok = true;
    // After a failure the remaining files are skipped, but the context is still destroyed.
    for (const auto& f : files)
        ok = ok && FCIAddFile(fci, (char*)f.second.c_str(), (char*)f.first.c_str(), FALSE, NextCabinet, Status,
                              OpenInfo, tcompTYPE_MSZIP);
    ok = ok && FCIFlushCabinet(fci, FALSE, NextCabinet, Status);
    FCIDestroy(fci);
    return ok;
}

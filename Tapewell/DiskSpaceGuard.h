// Watches the free space of the volume a recording goes to, so that a recording stops before
// the disk is full and the writers still have room to finish the file.
#pragma once

#include <windows.h>

class CDiskSpaceGuard
{
public:
    // Free space a recording needs to start.
    static const ULONGLONG MIN_FREE_TO_START = 1024 * 1024;
    // Room kept for the writers to finish the file, besides 32 bytes per sample written.
    static const ULONGLONG FINISH_RESERVE = 1024 * 1024;
    // How often the free space is read while recording: after this much data or this time.
    static const ULONGLONG CHECK_BYTES = 256 * 1024;
    static const DWORD CHECK_PERIOD_MS = 500;

    CDiskSpaceGuard();

    // Takes the folder of the output path. S_OK when the volume has room to start,
    // HRESULT_FROM_WIN32(ERROR_DISK_FULL) when not; S_FALSE when the free space cannot be read
    // (the guard then stays quiet).
    HRESULT Start(LPCWSTR pszOutputPath);

    // TRUE when the free space (read after CHECK_BYTES of data or CHECK_PERIOD_MS) is below
    // what finishing the file needs. cbSample: the sample about to be written; cSamples:
    // samples written so far; cbLargest: the largest of them.
    BOOL IsFull(long cbSample, LONG cSamples, long cbLargest);

    // The free space of the folder of a path; FALSE when it cannot be read.
    static BOOL FreeBytes(LPCWSTR pszFolder, ULONGLONG* pFree);

private:
    WCHAR m_szFolder[MAX_PATH];
    BOOL m_bActive;
    DWORD m_dwLastCheck;
    volatile LONG m_cbSinceCheck;
    volatile LONG m_bFull;
};

/*
 * Decides whether a recording may start or go on, from the free space of its output folder. Start
 * stores the folder, takes a first reading and arms the guard; IsFull is then asked per sample and
 * reads the disk again only after enough data or time. Once found full, the guard keeps that
 * answer until the next Start.
 */
#include "Tapewell/DiskSpaceGuard.h"

CDiskSpaceGuard::CDiskSpaceGuard() : m_bActive(FALSE), m_dwLastCheck(0), m_cbSinceCheck(0), m_bFull(FALSE)
{
    m_szFolder[0] = 0;
}

BOOL CDiskSpaceGuard::FreeBytes(LPCWSTR pszFolder, ULONGLONG* pFree)
{
    ULARGE_INTEGER avail = {}, total = {}, free = {};
    if (!GetDiskFreeSpaceExW(pszFolder, &avail, &total, &free))
        return FALSE;
    *pFree = avail.QuadPart;
    return TRUE;
}

HRESULT CDiskSpaceGuard::Start(LPCWSTR pszOutputPath)
{
    m_bActive = FALSE;
    InterlockedExchange(&m_bFull, FALSE);
    m_szFolder[0] = 0;
    if (pszOutputPath == NULL)
        return S_FALSE;
    lstrcpynW(m_szFolder, pszOutputPath, MAX_PATH);
    // The folder: everything up to the last separator (with it).
    WCHAR* pszLast = NULL;
    for (WCHAR* p = m_szFolder; *p; p++) {
        if (*p == L'\\' || *p == L'/')
            pszLast = p;
    }
    if (pszLast == NULL)
        return S_FALSE;
    // Writing behind the separator stays in range, as at least the terminator follows it:
    // "C:\Rec\a.wmv" becomes "C:\Rec\".
    pszLast[1] = 0;
    ULONGLONG free = 0;
    if (!FreeBytes(m_szFolder, &free))
        return S_FALSE;
    m_bActive = TRUE;
    m_dwLastCheck = GetTickCount();
    InterlockedExchange(&m_cbSinceCheck, 0);
    if (free < MIN_FREE_TO_START) {
        InterlockedExchange(&m_bFull, TRUE);
        return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    }
    return S_OK;
}

BOOL CDiskSpaceGuard::IsFull(long cbSample, LONG cSamples, long cbLargest)
{
    if (m_bFull)
        return TRUE;
    if (!m_bActive)
        return FALSE;
    // InterlockedExchangeAdd returns the value before the addition, so the sample is added once
    // more: 200 KB counted plus 60 KB makes 260 KB, which is enough for a new reading.
    const LONG cbSince = InterlockedExchangeAdd(&m_cbSinceCheck, cbSample > 0 ? cbSample : 0) + cbSample;
    const DWORD now = GetTickCount();
    // The unsigned tick difference stays right when GetTickCount wraps around.
    if ((ULONGLONG)(cbSince > 0 ? cbSince : 0) < CHECK_BYTES && now - m_dwLastCheck < CHECK_PERIOD_MS)
        return FALSE;
    m_dwLastCheck = now;
    InterlockedExchange(&m_cbSinceCheck, 0);
    ULONGLONG free = 0;
    if (!FreeBytes(m_szFolder, &free))
        return FALSE;
    // Room for this sample, one more of the largest, the index and the writers' ends.
    const ULONGLONG need = FINISH_RESERVE + 32ULL * (ULONGLONG)(cSamples > 0 ? cSamples : 0)
        + 2ULL * (ULONGLONG)(cbLargest > 0 ? cbLargest : 0) + (ULONGLONG)(cbSample > 0 ? cbSample : 0);
    if (free < need) {
        InterlockedExchange(&m_bFull, TRUE);
        return TRUE;
    }
    return FALSE;
}

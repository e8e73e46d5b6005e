/*
 * Holds a name by keeping a named file mapping open: the kernel object is the reservation, and its
 * contents are never used. Closing the handle, at the latest in the destructor, frees the name.
 */
#include "Veilcast/InstanceName.h"

#include <strsafe.h>

CInstanceName::CInstanceName(LPCWSTR baseName) : m_hMapping(NULL)
{
    StringCchCopyW(m_szName, MAX_PATH, baseName != NULL ? baseName : L"");
    TryReserve(m_szName);
}

CInstanceName::~CInstanceName()
{
    Release();
}

BOOL CInstanceName::TryReserve(LPCWSTR name)
{
    // An earlier reservation is dropped first, so a failure leaves none.
    Release();
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READONLY, 0, 32, name);
    if (mapping == NULL)
        return FALSE;
    // Creation also succeeds for an existing mapping, and keeping that handle would hold the name
    // after its owner released it.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mapping);
        return FALSE;
    }
    m_hMapping = mapping;
    return TRUE;
}

BOOL CInstanceName::Acquire(LPCWSTR name)
{
    if (name != NULL) {
        StringCchCopyW(m_szName, MAX_PATH, name);
        return TryReserve(m_szName);
    }
    WCHAR base[MAX_PATH];
    // From Cam the candidates are Cam_0, Cam_1 and so on.
    StringCchCopyW(base, MAX_PATH, m_szName);
    WCHAR candidate[MAX_PATH];
    for (int n = 0; n < 0x7FFFFFFF; ++n) {
        StringCchPrintfW(candidate, MAX_PATH, L"%s_%d", base, n);
        if (TryReserve(candidate)) {
            StringCchCopyW(m_szName, MAX_PATH, candidate);
            return TRUE;
        }
    }
    return FALSE;
}

void CInstanceName::Release()
{
    if (m_hMapping != NULL) {
        CloseHandle(m_hMapping);
        m_hMapping = NULL;
    }
}

// A name that is unique among the filter instances of one desktop, reserved by a small named
// file mapping held for the instance's life.
#pragma once
#include <windows.h>

class CInstanceName
{
public:
    explicit CInstanceName(LPCWSTR baseName);
    ~CInstanceName();

    CInstanceName(const CInstanceName&) = delete;
    CInstanceName& operator=(const CInstanceName&) = delete;

    // Reserves name; FALSE when another instance holds it.
    BOOL TryReserve(LPCWSTR name);
    // With a name: takes and reserves it. With NULL: the first free "<name>_<n>", n from 0.
    BOOL Acquire(LPCWSTR name);
    // Frees the name for other instances.
    void Release();

    BOOL IsReserved() const { return m_hMapping != NULL; }
    LPCWSTR Name() const { return m_szName; }

private:
    HANDLE m_hMapping;
    WCHAR m_szName[MAX_PATH];
};

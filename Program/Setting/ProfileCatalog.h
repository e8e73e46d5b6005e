// The recording profiles of the program's profile folder (every .prx whose name lacks
// "-PAL"), loaded on a thread of their own at construction and released on another at
// destruction. Entries are handed out once loading has finished.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxString.h"
#include "Program/Setting/ProfileDetails.h"
#include "Program/Sharing/ThreadBase.h"

struct PROFILE_ENTRY
{
    DWORD dwReserved;
    WCHAR szKind[128];      // "WM"
    WCHAR szName[129];      // at most 128 characters
    PROFILE_DETAILS* pDetails;   // owned
};

class CProfileCatalog
{
public:
    CProfileCatalog();
    // The same over another profile folder.
    explicit CProfileCatalog(LPCWSTR folder);
    ~CProfileCatalog();

    BOOL IsLoaded() const { return m_bLoaded; }
    UINT GetCount() const { return m_bLoaded ? m_nCount : 0; }
    HRESULT GetEntry(UINT index, PROFILE_ENTRY** out);

    HRESULT Load();
    HRESULT Release();

    CProfileCatalog(const CProfileCatalog&) = delete;
    CProfileCatalog& operator=(const CProfileCatalog&) = delete;

private:
    class CWorker : public CThreadBase
    {
    public:
        CWorker(CProfileCatalog* owner, HRESULT (CProfileCatalog::*body)()) : m_pOwner(owner), m_pfnBody(body) {}
        DWORD Run() override { return static_cast<DWORD>((m_pOwner->*m_pfnBody)()); }

    private:
        CProfileCatalog* m_pOwner;
        HRESULT (CProfileCatalog::*m_pfnBody)();
    };

    void __Start();

    volatile LONG m_bLoaded;
    UINT m_nCount;
    PROFILE_ENTRY* m_pEntries;
    CString m_strFolder;   // empty: the program's profile folder
    CWorker m_loader;
    CWorker m_releaser;
};

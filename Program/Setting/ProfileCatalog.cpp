/*
 * Each constructor hands Load to m_loader, which copies the records of a temporary CProfileLoader
 * into m_pEntries and raises m_bLoaded last. Readers on other threads test that flag before they
 * touch the count or the array. The destructor runs Release through m_releaser, and Release waits
 * for the load before it frees anything.
 */
#include "Program/Setting/ProfileCatalog.h"

#include <new>
#include <string.h>
#include <wchar.h>

#include "Program/Setting/ProfileLoader.h"
#include "Tapewell/Profile/WMRuntime.h"

CProfileCatalog::CProfileCatalog()
    : m_bLoaded(FALSE), m_nCount(0), m_pEntries(NULL),
      m_loader(this, &CProfileCatalog::Load), m_releaser(this, &CProfileCatalog::Release)
{
    __Start();
}

CProfileCatalog::CProfileCatalog(LPCWSTR folder)
    : m_bLoaded(FALSE), m_nCount(0), m_pEntries(NULL), m_strFolder(folder),
      m_loader(this, &CProfileCatalog::Load), m_releaser(this, &CProfileCatalog::Release)
{
    __Start();
}

void CProfileCatalog::__Start()
{
    // Without a thread the load runs here, inside the constructor, which then blocks until it
    // ends.
    if (!m_loader.Start())
        Load();
}

CProfileCatalog::~CProfileCatalog()
{
    // The release thread waits for the load thread; both are gone when this returns.
    if (m_releaser.Start())
        m_releaser.Wait();
    else
        Release();
}

HRESULT CProfileCatalog::GetEntry(UINT index, PROFILE_ENTRY** out)
{
    if (!out)
        return E_POINTER;
    // On failure *out is left untouched; on success it points into the array and is valid until
    // Release.
    if (!m_bLoaded || index >= m_nCount)
        return E_FAIL;
    *out = &m_pEntries[index];
    return S_OK;
}

HRESULT CProfileCatalog::Load()
{
    if (m_bLoaded)
        return S_OK;
    CProfileLoader loader(TRUE, m_strFolder.IsEmpty() ? NULL : static_cast<LPCWSTR>(m_strFolder));
    UINT count = static_cast<UINT>(loader.GetLoadedCount());
    m_pEntries = count ? new (std::nothrow) PROFILE_ENTRY[count] : NULL;
    if (count && !m_pEntries) {
        m_nCount = 0;
        return E_FAIL;
    }
    for (UINT i = 0; i < count; ++i) {
        PROFILE_ENTRY& entry = m_pEntries[i];
        // The zeros also end szName: at most 128 characters go into 129 places, so the last stays
        // 0.
        memset(&entry, 0, sizeof(entry));
        // A failed copy leaves pDetails NULL; the entry still counts, with an empty name.
        loader.GetProfileDetails(static_cast<int>(i), &entry.pDetails);
        wcscpy(entry.szKind, L"WM");
        if (entry.pDetails && entry.pDetails->pwszName)
            wcsncpy(entry.szName, entry.pDetails->pwszName, 128);
    }
    m_nCount = count;
    // Set last, so that a reader who sees TRUE finds the array and count in place.
    InterlockedExchange(&m_bLoaded, TRUE);
    return S_OK;
}

HRESULT CProfileCatalog::Release()
{
    m_loader.Wait();
    // A profile manager exists while the profiles are released.
    CComPtr<IWMProfileManager> manager;
    CreateWMProfileManager(&manager);
    for (UINT i = 0; m_pEntries && i < m_nCount; ++i) {
        FreeProfileDetails(m_pEntries[i].pDetails);
        delete m_pEntries[i].pDetails;
        m_pEntries[i].pDetails = NULL;
    }
    delete[] m_pEntries;
    m_pEntries = NULL;
    m_nCount = 0;
    InterlockedExchange(&m_bLoaded, FALSE);
    return S_OK;
}

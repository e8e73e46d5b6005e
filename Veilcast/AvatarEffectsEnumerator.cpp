/*
 * Lists the avatar models of one folder through a COM enumerator. SetPath only stores a checked
 * folder; Reset then loads the host library, asks a temporary host for the models and keeps the
 * records, and Next and Skip move through them. A new path therefore has no effect on the list
 * until the next Reset. These four calls take the same lock, so position and records change
 * together.
 */
#include "Veilcast/AvatarEffectsEnumerator.h"

#include <string.h>
#include <wchar.h>
#include <new>

CUnknown* CALLBACK CAvatarEffectsEnumerator::CreateInstance(LPUNKNOWN owner, HRESULT* phr)
{
    CAvatarEffectsEnumerator* enumerator = new (std::nothrow) CAvatarEffectsEnumerator(owner, phr);
    if (enumerator == NULL && phr != NULL)
        *phr = E_OUTOFMEMORY;
    return enumerator;
}

CAvatarEffectsEnumerator::CAvatarEffectsEnumerator(LPUNKNOWN owner, HRESULT* phr)
    : CUnknown(L"Avatar Effects Enumerator", owner, phr), m_pRecords(NULL), m_nCount(0), m_nPosition(0)
{
    m_szFolder[0] = L'\0';
}

CAvatarEffectsEnumerator::~CAvatarEffectsEnumerator()
{
    __FreeRecords();
}

STDMETHODIMP CAvatarEffectsEnumerator::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IAvatarEffectsEnumerator)
        return GetInterface(static_cast<IAvatarEffectsEnumerator*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

void CAvatarEffectsEnumerator::__FreeRecords()
{
    delete[] m_pRecords;
    m_pRecords = NULL;
    m_nCount = 0;
    m_nPosition = 0;
}

// The old folder is cleared first, so a refused path leaves none set and the next Reset gives an
// empty list.
STDMETHODIMP CAvatarEffectsEnumerator::SetPath(LPCWSTR folder)
{
    CAutoLock lock(&m_csList);
    m_szFolder[0] = L'\0';
    if (folder == NULL || folder[0] == L'\0')
        return E_INVALIDARG;
    // A folder that does not fit the stored text is refused rather than cut.
    if (wcslen(folder) >= MAX_PATH)
        return E_INVALIDARG;
    DWORD attributes = GetFileAttributesW(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return E_INVALIDARG;
    wcscpy(m_szFolder, folder);
    return S_OK;
}

STDMETHODIMP CAvatarEffectsEnumerator::Next(ULONG count, AvatarModelInfo* records, ULONG* fetched)
{
    CAutoLock lock(&m_csList);
    // Without fetched a caller could not learn of a short copy, so only a count of 1 is taken. The
    // end of the list is tested before records, so S_FALSE comes back there even for a NULL
    // pointer.
    if (fetched == NULL) {
        if (count != 1)
            return E_INVALIDARG;
        if (m_nPosition >= m_nCount)
            return S_FALSE;
        if (records == NULL)
            return E_POINTER;
        memcpy(records, &m_pRecords[m_nPosition], sizeof(AvatarModelInfo));
        ++m_nPosition;
        return S_OK;
    }
    // With 5 records, position 3 and count 4, left is 2: two records are copied, fetched is 2 and
    // the result is S_FALSE.
    ULONG left = m_nPosition < m_nCount ? m_nCount - m_nPosition : 0;
    ULONG n = count < left ? count : left;
    if (n > 0 && records == NULL)
        return E_POINTER;
    if (n > 0)
        memcpy(records, &m_pRecords[m_nPosition], static_cast<size_t>(n) * sizeof(AvatarModelInfo));
    m_nPosition += n;
    *fetched = n;
    return n != count ? S_FALSE : S_OK;
}

STDMETHODIMP CAvatarEffectsEnumerator::Skip(ULONG count)
{
    CAutoLock lock(&m_csList);
    // Compared before adding, so that a huge count cannot wrap the position.
    ULONG left = m_nPosition < m_nCount ? m_nCount - m_nPosition : 0;
    if (count > left) {
        m_nPosition = m_nCount;
        return S_FALSE;
    }
    m_nPosition += count;
    return S_OK;
}

// A missing folder, library or host still gives S_OK with an empty list, so callers notice it only
// when Next finds no record.
STDMETHODIMP CAvatarEffectsEnumerator::Reset()
{
    CAutoLock lock(&m_csList);
    __FreeRecords();
    if (m_szFolder[0] == L'\0' || GetFileAttributesW(m_szFolder) == INVALID_FILE_ATTRIBUTES)
        return S_OK;
    if (!m_library.IsLibraryPresent())
        return S_OK;
    if (!m_library.IsLoaded() && !m_library.Load(m_library.LibraryPath()))
        return S_OK;
    INightpawHost* host = m_library.CreateHost();
    if (host == NULL)
        return S_OK;
    int count = 0;
    HRESULT hr = host->EnumAvatarModels(m_szFolder, NULL, &count);
    // The list is bounded so that a host's wild count cannot ask for gigabytes.
    const int kMaxModels = 4096;
    if (SUCCEEDED(hr) && count > 0) {
        if (count > kMaxModels)
            count = kMaxModels;
        AvatarModelInfo* records = new (std::nothrow) AvatarModelInfo[count];
        if (records != NULL) {
            memset(records, 0, sizeof(AvatarModelInfo) * count);
            int filled = 0;
            for (int i = 0; i < count; ++i) {
                // The host gets a copy because the argument is a pointer, and a change made
                // through it must not disturb the loop.
                int index = i;
                if (FAILED(host->EnumAvatarModels(m_szFolder, &records[i], &index)))
                    break;
                // Every text ends inside its array whatever the host wrote.
                WCHAR* texts = reinterpret_cast<WCHAR*>(&records[i]);
                // The record is treated as six texts of 260 characters in a row, so the last
                // characters are at 259, 519 and so on to 1559. A changed AvatarModelInfo needs
                // this loop changed with it.
                for (int t = 0; t < 6; ++t)
                    texts[t * 260 + 259] = L'\0';
                // A failure part way keeps the records read before it; with 10 announced and the
                // fourth failing, 3 stay listed.
                filled = i + 1;
            }
            if (filled > 0) {
                m_pRecords = records;
                m_nCount = static_cast<ULONG>(filled);
            } else {
                delete[] records;
            }
        }
    }
    m_library.DestroyHost(host);
    return S_OK;
}

/*
 * Keeps the filter's array of stream pins and answers pin lookups from it under the filter lock.
 * Pins register and unregister themselves through AddPin and RemovePin, and each change raises the
 * pin version so that pin enumerators can notice it. A pin's position in the array also gives its
 * id: CSourceStream::QueryId returns the index plus one, and FindPin turns that back into a pin.
 */
#include "Platform/DShow/Source.h"

#include <new>
#include <vfwmsgs.h>

#include "Platform/DShow/SourceStream.h"

CSource::CSource(LPCTSTR pName, LPUNKNOWN lpunk, CLSID clsid, HRESULT* phr)
    : CBaseFilter(pName, lpunk, &m_cStateLock, clsid), m_iPins(0), m_paStreams(NULL)
{
    (void)phr;
}

CSource::CSource(LPCTSTR pName, LPUNKNOWN lpunk, CLSID clsid)
    : CBaseFilter(pName, lpunk, &m_cStateLock, clsid), m_iPins(0), m_paStreams(NULL)
{
}

CSource::CSource(LPCSTR pName, LPUNKNOWN lpunk, CLSID clsid, HRESULT* phr)
    : CBaseFilter(pName, lpunk, &m_cStateLock, clsid), m_iPins(0), m_paStreams(NULL)
{
    (void)phr;
}

CSource::CSource(LPCSTR pName, LPUNKNOWN lpunk, CLSID clsid)
    : CBaseFilter(pName, lpunk, &m_cStateLock, clsid), m_iPins(0), m_paStreams(NULL)
{
}

CSource::~CSource()
{
    // Each pin's destructor removes it from the list.
    while (m_iPins != 0)
        delete m_paStreams[m_iPins - 1];
    delete[] m_paStreams;
}

HRESULT CSource::AddPin(CSourceStream* pStream)
{
    CAutoLock lock(&m_cStateLock);
    // The new array is filled before the old one is freed, so running out of memory leaves the
    // list as it was.
    CSourceStream** paStreams = new (std::nothrow) CSourceStream*[m_iPins + 1];
    if (paStreams == NULL)
        return E_OUTOFMEMORY;
    for (int i = 0; i < m_iPins; i++)
        paStreams[i] = m_paStreams[i];
    paStreams[m_iPins] = pStream;
    delete[] m_paStreams;
    m_paStreams = paStreams;
    m_iPins++;
    IncrementPinVersion();
    return S_OK;
}

HRESULT CSource::RemovePin(CSourceStream* pStream)
{
    CAutoLock lock(&m_cStateLock);
    for (int i = 0; i < m_iPins; i++) {
        if (m_paStreams[i] != pStream)
            continue;
        // Closes the gap: removing B from A, B, C moves C to index 1. Pins after the removed one
        // therefore get a lower index and a different id.
        for (int j = i; j + 1 < m_iPins; j++)
            m_paStreams[j] = m_paStreams[j + 1];
        m_iPins--;
        if (m_iPins == 0) {
            delete[] m_paStreams;
            m_paStreams = NULL;
        }
        IncrementPinVersion();
        return S_OK;
    }
    return S_FALSE;
}

int CSource::GetPinCount()
{
    CAutoLock lock(&m_cStateLock);
    return m_iPins;
}

// The pointer is returned without an added reference; FindPin adds one for its caller.
CBasePin* CSource::GetPin(int n)
{
    CAutoLock lock(&m_cStateLock);
    if (n >= 0 && n < m_iPins)
        return m_paStreams[n];
    return NULL;
}

STDMETHODIMP CSource::FindPin(LPCWSTR Id, IPin** ppPin)
{
    if (ppPin == NULL || Id == NULL)
        return E_POINTER;
    // Ids given by QueryId are the 1-based pin number; anything else is a pin name.
    bool bNumber = Id[0] != 0;
    int n = 0;
    // "12" becomes n = 12 and looks up index 11. The limit is tested before multiplying, so n
    // stays below 1,000,010 and cannot overflow. "0", or a number beyond the last pin, falls
    // through to the lookup by name.
    for (const WCHAR* p = Id; *p; p++) {
        if (*p < L'0' || *p > L'9' || n > 100000) {
            bNumber = false;
            break;
        }
        n = n * 10 + (*p - L'0');
    }
    if (bNumber) {
        CBasePin* pPin = GetPin(n - 1);
        if (pPin != NULL) {
            *ppPin = pPin;
            pPin->AddRef();
            return S_OK;
        }
    }
    return CBaseFilter::FindPin(Id, ppPin);
}

int CSource::FindPinNumber(IPin* iPin)
{
    CAutoLock lock(&m_cStateLock);
    for (int i = 0; i < m_iPins; i++) {
        if (static_cast<IPin*>(m_paStreams[i]) == iPin)
            return i;
    }
    return -1;
}

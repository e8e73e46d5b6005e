/*
 * Supplies the reference count, the IUnknown identity and the count of live objects that the COM
 * classes here build on. An interface call goes through DECLARE_IUNKNOWN to the owner; without an
 * outer object the owner is the object itself, so the call ends in the NonDelegating methods,
 * where the last release deletes it. Interface lookups hand out pointers through GetInterface,
 * which takes the reference.
 */
#include "Platform/Com/Unknown.h"

volatile LONG CBaseObject::m_cObjects = 0;

CBaseObject::CBaseObject(LPCTSTR pName) : m_pName(pName)
{
    InterlockedIncrement(&m_cObjects);
}

CBaseObject::CBaseObject(LPCSTR pName) : m_pName(NULL)
{
    (void)pName;
    InterlockedIncrement(&m_cObjects);
}

CBaseObject::~CBaseObject()
{
    InterlockedDecrement(&m_cObjects);
}

// The owner is the outer unknown when aggregated; otherwise the object's own non-delegating
// unknown, which has IUnknown's vtable shape.
#define OWN_UNKNOWN reinterpret_cast<LPUNKNOWN>(static_cast<PNDUNKNOWN>(this))

CUnknown::CUnknown(LPCTSTR pName, LPUNKNOWN pUnk)
    : CBaseObject(pName), m_cRef(0), m_pUnknown(pUnk != NULL ? pUnk : OWN_UNKNOWN)
{
}

CUnknown::CUnknown(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseObject(pName), m_cRef(0), m_pUnknown(pUnk != NULL ? pUnk : OWN_UNKNOWN)
{
    (void)phr;
}

CUnknown::CUnknown(LPCSTR pName, LPUNKNOWN pUnk)
    : CBaseObject(pName), m_cRef(0), m_pUnknown(pUnk != NULL ? pUnk : OWN_UNKNOWN)
{
}

CUnknown::CUnknown(LPCSTR pName, LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseObject(pName), m_cRef(0), m_pUnknown(pUnk != NULL ? pUnk : OWN_UNKNOWN)
{
    (void)phr;
}

STDMETHODIMP CUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    // OWN_UNKNOWN and not m_pUnknown: an outer object must get the inner unknown here, and the
    // AddRef in GetInterface then counts on m_cRef.
    if (IsEqualIID(riid, IID_IUnknown))
        return GetInterface(OWN_UNKNOWN, ppv);
    *ppv = NULL;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingAddRef()
{
    LONG lRef = InterlockedIncrement(&m_cRef);
    return static_cast<ULONG>(lRef > 1 ? lRef : 1);
}

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingRelease()
{
    LONG lRef = InterlockedDecrement(&m_cRef);
    if (lRef == 0) {
        // Guards against a re-entrant final release while the destructor runs.
        m_cRef++;
        // With the count back at 1, an AddRef and Release pair during destruction goes 1, 2, 1 and
        // does not reach 0 again.
        delete this;
        return 0;
    }
    return static_cast<ULONG>(lRef > 1 ? lRef : 1);
}

STDAPI GetInterface(LPUNKNOWN pUnk, void** ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    *ppv = pUnk;
    pUnk->AddRef();
    return NOERROR;
}

BOOL WINAPI IsEqualObject(IUnknown* pFirst, IUnknown* pSecond)
{
    if (pFirst == pSecond)
        return TRUE;
    if (pFirst == NULL || pSecond == NULL)
        return FALSE;
    IUnknown* pUnk1 = NULL;
    IUnknown* pUnk2 = NULL;
    // COM guarantees one IUnknown pointer per object, while its other interface pointers may
    // differ. Both references are held until the comparison is done.
    pFirst->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pUnk1));
    pSecond->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pUnk2));
    BOOL bSame = pUnk1 != NULL && pUnk1 == pUnk2;
    if (pUnk1)
        pUnk1->Release();
    if (pUnk2)
        pUnk2->Release();
    return bSame;
}

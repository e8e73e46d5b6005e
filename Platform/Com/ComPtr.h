// Smart pointers for COM interfaces.
#pragma once

#include <windows.h>
#include <objbase.h>

// Keeps one COM reference for a non-null pointer: construction or assignment from a raw pointer
// adds one, a move or Attach takes over an existing one, and the destructor gives it back. Detach
// and CopyTo leave the caller with a reference to release. CComQIPtr reuses this ownership, but
// when given an IUnknown it asks for its own interface and ends up NULL if the object does not
// support it.
template <class T>
class CComPtr
{
public:
    CComPtr() : p(NULL) {}
    CComPtr(T* lp) : p(lp) { if (p) p->AddRef(); }
    CComPtr(const CComPtr& lp) : p(lp.p) { if (p) p->AddRef(); }
    CComPtr(CComPtr&& lp) noexcept : p(lp.p) { lp.p = NULL; }
    ~CComPtr() { if (p) p->Release(); }

    T* operator=(T* lp)
    {
        // The new reference is taken before the old one is dropped, so assigning the pointer
        // already held cannot destroy the object in between.
        if (lp) lp->AddRef();
        T* old = p;
        p = lp;
        if (old) old->Release();
        return p;
    }
    T* operator=(const CComPtr& lp) { return *this = lp.p; }
    T* operator=(CComPtr&& lp) noexcept
    {
        if (this != __builtin_addressof(lp)) {
            T* old = p;
            p = lp.p;
            lp.p = NULL;
            if (old) old->Release();
        }
        return p;
    }

    operator T*() const { return p; }
    T& operator*() const { return *p; }
    T* operator->() const { return p; }
    // Address for an out parameter; releases what the pointer held.
    T** operator&() { Release(); return &p; }
    bool operator!() const { return p == NULL; }
    bool operator==(T* pT) const { return p == pT; }
    bool operator!=(T* pT) const { return p != pT; }

    void Release()
    {
        // The member is cleared before the call, since a final Release can run code that reaches
        // this pointer again; it then finds NULL instead of releasing twice.
        T* old = p;
        p = NULL;
        if (old) old->Release();
    }
    void Attach(T* p2)
    {
        if (p) p->Release();
        p = p2;
    }
    T* Detach()
    {
        T* pt = p;
        p = NULL;
        return pt;
    }
    HRESULT CopyTo(T** ppT) const
    {
        if (ppT == NULL) return E_POINTER;
        *ppT = p;
        if (p) p->AddRef();
        return S_OK;
    }
    template <class Q>
    HRESULT QueryInterface(Q** pp) const
    {
        if (pp == NULL) return E_POINTER;
        *pp = NULL;
        // An empty pointer also reports E_POINTER, with *pp already set to NULL.
        if (p == NULL) return E_POINTER;
        return p->QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
    }
    HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter = NULL, DWORD dwClsContext = CLSCTX_ALL)
    {
        // CoCreateInstance overwrites p, so the reference held must go first; the old object is
        // gone even if the creation fails.
        Release();
        return ::CoCreateInstance(rclsid, pUnkOuter, dwClsContext, __uuidof(T), reinterpret_cast<void**>(&p));
    }
    BOOL IsEqualObject(IUnknown* pOther) const
    {
        if (p == NULL && pOther == NULL) return TRUE;
        if (p == NULL || pOther == NULL) return FALSE;
        IUnknown* a = NULL;
        IUnknown* b = NULL;
        // COM guarantees one IUnknown pointer per object identity, while other interface pointers
        // of the same object may differ. Comparing p with pOther directly could therefore miss a
        // match.
        p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
        pOther->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
        BOOL same = a == b;
        if (a) a->Release();
        if (b) b->Release();
        return same;
    }

    T* p;
};

// A CComPtr that queries its interface from whatever it is given.
template <class T, const IID* piid = &__uuidof(T)>
class CComQIPtr : public CComPtr<T>
{
public:
    CComQIPtr() {}
    CComQIPtr(T* lp) : CComPtr<T>(lp) {}
    CComQIPtr(const CComQIPtr& lp) : CComPtr<T>(lp.p) {}
    CComQIPtr(IUnknown* lp) { if (lp) lp->QueryInterface(*piid, reinterpret_cast<void**>(&this->p)); }

    T* operator=(T* lp) { return CComPtr<T>::operator=(lp); }
    T* operator=(const CComQIPtr& lp) { return CComPtr<T>::operator=(lp.p); }
    T* operator=(IUnknown* lp)
    {
        T* pNew = NULL;
        if (lp) lp->QueryInterface(*piid, reinterpret_cast<void**>(&pNew));
        // Attach takes the reference that QueryInterface added, so no AddRef follows. The query
        // comes first because lp may be the object held now.
        this->Attach(pNew);
        return this->p;
    }
};

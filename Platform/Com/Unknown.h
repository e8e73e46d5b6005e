// Reference-counted object base with COM aggregation support.
#pragma once

#include <windows.h>
#include <objbase.h>

#ifndef NAME
#define NAME(x) TEXT(x)
#endif

#ifndef AM_NOVTABLE
#define AM_NOVTABLE
#endif

// The inner IUnknown of an aggregatable object. Same vtable shape as IUnknown.
struct INonDelegatingUnknown
{
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};
typedef INonDelegatingUnknown* PNDUNKNOWN;

// Counts live objects of the module (for DllCanUnloadNow).
class CBaseObject
{
public:
    explicit CBaseObject(LPCTSTR pName);
    explicit CBaseObject(LPCSTR pName);
    virtual ~CBaseObject();

    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;

    static LONG ObjectsActive() { return m_cObjects; }

protected:
    LPCTSTR m_pName;   // Debug name; may be NULL.

private:
    static volatile LONG m_cObjects;
};

class AM_NOVTABLE CUnknown : public INonDelegatingUnknown, public CBaseObject
{
public:
    CUnknown(LPCTSTR pName, LPUNKNOWN pUnk);
    CUnknown(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr);
    CUnknown(LPCSTR pName, LPUNKNOWN pUnk);
    CUnknown(LPCSTR pName, LPUNKNOWN pUnk, HRESULT* phr);
    virtual ~CUnknown() {}

    // The outer unknown when aggregated, else this object's own.
    LPUNKNOWN GetOwner() const { return m_pUnknown; }

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

protected:
    volatile LONG m_cRef;   // Starts at 0; the creator's QueryInterface gives the first reference.

private:
    const LPUNKNOWN m_pUnknown;
};

// Hands out pUnk through ppv with one reference. E_POINTER for a NULL ppv.
STDAPI GetInterface(LPUNKNOWN pUnk, void** ppv);

// The three IUnknown methods of a class deriving from CUnknown and COM interfaces.
#define DECLARE_IUNKNOWN                                                                 \
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv)                                 \
    {                                                                                    \
        return GetOwner()->QueryInterface(riid, ppv);                                   \
    }                                                                                    \
    STDMETHODIMP_(ULONG) AddRef() { return GetOwner()->AddRef(); }                       \
    STDMETHODIMP_(ULONG) Release() { return GetOwner()->Release(); }

// TRUE when both pointers are the same COM object (compares their IUnknown).
BOOL WINAPI IsEqualObject(IUnknown* pFirst, IUnknown* pSecond);

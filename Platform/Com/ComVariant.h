// A VARIANT that clears itself.
#pragma once

#include <windows.h>
#include <oleauto.h>

// A VARIANT whose constructors set the type tag and the value together, and whose destructor lets
// VariantClear free the string or release the interface that vt names. Copies go through
// VariantCopy, which duplicates a BSTR and adds a reference to an interface. Both calls read the
// target's vt, so the constructors run VariantInit before anything else.
class CComVariant : public tagVARIANT
{
public:
    CComVariant() { ::VariantInit(this); }
    ~CComVariant() { ::VariantClear(this); }
    CComVariant(const VARIANT& src) { ::VariantInit(this); ::VariantCopy(this, const_cast<VARIANT*>(&src)); }
    CComVariant(const CComVariant& src) : tagVARIANT() { ::VariantInit(this); ::VariantCopy(this, const_cast<CComVariant*>(&src)); }
    CComVariant(LPCOLESTR psz)
    {
        ::VariantInit(this);
        vt = VT_BSTR;
        bstrVal = ::SysAllocString(psz ? psz : L"");
        // A constructor has no return value, so a failed allocation is shown as VT_ERROR. A NULL
        // psz is not a failure and gives an empty string.
        if (bstrVal == NULL) { vt = VT_ERROR; scode = E_OUTOFMEMORY; }
    }
    // VARIANT_TRUE is -1, so the bool is mapped instead of cast.
    CComVariant(bool b) { ::VariantInit(this); vt = VT_BOOL; boolVal = b ? VARIANT_TRUE : VARIANT_FALSE; }
    CComVariant(int n) { ::VariantInit(this); vt = VT_I4; lVal = n; }
    CComVariant(long n) { ::VariantInit(this); vt = VT_I4; lVal = n; }
    CComVariant(unsigned long n) { ::VariantInit(this); vt = VT_UI4; ulVal = n; }
    CComVariant(unsigned int n) { ::VariantInit(this); vt = VT_UI4; ulVal = n; }
    CComVariant(LONGLONG n) { ::VariantInit(this); vt = VT_I8; llVal = n; }
    CComVariant(double d) { ::VariantInit(this); vt = VT_R8; dblVal = d; }
    CComVariant(float f) { ::VariantInit(this); vt = VT_R4; fltVal = f; }
    CComVariant(IUnknown* p) { ::VariantInit(this); vt = VT_UNKNOWN; punkVal = p; if (p) p->AddRef(); }
    CComVariant(IDispatch* p) { ::VariantInit(this); vt = VT_DISPATCH; pdispVal = p; if (p) p->AddRef(); }

    CComVariant& operator=(const CComVariant& src)
    {
        if (this != &src) ::VariantCopy(this, const_cast<CComVariant*>(&src));
        return *this;
    }
    CComVariant& operator=(const VARIANT& src)
    {
        if (static_cast<const VARIANT*>(this) != &src) ::VariantCopy(this, const_cast<VARIANT*>(&src));
        return *this;
    }
    CComVariant& operator=(LPCOLESTR psz)
    {
        // The string is built before Clear, so psz may point into the value held now. The plain
        // VARIANT assignment copies only the BSTR pointer; marking t as VT_EMPTY keeps its
        // destructor from freeing the string that this object now owns.
        CComVariant t(psz);
        Clear();
        *static_cast<VARIANT*>(this) = t;
        t.vt = VT_EMPTY;
        return *this;
    }

    HRESULT Clear() { return ::VariantClear(this); }
    HRESULT Copy(const VARIANT* pSrc) { return ::VariantCopy(this, const_cast<VARIANT*>(pSrc)); }
    HRESULT ChangeType(VARTYPE vtNew, const VARIANT* pSrc = NULL)
    {
        // Without a source the variant is converted in place, which VariantChangeType allows.
        VARIANT* p = const_cast<VARIANT*>(pSrc ? pSrc : this);
        return ::VariantChangeType(this, p, 0, vtNew);
    }
    HRESULT Detach(VARIANT* pDest)
    {
        if (pDest == NULL) return E_POINTER;
        // pDest must be an initialised VARIANT, because its old content is cleared according to
        // its vt.
        HRESULT hr = ::VariantClear(pDest);
        if (FAILED(hr)) return hr;
        *pDest = *static_cast<VARIANT*>(this);
        // The bits were moved without a copy, so pDest now owns any string or interface and this
        // object must forget it.
        vt = VT_EMPTY;
        return S_OK;
    }
};

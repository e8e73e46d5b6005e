// Owner of one BSTR.
#pragma once

#include <windows.h>
#include <oleauto.h>

// Holds one BSTR and frees it in the destructor, so a copy gets its own allocation while a move or
// Attach passes the pointer on. NULL is a valid state throughout, because SysFreeString and
// SysStringLen accept it. Lengths come from the BSTR's own prefix, so Copy and appending another
// object keep embedded nulls, whereas building from a plain LPCOLESTR stops at the first null.
class CComBSTR
{
public:
    CComBSTR() : m_str(NULL) {}
    CComBSTR(LPCOLESTR psz) : m_str(psz ? ::SysAllocString(psz) : NULL) {}
    CComBSTR(int nSize, LPCOLESTR sz = NULL) : m_str(::SysAllocStringLen(sz, nSize)) {}
    CComBSTR(const CComBSTR& src) : m_str(src.Copy()) {}
    CComBSTR(CComBSTR&& src) noexcept : m_str(src.m_str) { src.m_str = NULL; }
    ~CComBSTR() { ::SysFreeString(m_str); }

    CComBSTR& operator=(const CComBSTR& src)
    {
        if (this != __builtin_addressof(src)) {
            BSTR n = src.Copy();
            ::SysFreeString(m_str);
            m_str = n;
        }
        return *this;
    }
    CComBSTR& operator=(CComBSTR&& src) noexcept
    {
        if (this != __builtin_addressof(src)) {
            ::SysFreeString(m_str);
            m_str = src.m_str;
            src.m_str = NULL;
        }
        return *this;
    }
    CComBSTR& operator=(LPCOLESTR psz)
    {
        // Allocated before the old string is freed, so psz may point into m_str itself.
        BSTR n = psz ? ::SysAllocString(psz) : NULL;
        ::SysFreeString(m_str);
        m_str = n;
        return *this;
    }

    operator BSTR() const { return m_str; }
    // Empties the object first, so that an out parameter does not overwrite and leak a string. The
    // assignments above compare through __builtin_addressof because a plain & would free src.
    BSTR* operator&() { Empty(); return &m_str; }
    bool operator!() const { return m_str == NULL; }

    unsigned int Length() const { return ::SysStringLen(m_str); }
    BSTR Copy() const { return m_str ? ::SysAllocStringLen(m_str, ::SysStringLen(m_str)) : NULL; }
    HRESULT CopyTo(BSTR* pbstr) const
    {
        if (pbstr == NULL) return E_POINTER;
        *pbstr = Copy();
        // A NULL copy is an error only if there was a string to copy; a NULL source gives S_OK.
        return (*pbstr == NULL && m_str != NULL) ? E_OUTOFMEMORY : S_OK;
    }
    void Attach(BSTR src) { ::SysFreeString(m_str); m_str = src; }
    BSTR Detach() { BSTR s = m_str; m_str = NULL; return s; }
    void Empty() { ::SysFreeString(m_str); m_str = NULL; }
    HRESULT Append(LPCOLESTR psz, int nLen);
    HRESULT Append(LPCOLESTR psz) { return psz ? Append(psz, lstrlenW(psz)) : S_OK; }
    HRESULT Append(const CComBSTR& s) { return Append(s.m_str, s.Length()); }

    BSTR m_str;
};

inline HRESULT CComBSTR::Append(LPCOLESTR psz, int nLen)
{
    if (nLen <= 0) return S_OK;
    unsigned int cur = Length();
    // With "ab" held and "cde" appended, cur is 2 and nLen is 3: the second copy starts at n + 2
    // and the null goes to n[5]. The old string is freed only after both copies, so an object can
    // be appended to itself.
    BSTR n = ::SysAllocStringLen(NULL, cur + nLen);
    if (n == NULL) return E_OUTOFMEMORY;
    if (cur) CopyMemory(n, m_str, cur * sizeof(OLECHAR));
    CopyMemory(n + cur, psz, nLen * sizeof(OLECHAR));
    n[cur + nLen] = 0;
    ::SysFreeString(m_str);
    m_str = n;
    return S_OK;
}

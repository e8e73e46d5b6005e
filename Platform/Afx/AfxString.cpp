/*
 * Supplies the character-level work behind the counted string template: measuring, comparing, case
 * mapping, formatting, code page conversion and reading string table resources. The wide and
 * narrow specialisations answer the same calls, the wide one leaning on Win32 for case mapping and
 * the narrow one on the C runtime. Both FormatV versions run through FormatInto, and a narrow
 * string becomes a BSTR by way of the wide Convert. FormatV and Convert append to their output, so
 * a caller that wants replacement must pass an empty string. The resource module handle is the one
 * piece of state kept between calls.
 */
#include "Platform/Afx/AfxString.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <ctype.h>
#include <wctype.h>
#include <vector>

// The C runtime's own printf functions (_vsnwprintf and kin, not the C99
// replacements that __USE_MINGW_ANSI_STDIO maps the plain names to): in the
// wide ones %s is a wide string, as callers of this class expect.

namespace {

HINSTANCE g_hResource = NULL;

// Formats in two passes: count measures the result, then print fills a buffer of exactly that
// size. For "%d" with 42, count gives 2, the buffer gets 3 elements and 2 are appended.
template <typename C, typename Count, typename Print>
void FormatInto(std::basic_string<C>& out, const C* fmt, va_list args, Count count, Print print)
{
    // Each pass walks its own copy, because reading a va_list uses it up and the second pass must
    // start at the first argument again.
    va_list probe;
    va_copy(probe, args);
    int n = count(fmt, probe);
    va_end(probe);
    if (n < 0)
        return;                          // invalid format: nothing is produced
    // One extra element for the terminator, which is not appended to out.
    std::vector<C> buf((size_t)n + 1);
    va_list use;
    va_copy(use, args);
    int written = print(buf.data(), buf.size(), fmt, use);
    va_end(use);
    if (written < 0)
        written = n;
    if (written > n)
        written = n;
    out.append(buf.data(), (size_t)written);
}

} // namespace

HINSTANCE AfxGetResourceHandle()
{
    return g_hResource ? g_hResource : ::GetModuleHandleW(NULL);
}

// Passing NULL brings back the fallback to the exe's module.
void AfxSetResourceHandle(HINSTANCE hInstance)
{
    g_hResource = hInstance;
}

namespace afxstr {

// ---- wide ----

int Traits<wchar_t>::Length(const wchar_t* psz) { return psz ? (int)wcslen(psz) : 0; }
int Traits<wchar_t>::Compare(const wchar_t* a, const wchar_t* b) { return wcscmp(a, b); }

int Traits<wchar_t>::CompareNoCase(const wchar_t* a, const wchar_t* b)
{
    // Ordinal comparison after case folding of each character, so that the
    // order is stable and does not depend on the locale.
    for (;; ++a, ++b)
    {
        wchar_t ca = *a, cb = *b;
        // Only differing characters are folded. If one string ends first, its terminator compares
        // lower, so "ab" sorts before "abc".
        if (ca != cb)
        {
            // CharLowerW maps a single character when the pointer's high part is zero, and returns
            // it the same way.
            ca = (wchar_t)(ULONG_PTR)::CharLowerW((LPWSTR)(ULONG_PTR)ca);
            cb = (wchar_t)(ULONG_PTR)::CharLowerW((LPWSTR)(ULONG_PTR)cb);
            if (ca != cb)
                return ca < cb ? -1 : 1;
        }
        if (!ca)
            return 0;
    }
}

bool Traits<wchar_t>::IsSpace(wchar_t ch) { return iswspace(ch) != 0; }
void Traits<wchar_t>::Lower(wchar_t* p, int n) { ::CharLowerBuffW(p, (DWORD)n); }
void Traits<wchar_t>::Upper(wchar_t* p, int n) { ::CharUpperBuffW(p, (DWORD)n); }
const wchar_t* Traits<wchar_t>::FindString(const wchar_t* s, const wchar_t* sub) { return wcsstr(s, sub); }
int Traits<wchar_t>::SpanIncluding(const wchar_t* s, const wchar_t* set) { return (int)wcsspn(s, set); }
int Traits<wchar_t>::SpanExcluding(const wchar_t* s, const wchar_t* set) { return (int)wcscspn(s, set); }

void Traits<wchar_t>::FormatV(std::wstring& out, const wchar_t* fmt, va_list args)
{
    FormatInto(out, fmt, args, _vscwprintf, _vsnwprintf);
}

void Traits<wchar_t>::Convert(std::wstring& out, const char* src, int nLength)
{
    // A negative length means src is terminated; an explicit length may cover embedded zeros.
    if (nLength < 0)
        nLength = (int)strlen(src);
    if (nLength == 0)
        return;
    // With no output buffer the call only returns the number of characters needed.
    int n = ::MultiByteToWideChar(CP_ACP, 0, src, nLength, NULL, 0);
    if (n <= 0)
        return;
    size_t at = out.size();
    out.resize(at + n);
    ::MultiByteToWideChar(CP_ACP, 0, src, nLength, &out[at], n);
}

// ---- narrow ----

int Traits<char>::Length(const char* psz) { return psz ? (int)strlen(psz) : 0; }
int Traits<char>::Compare(const char* a, const char* b) { return strcmp(a, b); }

int Traits<char>::CompareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        // The cast keeps bytes above 127 from reaching tolower as negative values, for which it is
        // undefined.
        int ca = tolower((unsigned char)*a), cb = tolower((unsigned char)*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            return 0;
    }
}

bool Traits<char>::IsSpace(char ch) { return isspace((unsigned char)ch) != 0; }

void Traits<char>::Lower(char* p, int n)
{
    for (int i = 0; i < n; ++i)
        p[i] = (char)tolower((unsigned char)p[i]);
}

void Traits<char>::Upper(char* p, int n)
{
    for (int i = 0; i < n; ++i)
        p[i] = (char)toupper((unsigned char)p[i]);
}

const char* Traits<char>::FindString(const char* s, const char* sub) { return strstr(s, sub); }
int Traits<char>::SpanIncluding(const char* s, const char* set) { return (int)strspn(s, set); }
int Traits<char>::SpanExcluding(const char* s, const char* set) { return (int)strcspn(s, set); }

void Traits<char>::FormatV(std::string& out, const char* fmt, va_list args)
{
    FormatInto(out, fmt, args, _vscprintf, _vsnprintf);
}

void Traits<char>::Convert(std::string& out, const wchar_t* src, int nLength)
{
    if (nLength < 0)
        nLength = (int)wcslen(src);
    if (nLength == 0)
        return;
    int n = ::WideCharToMultiByte(CP_ACP, 0, src, nLength, NULL, 0, NULL, NULL);
    if (n <= 0)
        return;
    size_t at = out.size();
    out.resize(at + n);
    ::WideCharToMultiByte(CP_ACP, 0, src, nLength, &out[at], n, NULL, NULL);
}

// Widens through the ANSI code page first, since a BSTR holds UTF-16. The caller frees the result
// with SysFreeString.
BSTR Traits<char>::ToBstr(const char* p, int n)
{
    std::wstring w;
    Traits<wchar_t>::Convert(w, p, n);
    return ::SysAllocStringLen(w.c_str(), (UINT)w.size());
}

// A string table resource holds blocks of 16 counted strings; block k+1
// carries ids 16k .. 16k+15.
bool LoadResourceString(HINSTANCE hInstance, UINT nID, std::wstring& out)
{
    // For id 35 this asks for block 35 / 16 + 1 = 3, and the loop below skips 35 & 15 = 3 strings
    // inside it.
    HRSRC hRes = ::FindResourceW(hInstance, MAKEINTRESOURCEW((nID >> 4) + 1), (LPCWSTR)RT_STRING);
    if (!hRes)
        return false;
    HGLOBAL hData = ::LoadResource(hInstance, hRes);
    if (!hData)
        return false;
    const WCHAR* p = (const WCHAR*)::LockResource(hData);
    DWORD cb = ::SizeofResource(hInstance, hRes);
    if (!p)
        return false;
    const WCHAR* end = p + cb / sizeof(WCHAR);
    for (UINT i = 0; i < (nID & 15); ++i)
    {
        if (p >= end)
            return false;
        // Each entry is a length word followed by that many characters, with no terminator, so an
        // absent string takes one word.
        p += 1 + *p;
    }
    // A zero length marks an unused id, so an empty string is reported as not found.
    if (p >= end || *p == 0)
        return false;
    UINT len = *p++;
    if (p + len > end)
        return false;
    // out is written only on success; every failure path leaves it as it was.
    out.assign(p, len);
    return true;
}

} // namespace afxstr

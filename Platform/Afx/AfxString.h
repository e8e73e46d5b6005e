// Counted strings in the manner of the class library's CStringW / CStringA.
// CString is the UTF-16 string; CStringA holds ANSI or UTF-8 bytes.
#pragma once

#include <windows.h>
#include <oleauto.h>
#include <stdarg.h>
#include <string>
#include <functional>

// Resource module that LoadString and MAKEINTRESOURCE construction read from.
// Defaults to the exe's module until set.
HINSTANCE AfxGetResourceHandle();
// The handle is stored as given and not owned; the module must stay loaded while strings are read
// from it.
void AfxSetResourceHandle(HINSTANCE hInstance);

namespace afxstr {

// Character-type specific operations, implemented in AfxString.cpp.
template <typename T> struct Traits;

// XCHAR is the string's own character type and YCHAR the other one. CStringT uses the pair to tell
// plain copies from code page conversions.
template <> struct Traits<wchar_t>
{
    typedef wchar_t XCHAR;
    typedef char YCHAR;
    static int Length(const wchar_t* psz);
    static int Compare(const wchar_t* a, const wchar_t* b);
    static int CompareNoCase(const wchar_t* a, const wchar_t* b);
    static bool IsSpace(wchar_t ch);
    static void Lower(wchar_t* p, int n);
    static void Upper(wchar_t* p, int n);
    static const wchar_t* FindString(const wchar_t* s, const wchar_t* sub);
    static int SpanIncluding(const wchar_t* s, const wchar_t* set);
    static int SpanExcluding(const wchar_t* s, const wchar_t* set);
    // Appends the formatted text to out.
    static void FormatV(std::wstring& out, const wchar_t* fmt, va_list args);
    // Converts text of the other character type (ANSI code page) to this one.
    static void Convert(std::wstring& out, const char* src, int nLength);
    // Replaces out, while the narrow version appends through Convert. LoadString clears its string
    // first, so both end with the same result.
    static void FromWide(std::wstring& out, const std::wstring& src) { out = src; }
    // The explicit length keeps embedded zeros in the BSTR.
    static BSTR ToBstr(const wchar_t* p, int n) { return ::SysAllocStringLen(p, (UINT)n); }
};

template <> struct Traits<char>
{
    typedef char XCHAR;
    typedef wchar_t YCHAR;
    static int Length(const char* psz);
    static int Compare(const char* a, const char* b);
    static int CompareNoCase(const char* a, const char* b);
    static bool IsSpace(char ch);
    static void Lower(char* p, int n);
    static void Upper(char* p, int n);
    static const char* FindString(const char* s, const char* sub);
    static int SpanIncluding(const char* s, const char* set);
    static int SpanExcluding(const char* s, const char* set);
    static void FormatV(std::string& out, const char* fmt, va_list args);
    static void Convert(std::string& out, const wchar_t* src, int nLength);
    static void FromWide(std::string& out, const std::wstring& src) { Convert(out, src.c_str(), (int)src.size()); }
    static BSTR ToBstr(const char* p, int n);
};

// Loads string nID of hInstance; false when it does not exist.
bool LoadResourceString(HINSTANCE hInstance, UINT nID, std::wstring& out);

} // namespace afxstr

// A string held in one std::basic_string, with everything that depends on the character type sent
// to Traits. Indexes and lengths are ints, and out-of-range ones are mostly clamped or ignored
// instead of raising an error. Null pointers are accepted and act as empty text or as nothing to
// do. Operations whose argument could point into the string's own buffer work on a copy first.
template <typename T>
class CStringT
{
public:
    typedef afxstr::Traits<T> Tr;
    typedef T XCHAR;
    typedef typename Tr::YCHAR YCHAR;
    typedef T* PXSTR;
    typedef const T* PCXSTR;
    typedef const YCHAR* PCYSTR;
    typedef std::basic_string<T> Str;

    CStringT() {}
    CStringT(const CStringT& src) : m_str(src.m_str) {}
    CStringT(CStringT&& src) noexcept : m_str(std::move(src.m_str)) {}
    // Also accepts a MAKEINTRESOURCE value, in which case the text is loaded from the string
    // table.
    CStringT(PCXSTR psz) { __AssignPsz(psz); }
    // Copies exactly nLength characters, embedded zeros included, and does not treat psz as a
    // resource id. A null pointer or a length of zero or less gives an empty string.
    CStringT(PCXSTR psz, int nLength)
    {
        if (psz && nLength > 0)
            m_str.assign(psz, nLength);
    }
    CStringT(PCYSTR psz) { __AssignOther(psz, -1); }
    CStringT(PCYSTR psz, int nLength) { __AssignOther(psz, nLength); }
    // Explicit, so that a lone character does not silently turn into a string where one is
    // expected.
    explicit CStringT(XCHAR ch, int nRepeat = 1)
    {
        if (nRepeat > 0)
            m_str.assign(nRepeat, ch);
    }
    // Passes the counted length, so text after an embedded zero is converted too.
    CStringT(const CStringT<YCHAR>& src) { __AssignOther(src.GetString(), src.GetLength()); }
    explicit CStringT(const Str& s) : m_str(s) {}

    CStringT& operator=(const CStringT& src) { m_str = src.m_str; return *this; }
    CStringT& operator=(CStringT&& src) noexcept { m_str = std::move(src.m_str); return *this; }
    CStringT& operator=(PCXSTR psz)
    {
        // Null and resource ids cannot be read as text, so they go to __AssignPsz, which clears or
        // loads.
        if (psz && !IS_INTRESOURCE(psz))
        {
            Str copy(psz);               // psz may point into our own buffer
            m_str.swap(copy);
        }
        else
            __AssignPsz(psz);
        return *this;
    }
    CStringT& operator=(PCYSTR psz) { m_str.clear(); __AssignOther(psz, -1); return *this; }
    CStringT& operator=(XCHAR ch) { m_str.assign(1, ch); return *this; }
    CStringT& operator=(const CStringT<YCHAR>& src)
    {
        // Convert appends, so the old text has to go first.
        m_str.clear();
        __AssignOther(src.GetString(), src.GetLength());
        return *this;
    }

    // Access
    int GetLength() const { return (int)m_str.size(); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    // The pointer stays valid only until the string is next modified or destroyed.
    PCXSTR GetString() const { return m_str.c_str(); }
    operator PCXSTR() const { return m_str.c_str(); }
    const Str& str() const { return m_str; }

    // Any index outside the string gives 0, so reading at GetLength() looks like reading the
    // terminator.
    XCHAR GetAt(int i) const { return (i >= 0 && i < GetLength()) ? m_str[i] : XCHAR(0); }
    XCHAR operator[](int i) const { return GetAt(i); }
    void SetAt(int i, XCHAR ch)
    {
        if (i >= 0 && i < GetLength())
            m_str[i] = ch;
    }

    // Comparison
    int Compare(PCXSTR psz) const { return Tr::Compare(GetString(), psz ? psz : __Empty()); }
    // Null compares as an empty string. The comparison ends at the first terminator.
    int CompareNoCase(PCXSTR psz) const { return Tr::CompareNoCase(GetString(), psz ? psz : __Empty()); }

    // Concatenation
    CStringT& Append(PCXSTR psz)
    {
        if (psz)
            m_str.append(Str(psz));      // copy first: psz may point into m_str
        return *this;
    }
    // Reads exactly nLength characters, so psz needs no terminator. The temporary copy keeps this
    // correct when psz points into m_str.
    CStringT& Append(PCXSTR psz, int nLength)
    {
        if (psz && nLength > 0)
            m_str.append(Str(psz, nLength));
        return *this;
    }
    CStringT& Append(const CStringT& s) { m_str.append(s.m_str); return *this; }
    CStringT& AppendChar(XCHAR ch) { m_str.push_back(ch); return *this; }
    CStringT& operator+=(const CStringT& s) { return Append(s); }
    CStringT& operator+=(PCXSTR psz) { return Append(psz); }
    // Converts to this character type through a temporary, then appends.
    CStringT& operator+=(PCYSTR psz) { return Append(CStringT(psz)); }
    CStringT& operator+=(XCHAR ch) { return AppendChar(ch); }

    // Formatting: printf rules of the system's C runtime; in the wide string
    // %s takes a wide string and %S / %hs a narrow one.
    void Format(PCXSTR fmt, ...)
    {
        va_list args;
        va_start(args, fmt);
        FormatV(fmt, args);
        va_end(args);
    }
    void AppendFormat(PCXSTR fmt, ...)
    {
        va_list args;
        va_start(args, fmt);
        AppendFormatV(fmt, args);
        va_end(args);
    }
    // Builds the result apart from m_str and swaps it in at the end, so an argument may point at
    // this string's current text, as in s.Format(L"%s!", s.GetString()). A null or invalid format
    // leaves the string empty.
    void FormatV(PCXSTR fmt, va_list args)
    {
        Str out;
        if (fmt)
            Tr::FormatV(out, fmt, args);
        m_str.swap(out);
    }
    // A null or invalid format leaves the existing text unchanged, unlike FormatV, which replaces
    // it.
    void AppendFormatV(PCXSTR fmt, va_list args)
    {
        if (!fmt)
            return;
        Str out;
        Tr::FormatV(out, fmt, args);
        m_str.append(out);
    }

    // Extraction
    CStringT Mid(int iFirst, int nCount) const
    {
        if (iFirst < 0)
            iFirst = 0;
        if (nCount < 0)
            nCount = 0;
        int n = GetLength();
        // iFirst is limited before nCount, so n - iFirst cannot be negative. On "Hello", Mid(3,
        // 10) has n = 5, nCount becomes 2 and the result is "lo".
        if (iFirst > n)
            iFirst = n;
        if (nCount > n - iFirst)
            nCount = n - iFirst;
        return CStringT(m_str.substr(iFirst, nCount));
    }
    // The whole length is more than can remain after iFirst; the other overload cuts it down.
    CStringT Mid(int iFirst) const { return Mid(iFirst, GetLength()); }
    CStringT Left(int nCount) const { return Mid(0, nCount); }
    CStringT Right(int nCount) const
    {
        if (nCount < 0)
            nCount = 0;
        int n = GetLength();
        if (nCount > n)
            nCount = n;
        // On "Hello", Right(2) starts at 5 - 2 = 3 and gives "lo".
        return CStringT(m_str.substr(n - nCount));
    }
    // Returns the leading run made up only of characters in set; a null set gives an empty string.
    CStringT SpanIncluding(PCXSTR set) const
    {
        return Left(set ? Tr::SpanIncluding(GetString(), set) : 0);
    }
    CStringT SpanExcluding(PCXSTR set) const
    {
        // A null set excludes nothing, so the whole string comes back.
        return set ? Left(Tr::SpanExcluding(GetString(), set)) : *this;
    }
    // Next token at or after iStart; iStart moves past it, or becomes -1 at the end.
    CStringT Tokenize(PCXSTR pszTokens, int& iStart) const
    {
        if (iStart < 0)
            return CStringT();
        int n = GetLength();
        // Without delimiters the rest of the string is a single token, and the following call
        // reports the end.
        if (!pszTokens || !*pszTokens)
        {
            if (iStart < n)
            {
                CStringT r = Mid(iStart);
                iStart = n;
                return r;
            }
        }
        else if (iStart < n)
        {
            PCXSTR p = GetString() + iStart;
            // Leading delimiters are skipped, so empty tokens are not returned. On ",a;b" with
            // ",;" the first call skips one character, returns "a" and sets iStart to 3.
            int nIncluding = Tr::SpanIncluding(p, pszTokens);
            if (iStart + nIncluding < n)
            {
                int iFrom = iStart + nIncluding;
                int nUntil = Tr::SpanExcluding(GetString() + iFrom, pszTokens);
                // The extra 1 steps over the delimiter that ended the token. After the last token
                // iStart can be one past the length: in ",a;b" the second call returns "b" and
                // leaves 5, and the third then sets -1.
                iStart = iFrom + nUntil + 1;
                return Mid(iFrom, nUntil);
            }
        }
        // The end is signalled by iStart, so callers should loop on it and not on an empty result.
        iStart = -1;
        return CStringT();
    }

    // Searching: index of the first match, -1 when none.
    int Find(XCHAR ch, int iStart = 0) const
    {
        if (iStart < 0)
            iStart = 0;
        if (iStart >= GetLength())
            return -1;
        size_t pos = m_str.find(ch, iStart);
        return pos == Str::npos ? -1 : (int)pos;
    }
    int Find(PCXSTR psz, int iStart = 0) const
    {
        if (!psz)
            return -1;
        if (iStart < 0)
            iStart = 0;
        // Unlike the character search, a start equal to the length is allowed, because an empty
        // psz matches there.
        if (iStart > GetLength())
            return -1;
        if (!*psz)
            return iStart;
        PCXSTR p = Tr::FindString(GetString() + iStart, psz);
        // The search runs from iStart, but the index returned counts from the start of the string.
        return p ? (int)(p - GetString()) : -1;
    }
    int ReverseFind(XCHAR ch) const
    {
        size_t pos = m_str.rfind(ch);
        return pos == Str::npos ? -1 : (int)pos;
    }
    int FindOneOf(PCXSTR set) const
    {
        if (!set)
            return -1;
        // The span equals the length when no character of set occurs, which the next line turns
        // into -1.
        int i = Tr::SpanExcluding(GetString(), set);
        return i < GetLength() ? i : -1;
    }

    // Modification; each returns what the class library's version returns.
    int Replace(XCHAR chOld, XCHAR chNew)
    {
        int n = 0;
        // Replacing a character by itself counts as no replacement.
        if (chOld == chNew)
            return 0;
        for (auto& c : m_str)
            if (c == chOld)
            {
                c = chNew;
                ++n;
            }
        return n;
    }
    // Returns the number of replacements. Matches are taken left to right without overlap, and
    // inserted text is not searched again: in "aaa", replacing "aa" by "b" gives "ba" and returns
    // 1.
    int Replace(PCXSTR pszOld, PCXSTR pszNew)
    {
        int nOld = pszOld ? Tr::Length(pszOld) : 0;
        // An empty search text would match at every position without moving forward, so it is
        // refused here.
        if (nOld == 0)
            return 0;
        // A null pszNew deletes each match. The copies also let either argument point into this
        // string.
        Str sOld(pszOld), sNew(pszNew ? pszNew : __Empty());
        Str out;
        int n = 0;
        size_t pos = 0;
        for (;;)
        {
            size_t hit = m_str.find(sOld, pos);
            if (hit == Str::npos)
                break;
            out.append(m_str, pos, hit - pos);
            out.append(sNew);
            pos = hit + nOld;
            ++n;
        }
        // Without a match, out was never filled and m_str must stay as it is.
        if (n)
        {
            out.append(m_str, pos, Str::npos);
            m_str.swap(out);
        }
        return n;
    }
    int Remove(XCHAR ch)
    {
        int n = 0;
        Str out;
        out.reserve(m_str.size());
        for (auto c : m_str)
        {
            if (c == ch)
                ++n;
            else
                out.push_back(c);
        }
        m_str.swap(out);
        return n;
    }
    int Insert(int iIndex, XCHAR ch)
    {
        // An index past the end is clamped, so the character is appended; std::basic_string would
        // throw there.
        m_str.insert(__Clamp(iIndex), 1, ch);
        return GetLength();
    }
    int Insert(int iIndex, PCXSTR psz)
    {
        if (psz)
            m_str.insert(__Clamp(iIndex), Str(psz));
        // Returns the new length, or the unchanged one when psz is null.
        return GetLength();
    }
    int Delete(int iIndex, int nCount = 1)
    {
        if (iIndex < 0)
            iIndex = 0;
        if (nCount > 0 && iIndex < GetLength())
        {
            // Comparing with the remaining length avoids adding iIndex and nCount, which could
            // overflow. On "Hello", Delete(3, 9) removes 2 characters and returns 3.
            if (nCount > GetLength() - iIndex)
                nCount = GetLength() - iIndex;
            m_str.erase(iIndex, nCount);
        }
        return GetLength();
    }
    // Converts in place and relies on the length staying the same.
    CStringT& MakeLower()
    {
        if (!m_str.empty())
            Tr::Lower(&m_str[0], GetLength());
        return *this;
    }
    CStringT& MakeUpper()
    {
        if (!m_str.empty())
            Tr::Upper(&m_str[0], GetLength());
        return *this;
    }
    CStringT& MakeReverse()
    {
        Str r(m_str.rbegin(), m_str.rend());
        m_str.swap(r);
        return *this;
    }
    CStringT& TrimRight()
    {
        size_t n = m_str.size();
        while (n > 0 && Tr::IsSpace(m_str[n - 1]))
            --n;
        m_str.resize(n);
        return *this;
    }
    CStringT& TrimLeft()
    {
        size_t i = 0;
        while (i < m_str.size() && Tr::IsSpace(m_str[i]))
            ++i;
        m_str.erase(0, i);
        return *this;
    }
    // The right end is cut first, which leaves fewer characters to shift when the left end is
    // erased.
    CStringT& Trim() { return TrimRight().TrimLeft(); }
    CStringT& TrimRight(XCHAR ch)
    {
        size_t n = m_str.size();
        while (n > 0 && m_str[n - 1] == ch)
            --n;
        m_str.resize(n);
        return *this;
    }
    CStringT& TrimLeft(XCHAR ch)
    {
        size_t i = 0;
        while (i < m_str.size() && m_str[i] == ch)
            ++i;
        m_str.erase(0, i);
        return *this;
    }
    CStringT& Trim(XCHAR ch) { return TrimRight(ch).TrimLeft(ch); }
    // Removes trailing characters that occur anywhere in set. A null or empty set trims nothing;
    // it does not fall back to white space.
    CStringT& TrimRight(PCXSTR set)
    {
        if (!set || !*set)
            return *this;
        const Str chars(set);
        size_t n = m_str.size();
        while (n > 0 && chars.find(m_str[n - 1]) != Str::npos)
            --n;
        m_str.resize(n);
        return *this;
    }
    CStringT& TrimLeft(PCXSTR set)
    {
        if (!set || !*set)
            return *this;
        const Str chars(set);
        size_t i = 0;
        while (i < m_str.size() && chars.find(m_str[i]) != Str::npos)
            ++i;
        m_str.erase(0, i);
        return *this;
    }
    CStringT& Trim(PCXSTR set) { return TrimRight(set).TrimLeft(set); }

    // Buffer access. The buffer holds at least nMinLength characters plus the
    // terminator; ReleaseBuffer sets the length (-1: up to the first terminator).
    PXSTR GetBuffer()
    {
        return &m_str[0];
    }
    // Grows the string with zeros, so GetLength() reports the enlarged size until ReleaseBuffer is
    // called. For "abc", GetBuffer(260) makes the length 260; after writing "hello",
    // ReleaseBuffer() brings it to 5. Existing text is kept, and the string is not shortened.
    PXSTR GetBuffer(int nMinLength)
    {
        if (nMinLength > GetLength())
            m_str.resize(nMinLength, XCHAR(0));
        return &m_str[0];
    }
    // Unlike GetBuffer, this also shortens the string when nLength is below the current length.
    PXSTR GetBufferSetLength(int nLength)
    {
        m_str.resize(nLength > 0 ? nLength : 0, XCHAR(0));
        return &m_str[0];
    }
    void ReleaseBuffer(int nNewLength = -1)
    {
        if (nNewLength < 0)
        {
            size_t n = 0;
            // The scan is bounded by the size, so a buffer filled without a terminator keeps its
            // full length.
            while (n < m_str.size() && m_str[n] != XCHAR(0))
                ++n;
            m_str.resize(n);
        }
        else if ((size_t)nNewLength <= m_str.size())
            m_str.resize(nNewLength);
    }
    void ReleaseBufferSetLength(int nNewLength) { ReleaseBuffer(nNewLength); }
    // Reserves capacity only; the length and text do not change.
    void Preallocate(int nLength)
    {
        if (nLength > 0)
            m_str.reserve(nLength);
    }
    void FreeExtra() { m_str.shrink_to_fit(); }
    // Only ever shortens; a negative or larger length is ignored.
    void Truncate(int nNewLength)
    {
        if (nNewLength >= 0 && nNewLength < GetLength())
            m_str.resize(nNewLength);
    }

    // Resources: string nID of the given module (or of the resource handle).
    BOOL LoadString(HINSTANCE hInstance, UINT nID)
    {
        std::wstring s;
        // On failure the current text is kept.
        if (!afxstr::LoadResourceString(hInstance, nID, s))
            return FALSE;
        m_str.clear();
        Tr::FromWide(m_str, s);
        return TRUE;
    }
    BOOL LoadString(UINT nID) { return LoadString(AfxGetResourceHandle(), nID); }

    // The caller owns the result and frees it with SysFreeString.
    BSTR AllocSysString() const { return Tr::ToBstr(GetString(), GetLength()); }

    // Comparison and concatenation, found through the class so that the
    // usual conversions apply to the other operand.
    friend bool operator==(const CStringT& a, const CStringT& b) { return a.m_str == b.m_str; }
    // Goes through Compare and so ends at the first terminator, whereas two CStringT operands are
    // compared over their full counted length.
    friend bool operator==(const CStringT& a, PCXSTR b) { return a.Compare(b) == 0; }
    friend bool operator==(PCXSTR a, const CStringT& b) { return b.Compare(a) == 0; }
    friend bool operator!=(const CStringT& a, const CStringT& b) { return !(a == b); }
    friend bool operator!=(const CStringT& a, PCXSTR b) { return !(a == b); }
    friend bool operator!=(PCXSTR a, const CStringT& b) { return !(a == b); }
    friend bool operator<(const CStringT& a, const CStringT& b) { return a.Compare(b) < 0; }
    friend bool operator<(const CStringT& a, PCXSTR b) { return a.Compare(b) < 0; }
    // With the pointer on the left the operands are swapped, so the sign test is reversed: a < b
    // holds when b compares greater than a.
    friend bool operator<(PCXSTR a, const CStringT& b) { return b.Compare(a) > 0; }
    friend bool operator>(const CStringT& a, const CStringT& b) { return a.Compare(b) > 0; }
    friend bool operator>(const CStringT& a, PCXSTR b) { return a.Compare(b) > 0; }
    friend bool operator>(PCXSTR a, const CStringT& b) { return b.Compare(a) < 0; }
    friend bool operator<=(const CStringT& a, const CStringT& b) { return a.Compare(b) <= 0; }
    friend bool operator<=(const CStringT& a, PCXSTR b) { return a.Compare(b) <= 0; }
    friend bool operator<=(PCXSTR a, const CStringT& b) { return b.Compare(a) >= 0; }
    friend bool operator>=(const CStringT& a, const CStringT& b) { return a.Compare(b) >= 0; }
    friend bool operator>=(const CStringT& a, PCXSTR b) { return a.Compare(b) >= 0; }
    friend bool operator>=(PCXSTR a, const CStringT& b) { return b.Compare(a) <= 0; }

    // Each form copies the left operand and appends to the copy, so neither operand changes.
    friend CStringT operator+(const CStringT& a, const CStringT& b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(const CStringT& a, PCXSTR b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(PCXSTR a, const CStringT& b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(const CStringT& a, XCHAR b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(XCHAR a, const CStringT& b) { CStringT r(a, 1); r += b; return r; }

private:
    Str m_str;

    // Stands in for null pointers where the traits functions need a readable, terminated string.
    static PCXSTR __Empty()
    {
        static const XCHAR s_empty[1] = {0};
        return s_empty;
    }
    // Limits an insert position to 0 through the length; the upper bound means append.
    size_t __Clamp(int i) const
    {
        if (i < 0)
            return 0;
        return (size_t)i > m_str.size() ? m_str.size() : (size_t)i;
    }
    void __AssignPsz(PCXSTR psz)
    {
        // Clearing first means a resource id that cannot be loaded leaves an empty string.
        m_str.clear();
        if (!psz)
            return;
        // Pointer values below 65536 are resource ids made by MAKEINTRESOURCE; the low word is the
        // id. Null also falls in that range, so it is tested before this.
        if (IS_INTRESOURCE(psz))
            LoadString(AfxGetResourceHandle(), (UINT)LOWORD((ULONG_PTR)psz));
        else
            m_str.assign(psz);
    }
    // Convert appends, so m_str must be empty on entry: the constructors start that way and the
    // assignment operators clear it. An nLength of -1 means psz is terminated.
    void __AssignOther(PCYSTR psz, int nLength)
    {
        if (psz)
            Tr::Convert(m_str, psz, nLength);
    }
};

typedef CStringT<wchar_t> CStringW;
typedef CStringT<char> CStringA;
typedef CStringW CString;

namespace std {
// Lets the strings serve as keys in unordered containers. It hashes the full counted text,
// matching operator== between two strings, so equal keys hash alike.
template <typename T> struct hash<CStringT<T>>
{
    size_t operator()(const CStringT<T>& s) const { return hash<basic_string<T>>()(s.str()); }
};
}

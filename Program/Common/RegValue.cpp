/*
 * Wraps single registry values in small objects that keep the root, the key and value names and a
 * cached value. Read asks the object's own root first and then HKEY_LOCAL_MACHINE, while Write
 * goes to the object's root only; with write-through on, Set also writes. The protected string
 * adds encryption through the Windows data-protection API between cache and registry. A name too
 * long for its array clears the root, after which every read and write of that object fails.
 */
#include "Program/Common/RegValue.h"

#include <wincrypt.h>
#include <string.h>
#include <wchar.h>

namespace {

// A label handed to CryptProtectData; Read does not ask for it, so decryption does not depend on
// it.
const WCHAR kProtectDescription[] = L"description string.";

// Copies src into a fixed array; a name that does not fit makes the object
// unusable (root cleared) rather than naming a different key or value.
void CopyName(WCHAR* dst, size_t cch, LPCWSTR src, HKEY* root)
{
    // A NULL name ends up empty and leaves the root usable; an empty value name means the key's
    // default value.
    dst[0] = 0;
    if (!src)
        return;
    size_t n = wcslen(src);
    // The terminator needs a place too: 127 characters fit an array of 128, 128 do not.
    if (n >= cch)
    {
        *root = NULL;
        return;
    }
    memcpy(dst, src, (n + 1) * sizeof(WCHAR));
}

// Queries the value under root, then under HKEY_LOCAL_MACHINE. The data is
// returned only when it fits cbBuf.
BOOL QueryWithFallback(HKEY root, LPCWSTR subKey, LPCWSTR valueName, BYTE* buf, DWORD cbBuf, DWORD* cbGot,
                       DWORD* type)
{
    if (!root)
        return FALSE;
    const HKEY roots[2] = {root, HKEY_LOCAL_MACHINE};
    for (HKEY r : roots)
    {
        HKEY h = NULL;
        if (::RegOpenKeyExW(r, subKey, 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS)
            continue;
        // Reset for each root, because a failed query may have overwritten it with the size it
        // needs.
        DWORD cb = cbBuf;
        DWORD t = REG_NONE;
        LONG rc = ::RegQueryValueExW(h, valueName, NULL, &t, buf, &cb);
        ::RegCloseKey(h);
        // Data larger than the buffer is an error as well, so the search goes on with the machine
        // hive.
        if (rc == ERROR_SUCCESS)
        {
            *cbGot = cb;
            if (type)
                *type = t;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL SetValue(HKEY root, LPCWSTR subKey, LPCWSTR valueName, DWORD type, const void* data, DWORD cb)
{
    if (!root)
        return FALSE;
    HKEY h = NULL;
    // Creates missing key levels, so a first write needs no preparation.
    if (::RegCreateKeyExW(root, subKey, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_WRITE, NULL, &h, NULL) !=
        ERROR_SUCCESS)
        return FALSE;
    // Gives the call a valid pointer when there are no bytes to store.
    static const BYTE s_none[2] = {0, 0};
    LONG rc = ::RegSetValueExW(h, valueName, 0, type, data ? (const BYTE*)data : s_none, cb);
    ::RegCloseKey(h);
    return rc == ERROR_SUCCESS;
}

// Reads a 4-byte value; shorter data replaces only the low-order bytes.
BOOL ReadDword(HKEY root, LPCWSTR subKey, LPCWSTR valueName, DWORD* value)
{
    BYTE buf[4];
    DWORD got = 0;
    if (!QueryWithFallback(root, subKey, valueName, buf, sizeof(buf), &got, NULL))
        return FALSE;
    // At most 4 bytes arrive, as longer data fails the query. One stored byte 05 over a cached
    // 0x00000100 gives 0x00000105; zero bytes leave the value as it was and still count as read.
    memcpy(value, buf, got);
    return TRUE;
}

// Stores text of the bytes read, at most kMaxChars characters, terminated.
void TextFromBytes(WCHAR* dst, const BYTE* src, DWORD cb)
{
    // An odd last byte is dropped: 5 bytes give 2 characters. Registry data may lack a terminator,
    // so one is added, and dst needs room for kMaxChars + 1 characters.
    DWORD n = cb / sizeof(WCHAR);
    if (n > CRegString::kMaxChars)
        n = CRegString::kMaxChars;
    memcpy(dst, src, n * sizeof(WCHAR));
    dst[n] = 0;
}

// NULL becomes empty text and longer text is cut without notice.
void CopyText(WCHAR* dst, LPCWSTR src)
{
    size_t n = src ? wcslen(src) : 0;
    if (n > CRegString::kMaxChars)
        n = CRegString::kMaxChars;
    if (n)
        memcpy(dst, src, n * sizeof(WCHAR));
    dst[n] = 0;
}

} // namespace

// ---- CRegFlag ----

CRegFlag::CRegFlag(HKEY root, LPCWSTR subKey, LPCWSTR valueName, BOOL bWriteThrough)
    : m_bWriteThrough(bWriteThrough), m_hRoot(root), m_dwValue(0)
{
    // Both copies can clear m_hRoot, so it has to be initialised before them.
    CopyName(m_szSubKey, 512, subKey, &m_hRoot);
    CopyName(m_szValueName, 128, valueName, &m_hRoot);
}

BOOL CRegFlag::Read()
{
    return ReadDword(m_hRoot, m_szSubKey, m_szValueName, &m_dwValue);
}

BOOL CRegFlag::Write()
{
    return SetValue(m_hRoot, m_szSubKey, m_szValueName, REG_BINARY, &m_dwValue, sizeof(m_dwValue));
}

DWORD CRegFlag::Get()
{
    // With write-through each Get queries again and picks up outside changes; if that fails, the
    // last cached value is returned.
    if (m_bWriteThrough)
        Read();
    return m_dwValue;
}

CRegFlag& CRegFlag::Set(DWORD value)
{
    m_dwValue = value;
    // The result of the write is dropped; call Write directly to learn whether it worked.
    if (m_bWriteThrough)
        Write();
    return *this;
}

// ---- CRegDword ----

CRegDword::CRegDword(HKEY root, LPCWSTR subKey, LPCWSTR valueName, BOOL bWriteThrough)
    : m_bWriteThrough(bWriteThrough), m_hRoot(root), m_dwValue(0)
{
    CopyName(m_szSubKey, 512, subKey, &m_hRoot);
    CopyName(m_szValueName, 128, valueName, &m_hRoot);
}

BOOL CRegDword::Read()
{
    return ReadDword(m_hRoot, m_szSubKey, m_szValueName, &m_dwValue);
}

BOOL CRegDword::Write()
{
    return SetValue(m_hRoot, m_szSubKey, m_szValueName, REG_DWORD, &m_dwValue, sizeof(m_dwValue));
}

CRegDword& CRegDword::Set(DWORD value)
{
    m_dwValue = value;
    if (m_bWriteThrough)
        Write();
    return *this;
}

// ---- CRegString ----

CRegString::CRegString(HKEY root, LPCWSTR subKey, LPCWSTR valueName, BOOL bWriteThrough)
    : m_bWriteThrough(bWriteThrough), m_hRoot(root)
{
    CopyName(m_szSubKey, 512, subKey, &m_hRoot);
    CopyName(m_szValueName, 128, valueName, &m_hRoot);
    // Keeps the text valid and empty if no Read succeeds.
    m_szValue[0] = 0;
}

BOOL CRegString::Read()
{
    WCHAR buf[1024];
    DWORD got = 0;
    // Text that does not fit buf makes Read fail instead of being cut.
    if (!QueryWithFallback(m_hRoot, m_szSubKey, m_szValueName, (BYTE*)buf, sizeof(buf), &got, NULL))
        return FALSE;
    TextFromBytes(m_szValue, (const BYTE*)buf, got);
    return TRUE;
}

BOOL CRegString::Write()
{
    return SetValue(m_hRoot, m_szSubKey, m_szValueName, REG_SZ, m_szValue, (DWORD)(wcslen(m_szValue) * sizeof(WCHAR)));
}

CRegString& CRegString::Set(LPCWSTR value)
{
    // Copying the buffer onto itself would be an overlapping memcpy, so passing the object's own
    // text skips the copy and only writes.
    if (value != m_szValue)
        CopyText(m_szValue, value);
    if (m_bWriteThrough)
        Write();
    return *this;
}

// Case-sensitive comparison with the cached text; it does not read the registry, and NULL equals
// empty.
BOOL CRegString::IsEqual(LPCWSTR text) const
{
    return wcscmp(m_szValue, text ? text : L"") == 0;
}

// ---- CRegProtectedString ----

CRegProtectedString::CRegProtectedString(HKEY root, LPCWSTR subKey, LPCWSTR valueName, BOOL bWriteThrough)
    : m_bWriteThrough(bWriteThrough), m_hRoot(root)
{
    CopyName(m_szSubKey, 512, subKey, &m_hRoot);
    CopyName(m_szValueName, 128, valueName, &m_hRoot);
    m_szValue[0] = 0;
}

// Clears the decrypted text; unlike a plain memset, this call is not optimised away for an object
// about to vanish.
CRegProtectedString::~CRegProtectedString()
{
    ::SecureZeroMemory(m_szValue, sizeof(m_szValue));
}

BOOL CRegProtectedString::Read()
{
    BYTE buf[2048];
    DWORD got = 0;
    DWORD type = REG_NONE;
    // The type is needed below to tell clear text from a blob that cannot be decrypted.
    if (!QueryWithFallback(m_hRoot, m_szSubKey, m_szValueName, buf, sizeof(buf), &got, &type))
        return FALSE;
    if (got == 0)
        return TRUE;                     // stored empty text: the cached value stays

    DATA_BLOB in = {got, buf};
    DATA_BLOB out = {0, NULL};
    if (::CryptUnprotectData(&in, NULL, NULL, NULL, NULL, 0, &out))
    {
        // The API allocates the output, so it is wiped and freed here once the text is copied.
        TextFromBytes(m_szValue, out.pbData, out.cbData);
        ::SecureZeroMemory(out.pbData, out.cbData);
        ::LocalFree(out.pbData);
    }
    else if (type == REG_SZ || type == REG_EXPAND_SZ)
        TextFromBytes(m_szValue, buf, got);  // clear text preset by an installer or older version
    else
        m_szValue[0] = 0;                // a blob of another user or machine: no usable text
    ::SecureZeroMemory(buf, sizeof(buf));
    // Also TRUE when decryption failed, so callers get empty text rather than a missing value.
    return TRUE;
}

BOOL CRegProtectedString::Write()
{
    DWORD cch = (DWORD)wcslen(m_szValue);
    // Empty text is stored as zero bytes without encryption, the case Read handles through got ==
    // 0.
    if (cch == 0)
        return SetValue(m_hRoot, m_szSubKey, m_szValueName, REG_SZ, NULL, 0);

    // The terminator is left out, so "abc" is encrypted as 6 bytes; TextFromBytes adds it again on
    // reading.
    DATA_BLOB in = {cch * (DWORD)sizeof(WCHAR), (BYTE*)m_szValue};
    DATA_BLOB out = {0, NULL};
    // On failure nothing is written: the old value stays and the clear text does not reach the
    // registry.
    if (!::CryptProtectData(&in, kProtectDescription, NULL, NULL, NULL, 0, &out))
        return FALSE;
    BOOL ok = SetValue(m_hRoot, m_szSubKey, m_szValueName, REG_BINARY, out.pbData, out.cbData);
    ::LocalFree(out.pbData);
    return ok;
}

CRegProtectedString& CRegProtectedString::Set(LPCWSTR value)
{
    if (value != m_szValue)
        CopyText(m_szValue, value);
    if (m_bWriteThrough)
        Write();
    return *this;
}

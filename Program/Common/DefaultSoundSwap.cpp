/*
 * Replaces the default value of a registry key with the path of a silent sound and later puts the
 * earlier value back. Mute reads the value, stores it under a backup key and only then overwrites
 * it; Restore writes it back and deletes the backup. A valid m_saved marks a swap made by this
 * object, while the backup key outlives the process and lets a later run recover. In a Value,
 * dwState is 0 when the key is absent, 1 when only its default value is absent and 2 when there is
 * data.
 */
#include "Program/Common/DefaultSoundSwap.h"

#include "Program/Common/DumpMsg.h"


namespace {

// Owns one open key. Open and Create close the former key first, so an object can be reused.
class CRegKey
{
public:
    CRegKey() : m_h(NULL) {}
    ~CRegKey() { Close(); }
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;
    LONG Open(HKEY root, LPCWSTR path, REGSAM access)
    {
        Close();
        return RegOpenKeyExW(root, path, 0, access, &m_h);
    }
    LONG Create(HKEY root, LPCWSTR path, REGSAM access)
    {
        Close();
        return RegCreateKeyExW(root, path, 0, NULL, REG_OPTION_NON_VOLATILE, access, NULL, &m_h, NULL);
    }
    void Close()
    {
        if (m_h)
            RegCloseKey(m_h);
        m_h = NULL;
    }
    operator HKEY() const { return m_h; }

private:
    HKEY m_h;
};

// Reads one value of any type; ERROR_FILE_NOT_FOUND when absent.
LONG QueryValue(HKEY key, LPCWSTR name, DWORD* type, std::vector<BYTE>& data, DWORD maxBytes)
{
    // The size is asked first and the data read second; a value that grows in between gives
    // ERROR_MORE_DATA and another attempt, four at most.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        DWORD size = 0;
        LONG rc = RegQueryValueExW(key, name, NULL, type, NULL, &size);
        if (rc != ERROR_SUCCESS)
            return rc;
        // Checked before the buffer is allocated, so an oversized value costs no memory.
        if (size > maxBytes)
            return ERROR_FILE_TOO_LARGE;
        data.assign(size, 0);
        rc = RegQueryValueExW(key, name, NULL, type, size ? &data[0] : NULL, &size);
        if (rc == ERROR_SUCCESS)
        {
            data.resize(size);
            return rc;
        }
        if (rc != ERROR_MORE_DATA)
            return rc;
    }
    return ERROR_MORE_DATA;
}

BOOL IsTextType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

} // namespace

CString CDefaultSoundSwap::Value::Text() const
{
    if (dwState != 2 || !IsTextType(dwType) || data.size() < sizeof(WCHAR))
        return CString();
    const WCHAR* p = reinterpret_cast<const WCHAR*>(&data[0]);
    int n = (int)(data.size() / sizeof(WCHAR));
    int len = 0;
    // Registry text need not end in a null, so the scan also stops at the end of the data.
    while (len < n && p[len])
        ++len;
    return CString(p, len);
}

CDefaultSoundSwap::CDefaultSoundSwap(HKEY root, LPCWSTR soundKey, LPCWSTR backupKey)
    : m_hRoot(root), m_strSoundKey(soundKey), m_strBackupKey(backupKey)
{
}

// FALSE is kept for real read failures. A missing key or value is a valid answer (state 0 or 1),
// because Restore has to reproduce that absence.
BOOL CDefaultSoundSwap::ReadValue(HKEY root, LPCWSTR soundKey, Value& out)
{
    out = Value();
    CRegKey key;
    LONG rc = key.Open(root, soundKey, KEY_QUERY_VALUE);
    if (rc == ERROR_FILE_NOT_FOUND)
    {
        out.bValid = TRUE;
        out.dwState = 0;
        return TRUE;
    }
    if (rc != ERROR_SUCCESS)
        return FALSE;
    rc = QueryValue(key, NULL, &out.dwType, out.data, kMaxValueBytes);
    if (rc == ERROR_FILE_NOT_FOUND)
    {
        out.bValid = TRUE;
        out.dwState = 1;
        out.dwType = REG_NONE;
        return TRUE;
    }
    if (rc != ERROR_SUCCESS)
        return FALSE;
    out.bValid = TRUE;
    out.dwState = 2;
    return TRUE;
}

DWORD CDefaultSoundSwap::__MissingLevels() const
{
    // Counts the trailing levels of the key path that do not exist.
    DWORD levels = 0;
    CString path(m_strSoundKey);
    while (!path.IsEmpty())
    {
        CRegKey key;
        // Climbs from the full path: for A\B\C with only A present, C and B are counted, giving 2.
        // Any error other than "not found" ends the count as if the level existed.
        if (key.Open(m_hRoot, path, KEY_QUERY_VALUE) != ERROR_FILE_NOT_FOUND)
            break;
        ++levels;
        int slash = path.ReverseFind(L'\\');
        path = slash > 0 ? path.Left(slash) : CString();
    }
    return levels;
}

// Succeeds only when each entry needed is present and well formed, so an incomplete backup counts
// as none.
BOOL CDefaultSoundSwap::__ReadBackup(Value& out) const
{
    out = Value();
    CRegKey key;
    if (key.Open(m_hRoot, m_strBackupKey, KEY_QUERY_VALUE) != ERROR_SUCCESS)
        return FALSE;
    DWORD type = 0;
    std::vector<BYTE> bytes;
    auto readDword = [&](LPCWSTR name, DWORD* v) {
        if (QueryValue(key, name, &type, bytes, 4) != ERROR_SUCCESS || type != REG_DWORD || bytes.size() != 4)
            return false;
        memcpy(v, &bytes[0], 4);
        return true;
    };
    if (!readDword(L"State", &out.dwState) || out.dwState > 2 || !readDword(L"Type", &out.dwType) ||
        !readDword(L"CreatedLevels", &out.dwCreatedLevels))
        return FALSE;
    // The type read here is discarded: Data is stored as REG_BINARY, and the original type comes
    // from the Type entry.
    if (out.dwState == 2 && QueryValue(key, L"Data", &type, out.data, kMaxValueBytes) != ERROR_SUCCESS)
        return FALSE;
    if (QueryValue(key, L"Silent", &type, bytes, 4096) != ERROR_SUCCESS || type != REG_SZ)
        return FALSE;
    // Two zero bytes form a wide null, in case the stored string has none.
    bytes.push_back(0);
    bytes.push_back(0);
    out.strSilent = reinterpret_cast<const WCHAR*>(&bytes[0]);
    out.bValid = TRUE;
    return TRUE;
}

BOOL CDefaultSoundSwap::__WriteBackup(const Value& value) const
{
    CRegKey key;
    if (key.Create(m_hRoot, m_strBackupKey, KEY_SET_VALUE) != ERROR_SUCCESS)
        return FALSE;
    // The chain stops at the first failed write. The value's bytes go in as raw binary, so any
    // registry type comes back exactly.
    BOOL ok = RegSetValueExW(key, L"State", 0, REG_DWORD, (const BYTE*)&value.dwState, 4) == ERROR_SUCCESS &&
              RegSetValueExW(key, L"Type", 0, REG_DWORD, (const BYTE*)&value.dwType, 4) == ERROR_SUCCESS &&
              RegSetValueExW(key, L"CreatedLevels", 0, REG_DWORD, (const BYTE*)&value.dwCreatedLevels, 4) ==
                  ERROR_SUCCESS &&
              RegSetValueExW(key, L"Data", 0, REG_BINARY, value.data.empty() ? NULL : &value.data[0],
                             (DWORD)value.data.size()) == ERROR_SUCCESS &&
              RegSetValueExW(key, L"Silent", 0, REG_SZ, (const BYTE*)value.strSilent.GetString(),
                             (DWORD)((value.strSilent.GetLength() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
    return ok;
}

void CDefaultSoundSwap::__DeleteBackup() const
{
    RegDeleteKeyW(m_hRoot, m_strBackupKey);
}

BOOL CDefaultSoundSwap::__WriteSilent(LPCWSTR silentPath) const
{
    CRegKey key;
    // Create also makes missing levels of the path, the ones dwCreatedLevels records for Restore
    // to remove.
    if (key.Create(m_hRoot, m_strSoundKey, KEY_SET_VALUE) != ERROR_SUCCESS)
        return FALSE;
    DWORD bytes = (DWORD)((wcslen(silentPath) + 1) * sizeof(WCHAR));
    return RegSetValueExW(key, NULL, 0, REG_SZ, (const BYTE*)silentPath, bytes) == ERROR_SUCCESS;
}

BOOL CDefaultSoundSwap::Mute(LPCWSTR silentPath)
{
    if (!silentPath || !*silentPath)
        return FALSE;
    // Already swapped by this object: the silent path of the first call is written again and
    // nothing is saved, or the silent sound would be taken for the user's.
    if (m_saved.bValid)
        return __WriteSilent(m_saved.strSilent);

    Value current;
    if (!ReadValue(m_hRoot, m_strSoundKey, current))
    {
        DUMP_MSG(L"Default sound cannot be read; not swapped\n");
        return FALSE;
    }
    Value backup;
    if (__ReadBackup(backup))
    {
        if (current.dwState == 2 && current.Text().CompareNoCase(backup.strSilent) == 0)
        {
            // An earlier run swapped and never restored: what it saved is the user's sound.
            DUMP_MSG(L"Default sound of an earlier run recovered\n");
            m_saved = backup;
            // The silent path may differ from that of the earlier run. The backup is rewritten
            // with the new one, since Restore and later runs recognise the swap by comparing
            // against it.
            m_saved.strSilent = silentPath;
            if (!__WriteBackup(m_saved) || !__WriteSilent(silentPath))
                return FALSE;
            return TRUE;
        }
        // The current sound is not the silent one, so this backup is out of date and the current
        // value is saved instead.
        __DeleteBackup();
    }

    // Counted before __WriteSilent creates the key; afterwards no level would be missing.
    current.dwCreatedLevels = current.dwState == 0 ? __MissingLevels() : 0;
    current.strSilent = silentPath;
    // The backup is written before the sound, so that no state loses the user's value.
    if (!__WriteBackup(current))
    {
        DUMP_MSG(L"Default sound backup cannot be written; not swapped\n");
        __DeleteBackup();
        return FALSE;
    }
    // Set before the sound is written, so that Restore can still remove the backup if that write
    // fails.
    m_saved = current;
    return __WriteSilent(silentPath);
}

BOOL CDefaultSoundSwap::Restore()
{
    if (!m_saved.bValid)
        return FALSE;
    Value saved = m_saved;
    // Cleared up front, so a second Restore returns FALSE. If restoring fails, the backup key
    // stays and the next Mute can recover from it.
    m_saved = Value();

    Value current;
    // A failed read does not count as a change; restoring goes ahead.
    if (ReadValue(m_hRoot, m_strSoundKey, current) &&
        !(current.dwState == 2 && current.Text().CompareNoCase(saved.strSilent) == 0))
    {
        // Someone chose another sound while the swap lasted: keep that choice.
        DUMP_MSG(L"Default sound changed meanwhile; kept\n");
        __DeleteBackup();
        return TRUE;
    }

    BOOL ok = TRUE;
    if (saved.dwState == 2)
    {
        CRegKey key;
        ok = key.Create(m_hRoot, m_strSoundKey, KEY_SET_VALUE) == ERROR_SUCCESS &&
             RegSetValueExW(key, NULL, 0, saved.dwType, saved.data.empty() ? NULL : &saved.data[0],
                            (DWORD)saved.data.size()) == ERROR_SUCCESS;
    }
    else
    {
        CRegKey key;
        if (key.Open(m_hRoot, m_strSoundKey, KEY_SET_VALUE) == ERROR_SUCCESS)
        {
            LONG rc = RegDeleteValueW(key, NULL);
            // A value that is already gone is the wanted state.
            ok = rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
        }
        // Closed before the deletions, because a deleted key lingers until its last handle is
        // closed.
        key.Close();
        CString path(m_strSoundKey);
        // With A\B\C and two created levels, C goes first, then B, and A stays. State 1 has no
        // created levels, so only the value is removed.
        for (DWORD level = 0; ok && level < saved.dwCreatedLevels && !path.IsEmpty(); ++level)
        {
            // Only empty keys go; a key someone filled meanwhile stays.
            if (RegDeleteKeyW(m_hRoot, path) != ERROR_SUCCESS)
                break;
            int slash = path.ReverseFind(L'\\');
            path = slash > 0 ? path.Left(slash) : CString();
        }
    }
    if (ok)
        __DeleteBackup();
    else
        DUMP_MSG(L"Default sound cannot be restored\n");
    return ok;
}

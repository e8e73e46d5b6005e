/*
 * Checks and unpacks the data of WM_COPYDATA messages. The readers test the size first, take texts
 * through FieldText, which insists on a terminator inside the field, and fill the caller's output
 * only once every check has passed. IsRendezvousFile is a separate step for a path such as the one
 * ReadCopyDataNotice returns, which that reader does not look up on disk.
 */
#include "Program/Core/CopyDataRecords.h"

#include <cstddef>

#include "Veilcast/Shared/ChannelProtocol.h"

namespace
{
// The text of a fixed field when it ends inside the field.
BOOL FieldText(const WCHAR* field, size_t chars, CString* out)
{
    // Never reads beyond chars. An empty field succeeds with an empty text, so callers that need
    // content test IsEmpty themselves.
    for (size_t i = 0; i < chars; ++i)
        if (field[i] == 0)
        {
            *out = CString(field, (int)i);
            return TRUE;
        }
    return FALSE;
}
} // namespace

BOOL ReadCopyDataNotice(const COPYDATASTRUCT* data, CopyDataNotice* out)
{
    if (!data || !out || !data->lpData || data->cbData != sizeof(WcsNotifyRecord))
        return FALSE;
    WcsNotifyRecord record;
    memcpy(&record, data->lpData, sizeof(record));
    CopyDataNotice n;
    if (!FieldText(record.rendezvousPath, 260, &n.rendezvousPath) ||
        !FieldText(record.instanceName, 260, &n.instanceName) || n.instanceName.IsEmpty())
        return FALSE;
    *out = n;
    return TRUE;
}

BOOL IsRendezvousFile(LPCWSTR path)
{
    if (!path || !path[0])
        return FALSE;
    DWORD attributes = ::GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return FALSE;
    // The virtual camera writes it into the user's temporary folder.
    WCHAR temp[MAX_PATH] = {0}, tempLong[MAX_PATH] = {0}, fileLong[MAX_PATH] = {0};
    // Both paths are brought to their long form, so an 8.3 spelling of the folder still matches.
    if (!::GetTempPathW(MAX_PATH, temp) || !::GetLongPathNameW(temp, tempLong, MAX_PATH) ||
        !::GetLongPathNameW(path, fileLong, MAX_PATH))
        return FALSE;
    WCHAR* name = wcsrchr(fileLong, L'\\');
    size_t folderChars = wcslen(tempLong);
    if (folderChars && tempLong[folderChars - 1] == L'\\')
        --folderChars;
    // The last backslash must sit where the folder ends, which rules out subfolders. With C:\Temp
    // that is index 7: C:\Temp\a.dat passes, C:\Temp\x\a.dat has it at 9 and fails.
    if (!name || (size_t)(name - fileLong) != folderChars || _wcsnicmp(fileLong, tempLong, folderChars) != 0)
        return FALSE;
    // Full sharing lets the open succeed while another process has the file open for writing.
    HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    ChannelInfoHeader header;
    DWORD read = 0;
    BOOL ok = ::ReadFile(file, &header, sizeof(header), &read, NULL) && read == sizeof(header);
    ::CloseHandle(file);
    return ok && header.magic == WCS_FILE_MAGIC && header.word1 == 1 && header.word2 == 2;
}

BOOL ReadCopyDataDeviceInfo(const COPYDATASTRUCT* data, CString* monikerName)
{
    if (!data || !data->lpData || data->cbData != sizeof(HRESULT) + sizeof(CaptureDeviceRecord))
        return FALSE;
    CaptureDeviceRecord record;
    // Copied out because the record follows a 4-byte HRESULT and may not be aligned.
    memcpy(&record, (const BYTE*)data->lpData + sizeof(HRESULT), sizeof(record));
    CString moniker;
    if (!FieldText(record.monikerName, 260, &moniker))
        return FALSE;
    if (monikerName)
        *monikerName = moniker;
    return TRUE;
}

BOOL ReadCopyDataFolder(const COPYDATASTRUCT* data, CString* folder)
{
    if (!data || !data->lpData || data->cbData < sizeof(WCHAR) || (data->cbData % sizeof(WCHAR)) != 0)
        return FALSE;
    size_t chars = data->cbData / sizeof(WCHAR);
    // Longer data is accepted, but the terminator must lie within the first MAX_PATH characters.
    if (chars > MAX_PATH)
        chars = MAX_PATH;
    CString text;
    if (!FieldText((const WCHAR*)data->lpData, chars, &text) || text.IsEmpty())
        return FALSE;
    DWORD attributes = ::GetFileAttributesW(text);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return FALSE;
    if (folder)
        *folder = text;
    return TRUE;
}

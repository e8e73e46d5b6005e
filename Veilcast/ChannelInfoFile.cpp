/*
 * Builds the object names of a channel, and writes and reads a binary file that carries them
 * together with a device list. Build lays out a fixed part, then a block of device names, then a
 * block of full records; Read walks the same layout, so a change to one must be matched in the
 * other. Write stores the bytes from Build and deletes the file if that fails. Read copies
 * structures out of the buffer and terminates their texts before handing them over, since a file
 * need not contain the terminators.
 */
#include "Veilcast/ChannelInfoFile.h"

#include <string.h>
#include <strsafe.h>

namespace {

void CopyText(WCHAR* dst, size_t chars, LPCWSTR src)
{
    // Clearing the whole array matters because it is written to the file in full; otherwise the
    // bytes after the text would be stale memory. Longer texts are cut to chars - 1 characters.
    memset(dst, 0, chars * sizeof(WCHAR));
    if (src != NULL)
        StringCchCopyNW(dst, chars, src, chars - 1);
}

BOOL FormatName(WCHAR* dst, LPCWSTR base, LPCWSTR suffix)
{
    memset(dst, 0, WCS_OBJECT_NAME_CHARS * sizeof(WCHAR));
    // A name that does not fit makes this fail, so a cut-off name is never reported as success.
    return SUCCEEDED(StringCchPrintfW(dst, WCS_OBJECT_NAME_CHARS, WCS_NAME_FORMAT, base, suffix));
}

// Makes a text read from a file end inside its array.
void Terminate(WCHAR* text, size_t chars) { text[chars - 1] = L'\0'; }

}  // namespace

BOOL BuildChannelNames(LPCWSTR suffix, ChannelNames* names)
{
    if (suffix == NULL)
        suffix = L"";
    BOOL ok = wcslen(suffix) <= (size_t)WCS_MAX_SUFFIX_CHARS &&
              FormatName(names->wszWriteMutexName, WCS_NAME_MUTEX1, suffix) &&
              FormatName(names->wszWriteEventName, WCS_NAME_EVENT1, suffix) &&
              FormatName(names->wszReadMutexName, WCS_NAME_MUTEX2, suffix) &&
              FormatName(names->wszReadEventName, WCS_NAME_EVENT2, suffix) &&
              FormatName(names->wszProcessMsgEventName, WCS_NAME_REPLY_EVENT1, suffix) &&
              FormatName(names->wszSharedWriteMemoryName, WCS_NAME_MEMORY1, suffix) &&
              FormatName(names->wszSharedReadMemoryName, WCS_NAME_MEMORY2, suffix) &&
              FormatName(names->wszOutputFrameReadMutexName, WCS_NAME_MUTEX3, suffix) &&
              FormatName(names->wszOutputFrameReadEventName, WCS_NAME_EVENT3, suffix) &&
              FormatName(names->wszOutputFrameSharedReadMemoryName, WCS_NAME_MEMORY3, suffix);
    // The chain stops at the first failure with some names already set; clearing them all keeps a
    // caller from using a partial set.
    if (!ok)
        memset(names, 0, sizeof(*names));
    return ok;
}

// The index stays -1 when Read stops before the device part.
ChannelInfoContent::ChannelInfoContent() : selectedIndex(-1)
{
    memset(&header, 0, sizeof(header));
    memset(&names, 0, sizeof(names));
}

std::vector<BYTE> CChannelInfoFile::Build(LPCWSTR filterFolder, LPCWSTR hostExeName, const ChannelNames& names,
                                          const CaptureDeviceRecord* devices, int count, int selectedIndex)
{
    // Without a device array the file is still complete, just with no entries.
    if (count < 0 || devices == NULL)
        count = 0;
    std::vector<BYTE> bytes(WcsInfoFileSize((DWORD)count), 0);
    ChannelInfoFixed fixed;
    memset(&fixed, 0, sizeof(fixed));
    fixed.header.magic = WCS_FILE_MAGIC;
    fixed.header.word1 = 1;
    fixed.header.word2 = 2;
    CopyText(fixed.header.filterFolder, 260, filterFolder);
    CopyText(fixed.header.hostExeName, 256, hostExeName);
    fixed.names = names;
    fixed.deviceCount = count;
    fixed.selectedIndex = selectedIndex;
    memcpy(bytes.data(), &fixed, sizeof(fixed));

    BYTE* nameArea = bytes.data() + sizeof(fixed);
    // With 3 devices, the names take slots 0 to 2 and the first record starts right after slot 2.
    // Each friendly name is thus stored twice, once here and once in its record.
    BYTE* recordArea = nameArea + (size_t)count * WCS_INFO_DEVICE_NAME_BYTES;
    for (int i = 0; i < count; ++i) {
        CaptureDeviceRecord record;
        CopyText(record.friendlyName, 256, devices[i].friendlyName);
        CopyText(record.devicePath, 260, devices[i].devicePath);
        CopyText(record.monikerName, 260, devices[i].monikerName);
        memcpy(nameArea + (size_t)i * WCS_INFO_DEVICE_NAME_BYTES, record.friendlyName, WCS_INFO_DEVICE_NAME_BYTES);
        memcpy(recordArea + (size_t)i * sizeof(record), &record, sizeof(record));
    }
    return bytes;
}

HRESULT CChannelInfoFile::Write(LPCWSTR path, LPCWSTR filterFolder, LPCWSTR hostExeName, const ChannelNames& names,
                                const CaptureDeviceRecord* devices, int count, int selectedIndex)
{
    if (path == NULL || path[0] == L'\0')
        return E_INVALIDARG;
    std::vector<BYTE> bytes = Build(filterFolder, hostExeName, names, devices, count, selectedIndex);
    HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return HRESULT_FROM_WIN32(GetLastError());
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, NULL) && written == bytes.size();
    // Taken before CloseHandle, which could replace the error code. A short write may leave no
    // error set, which is why E_FAIL is the fallback below.
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    if (!CloseHandle(file) && ok) {
        ok = FALSE;
        error = GetLastError();
    }
    if (!ok) {
        // Deleting works only after the handle is closed, as it was opened without delete sharing.
        DeleteFileW(path);
        return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL;
    }
    return S_OK;
}

HRESULT CChannelInfoFile::Read(LPCWSTR path, ChannelInfoContent* content)
{
    if (path == NULL || content == NULL)
        return E_INVALIDARG;
    *content = ChannelInfoContent();
    // Sharing write access lets the open succeed while a writer still has the file open.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return HRESULT_FROM_WIN32(GetLastError());
    HRESULT hr = E_FAIL;
    DWORD size = GetFileSize(file, NULL);
    std::vector<BYTE> bytes;
    // The lower bound covers the header and names, which are copied below without a further check.
    // The upper bound, 16 MiB, limits the allocation.
    if (size != INVALID_FILE_SIZE && size >= sizeof(ChannelInfoHeader) + sizeof(ChannelNames) && size <= 0x1000000) {
        bytes.resize(size);
        DWORD read = 0;
        if (ReadFile(file, bytes.data(), size, &read, NULL) && read == size)
            hr = S_OK;
    }
    CloseHandle(file);
    if (FAILED(hr))
        return hr;

    memcpy(&content->header, bytes.data(), sizeof(content->header));
    memcpy(&content->names, bytes.data() + sizeof(content->header), sizeof(content->names));
    Terminate(content->header.filterFolder, 260);
    Terminate(content->header.hostExeName, 256);
    // Treats the names as one run of ten equal arrays, so this one must stay first in ChannelNames
    // and the count must follow any name added there.
    WCHAR* name = content->names.wszWriteMutexName;
    for (int i = 0; i < 10; ++i)
        Terminate(name + i * WCS_OBJECT_NAME_CHARS, WCS_OBJECT_NAME_CHARS);
    // Such a file supplies only header and names: the result is S_OK with an empty device list.
    // Build writes 1 and 2 here, so its files go on to the device part.
    if (content->header.word1 < 1 || content->header.word2 < 1)
        return S_OK;

    if (size < sizeof(ChannelInfoFixed))
        return E_FAIL;
    ChannelInfoFixed fixed;
    memcpy(&fixed, bytes.data(), sizeof(fixed));
    const DWORD perDevice = WCS_INFO_DEVICE_NAME_BYTES + sizeof(CaptureDeviceRecord);
    // Dividing the remaining size avoids the overflow that multiplying a huge count could cause.
    // If the rest holds two and a half devices, the quotient is 2 and a count of 3 is refused. The
    // size check above keeps the subtraction from wrapping.
    if (fixed.deviceCount < 0 || (DWORD)fixed.deviceCount > (size - sizeof(ChannelInfoFixed)) / perDevice)
        return E_FAIL;
    content->selectedIndex = fixed.selectedIndex;
    const BYTE* nameArea = bytes.data() + sizeof(fixed);
    const BYTE* recordArea = nameArea + (size_t)fixed.deviceCount * WCS_INFO_DEVICE_NAME_BYTES;
    for (int i = 0; i < fixed.deviceCount; ++i) {
        WCHAR deviceName[256];
        memcpy(deviceName, nameArea + (size_t)i * WCS_INFO_DEVICE_NAME_BYTES, sizeof(deviceName));
        Terminate(deviceName, 256);
        content->deviceNames.push_back(deviceName);
        CaptureDeviceRecord record;
        memcpy(&record, recordArea + (size_t)i * sizeof(record), sizeof(record));
        Terminate(record.friendlyName, 256);
        Terminate(record.devicePath, 260);
        Terminate(record.monikerName, 260);
        content->devices.push_back(record);
    }
    return S_OK;
}

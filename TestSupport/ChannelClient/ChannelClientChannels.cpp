/*
 * Attaches a client to three shared-memory channels that another process has created, and sends
 * records through the first. OpenChannels collects the handles and views, and CloseChannel gives
 * back those of one channel. WriteChannelRecord makes one exchange at a time: lock, copy, signal,
 * unlock, wait for the reply event. That event carries no record number, so a second writer could
 * not tell whose record was taken.
 */
#include "TestSupport/ChannelClient/ChannelClientChannels.h"

#include <string.h>

#include <initializer_list>

BOOL OpenChannel(Channel& channel, LPCWSTR mutexName, LPCWSTR eventName, LPCWSTR memoryName, DWORD access)
{
    channel.mutex = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, mutexName);
    channel.event = OpenEventW(EVENT_ALL_ACCESS, FALSE, eventName);
    if (channel.mutex == NULL || channel.event == NULL)
        return FALSE;
    channel.mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, WCS_CHANNEL_SIZE, memoryName);
    // The call also succeeds for a new name, so the last error is what tells an existing section
    // from a new one, and it must be read at once.
    if (channel.mapping == NULL || GetLastError() != ERROR_ALREADY_EXISTS)
        return FALSE;
    channel.view = (BYTE*)MapViewOfFile(channel.mapping, access, 0, 0, WCS_CHANNEL_SIZE);
    return channel.view != NULL;
}

void CloseChannel(Channel& channel)
{
    if (channel.view != NULL)
        UnmapViewOfFile(channel.view);
    for (HANDLE h : { channel.mapping, channel.event, channel.mutex }) {
        if (h != NULL)
            CloseHandle(h);
    }
    // Back to null handles, so closing again does nothing.
    channel = Channel();
}

BOOL OpenChannels(const ChannelNames& names, Channel (&channels)[3], HANDLE* replyEvent)
{
    if (!OpenChannel(channels[0], names.wszWriteMutexName, names.wszWriteEventName, names.wszSharedWriteMemoryName,
                     FILE_MAP_WRITE) ||
        !OpenChannel(channels[1], names.wszReadMutexName, names.wszReadEventName, names.wszSharedReadMemoryName,
                     FILE_MAP_READ) ||
        !OpenChannel(channels[2], names.wszOutputFrameReadMutexName, names.wszOutputFrameReadEventName,
                     names.wszOutputFrameSharedReadMemoryName, FILE_MAP_READ))
        return FALSE;
    *replyEvent = OpenEventW(EVENT_ALL_ACCESS, FALSE, names.wszProcessMsgEventName);
    return *replyEvent != NULL;
}

BOOL LockChannel(const Channel& channel)
{
    DWORD locked = WaitForSingleObject(channel.mutex, kLockTimeoutMs);
    return locked == WAIT_OBJECT_0 || locked == WAIT_ABANDONED;
}

BOOL WriteChannelRecord(Channel& channel, HANDLE replyEvent, const BYTE* record, size_t size)
{
    if (size > WCS_CHANNEL_SIZE || !LockChannel(channel))
        return FALSE;
    memcpy(channel.view, record, size);
    SetEvent(channel.event);
    ReleaseMutex(channel.mutex);
    // The mutex is already free here, so the reader can lock the channel and take the record.
    if (WaitForSingleObject(replyEvent, kReplyTimeoutMs) != WAIT_OBJECT_0)
        return FALSE;
    ResetEvent(replyEvent);
    return TRUE;
}

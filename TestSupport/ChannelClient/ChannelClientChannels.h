// The client's end of a filter's channels, opened by the names its rendezvous file holds, as the
// main program opens them.
#pragma once
#include <windows.h>
#include <stddef.h>

#include "Veilcast/Shared/ChannelProtocol.h"

const DWORD kLockTimeoutMs = 2000;
const DWORD kReplyTimeoutMs = 5000;

struct Channel
{
    HANDLE mutex = NULL;
    HANDLE event = NULL;
    HANDLE mapping = NULL;
    BYTE* view = NULL;
};

// Opens a channel the filter made (a mapping made here would be a fresh, unrelated section).
BOOL OpenChannel(Channel& channel, LPCWSTR mutexName, LPCWSTR eventName, LPCWSTR memoryName, DWORD access);
void CloseChannel(Channel& channel);
// Opens channel 1 (written), channel 2 and the output-frame channel (read) into channels[0..2], and
// the event the filter sets once it has taken a channel-1 record. What opened stays on failure.
BOOL OpenChannels(const ChannelNames& names, Channel (&channels)[3], HANDLE* replyEvent);
// Takes the channel's mutex within kLockTimeoutMs (an abandoned mutex is taken too).
BOOL LockChannel(const Channel& channel);
// Writes one record on channel as the main program does and waits for the filter to take it.
BOOL WriteChannelRecord(Channel& channel, HANDLE replyEvent, const BYTE* record, size_t size);

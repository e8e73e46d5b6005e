// The control pipe of the channel test client: a test (or bench) steers a client that plays the
// main program against a real filter instance. One request, one answer, each
// {u32 op or status, u32 size, bytes}.
//   ChannelClient.exe /pipe <name> [/class <window class>] [/open <rendezvous file>]
#pragma once
#include <stdint.h>

enum ClientPipeOp : uint32_t
{
    kPipeHello = 1,         // -> {u32 window, u32 process id, u32 channels open}
    kPipeOpen = 2,          // {WCHAR path[260]}: opens the channels the rendezvous file names
    kPipeSend = 3,          // {record}: written on channel 1 with the client handshake
    kPipeNextCopyData = 4,  // {u32 timeout ms} -> {u32 dwData, u32 cbData, data}
    kPipeNextMessage = 5,   // {u32 timeout ms} -> {u32 code, u32 size, payload} from channel 2
    kPipeReadImage = 6,     // {i32 channel, u32 timeout ms}: waits for a ready block ->
                            // {WcsImageBlockHeader, pixels}
    kPipeSetAnswer = 7,     // {i32}: what the window answers CHANGETOIMMODE and QUITMSG
    kPipeFuzz = 8,          // {u32 seed, u32 count} -> {u32 written, u32 acknowledged}
    kPipeRoundTrip = 9,     // {u32 count, record}: sends the get record count times, each until
                            // its reply arrives -> {u32 done, u32 median us, u32 min us}
    kPipeFrameTimes = 10,   // {u32 frames, u32 timeout ms}: watches channel 3 -> {u32 seen,
                            // u32 mean interval us}
    kPipeQuit = 11,
    kPipeClear = 12,        // forgets queued replies and messages
    kPipeHang = 14,         // {u32 ms}: answers, then neither pumps nor reads for ms (a hung peer)
    kPipeFrameTicks = 13,   // {u32 frames, u32 timeout ms}: watches channel 3 -> per new frame
                            // {i64 frame time, u32 GetTickCount when seen}
};

enum ClientPipeStatus : uint32_t
{
    kPipeOk = 0,
    kPipeTimeout = 1,
    kPipeFailed = 2,
};

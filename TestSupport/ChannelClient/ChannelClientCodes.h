// Record codes between the channel test client and a test, outside the product's code space.
#pragma once
#include <stdint.h>

// Client to test (channel 1): {u32 client window, u32 process id} once the channels are open.
const uint32_t kClientHello = 0x7F01;
// Test to client (channel 2): end.
const uint32_t kClientQuit = 0x7F02;
// Test to client (channel 2): read the image block of channel {i32 channel}, answered on
// channel 1 with kClientImage.
const uint32_t kClientReadImage = 0x7F03;
// {i32 channel, u32 status, u32 code, i32 width, i32 height, i32 stride, u32 imageBytes,
//  u32 frameTime low, u32 frameTime high, u32 FNV-1a of the pixels}
const uint32_t kClientImage = 0x7F04;
// Client to test: a WM_COPYDATA the client's window received {u32 dwData, u32 cbData, data}.
const uint32_t kClientCopyData = 0x7F05;
// Client to test: the client's writer timed out waiting for the reply event {u32 0}.
const uint32_t kClientBye = 0x7F06;

struct ClientImageReport
{
    int32_t channel;
    uint32_t status;
    uint32_t code;
    int32_t width;
    int32_t height;
    int32_t stride;
    uint32_t imageBytes;
    uint32_t frameTimeLow;
    uint32_t frameTimeHigh;
    uint32_t hash;
};

inline uint32_t ClientHash(const unsigned char* bytes, uint32_t count)
{
    uint32_t h = 2166136261u;
    for (uint32_t i = 0; i < count; ++i) {
        h ^= bytes[i];
        h *= 16777619u;
    }
    return h;
}

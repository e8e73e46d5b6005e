// The snapshot flash pictures, drawn over a frame in place (rows stride bytes apart, any order).
#pragma once
#include <windows.h>

#include <atomic>

#include "Platform/Com/CritSec.h"

// Step 0: every byte 255 (a white frame); step 1: every byte raised by 50, at most 255. Over
// height x stride bytes.
void BrightenFrame(BYTE* bits, int width, int height, int stride, int step);
// Everything outside a centred window black: at step 0 the middle half in each direction, at
// steps 1 and 2 the middle eighth.
void ShutterFrame(BYTE* bits, int width, int height, int stride, int bytesPerPixel, int step);
// Everything outside a centred circle black: radius height/6 at step 0, height/16 after.
void CircleFrame(BYTE* bits, int width, int height, int stride, int bytesPerPixel, int step);

// The flash that follows a snapshot: started by the snapshot call, drawn over the next output
// frames by the camera thread, one step a frame. Its lock is a leaf.
class CSnapshotFlash
{
public:
    CSnapshotFlash() = default;
    CSnapshotFlash(const CSnapshotFlash&) = delete;
    CSnapshotFlash& operator=(const CSnapshotFlash&) = delete;

    // 0: none (a running flash ends), 1: brighten, 2: shutter, 3: circle.
    void Start(int flash);
    // Draws the current step over a bottom-up RGB24 frame and moves on; TRUE when it drew one.
    BOOL Apply(BYTE* bits, int width, int height, int stride);

private:
    CCritSec m_csFlash;
    std::atomic<int> m_nFlashMode{ 0 };   // read without the lock for the frames without a flash
    int m_nBrightenStep = 0;
    int m_nShutterStep = 0;
};

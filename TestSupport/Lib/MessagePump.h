// Pumps the calling thread's messages until a condition holds or a time has passed.
#pragma once

#include <windows.h>

#include <functional>

namespace TestSupport
{

// True as soon as done() holds (checked after each pump), false after ms milliseconds.
inline bool PumpMessagesUntil(DWORD ms, const std::function<bool()>& done)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done())
            return true;
        const DWORD spent = GetTickCount() - start;
        if (spent >= ms)
            return false;
        MsgWaitForMultipleObjects(0, NULL, FALSE, ms - spent < 10 ? ms - spent : 10, QS_ALLINPUT);
    }
}

} // namespace TestSupport

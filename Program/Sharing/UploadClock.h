// The time source of the upload's chunk loop; tests give a scripted one.
#pragma once

#include <windows.h>

#include <functional>

class IUploadClock
{
public:
    // Milliseconds since start-up.
    virtual DWORD Now() = 0;
    virtual void Pause(DWORD ms) = 0;
    // Runs one write; returns how many milliseconds it took.
    virtual DWORD TimeWrite(const std::function<BOOL()>& write, BOOL* pbOk) = 0;
};

// The system's clock.
class CSystemUploadClock : public IUploadClock
{
public:
    DWORD Now() override { return GetTickCount(); }
    void Pause(DWORD ms) override { Sleep(ms); }
    DWORD TimeWrite(const std::function<BOOL()>& write, BOOL* pbOk) override
    {
        DWORD start = GetTickCount();
        *pbOk = write();
        return GetTickCount() - start;
    }
    static CSystemUploadClock* Instance()
    {
        static CSystemUploadClock s_clock;
        return &s_clock;
    }
};

// A wave-file player over MCI.
#pragma once

#include <windows.h>
#include <mmsystem.h>

class CWaveSound
{
public:
    enum
    {
        STATE_NEW = 1,
        STATE_PLAYING = 2,
        STATE_STOPPED = 3,
    };
    enum
    {
        MODE_PLAYING = 2,
        MODE_STOPPED = 3,
        MODE_PAUSED = 4,
        MODE_OTHER = 5,
        MODE_ENDED = 6,
    };

    CWaveSound();
    ~CWaveSound();

    CWaveSound(const CWaveSound&) = delete;
    CWaveSound& operator=(const CWaveSound&) = delete;

    // Opens the file on the wave-audio device (a 4-second buffer), sets
    // milliseconds and seeks to the start. Answers the opened flag.
    BOOL Open(LPCWSTR file);
    BOOL Play(DWORD fromMs);
    BOOL Stop();
    BOOL Close();
    DWORD GetLength();
    DWORD GetPosition();
    // 2 playing, 3 stopped, 4 paused, 5 other or error, 6 played to its end.
    int GetMode();

    DWORD GetLastMciError() const { return m_dwLastError; }
    BOOL IsOpened() const { return m_bOpened; }
    int GetState() const { return m_nState; }

private:
    DWORD __Status(DWORD item, DWORD_PTR* value);

    MCI_WAVE_OPEN_PARMSW m_openParams;
    MCI_SET_PARMS m_setParams;
    MCI_STATUS_PARMS m_statusParams;
    MCI_PLAY_PARMS m_playParams;
    MCI_SEEK_PARMS m_seekParams;
    DWORD m_dwLastError;
    int m_nState;
    BOOL m_bOpened;
};

/*
 * Plays one wave file at a time through MCI commands sent to the device ID that opening returned.
 * Open must succeed before the other commands do anything; they answer FALSE, 0 or MODE_OTHER
 * otherwise. m_nState records what the caller last asked for, while the device reports what it is
 * doing, and GetMode combines both. Commands overwrite m_dwLastError, so it describes only the
 * latest one.
 */
#include "Program/Common/WaveSound.h"

#include <string.h>

CWaveSound::CWaveSound()
    : m_dwLastError(0), m_nState(STATE_NEW), m_bOpened(FALSE)
{
    memset(&m_openParams, 0, sizeof(m_openParams));
    memset(&m_setParams, 0, sizeof(m_setParams));
    memset(&m_statusParams, 0, sizeof(m_statusParams));
    memset(&m_playParams, 0, sizeof(m_playParams));
    memset(&m_seekParams, 0, sizeof(m_seekParams));
}

CWaveSound::~CWaveSound()
{
    Close();
}

BOOL CWaveSound::Open(LPCWSTR file)
{
    // The old device is closed first because its ID would be lost when m_openParams is cleared.
    if (m_bOpened)
        Close();
    if (!file)
        return FALSE;
    memset(&m_openParams, 0, sizeof(m_openParams));
    // With MCI_OPEN_TYPE_ID the pointer field carries a numeric device type instead of a string.
    m_openParams.lpstrDeviceType = (LPCWSTR)(DWORD_PTR)MCI_DEVTYPE_WAVEFORM_AUDIO;
    m_openParams.lpstrElementName = file;
    m_openParams.dwBufferSeconds = 4;
    m_dwLastError = mciSendCommandW(0, MCI_OPEN,
                                    MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_ELEMENT | MCI_WAVE_OPEN_BUFFER,
                                    (DWORD_PTR)&m_openParams);
    m_bOpened = m_dwLastError == 0 || m_dwLastError == MCIERR_DEVICE_OPEN;
    if (m_bOpened)
    {
        // Makes the start given to Play and the length and position read back count in
        // milliseconds.
        m_setParams.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
        m_dwLastError = mciSendCommandW(m_openParams.wDeviceID, MCI_SET, MCI_SET_TIME_FORMAT,
                                        (DWORD_PTR)&m_setParams);
        // Overwrites the result of setting the time format. Neither result changes the return
        // value, which depends on the open command alone.
        m_dwLastError = mciSendCommandW(m_openParams.wDeviceID, MCI_SEEK, MCI_SEEK_TO_START,
                                        (DWORD_PTR)&m_seekParams);
    }
    return m_bOpened;
}

BOOL CWaveSound::Play(DWORD fromMs)
{
    if (!m_bOpened)
        return FALSE;
    // Set before the command and kept even if it fails. Without MCI_WAIT the command returns while
    // the sound is still playing.
    m_nState = STATE_PLAYING;
    m_playParams.dwFrom = fromMs;
    m_dwLastError = mciSendCommandW(m_openParams.wDeviceID, MCI_PLAY, MCI_FROM, (DWORD_PTR)&m_playParams);
    return m_dwLastError == 0;
}

BOOL CWaveSound::Stop()
{
    if (!m_bOpened)
        return FALSE;
    m_nState = STATE_STOPPED;
    m_dwLastError = mciSendCommandW(m_openParams.wDeviceID, MCI_STOP, 0, 0);
    return m_dwLastError == 0;
}

BOOL CWaveSound::Close()
{
    if (!m_bOpened)
        return FALSE;
    m_nState = STATE_STOPPED;
    m_dwLastError = mciSendCommandW(m_openParams.wDeviceID, MCI_CLOSE, 0, 0);
    // Cleared whatever MCI answers, so a second Close, such as the destructor's, does nothing.
    m_bOpened = FALSE;
    return TRUE;
}

// Callers test m_bOpened first, since the device ID is used unchecked. The value counts only when
// the result is 0.
DWORD CWaveSound::__Status(DWORD item, DWORD_PTR* value)
{
    memset(&m_statusParams, 0, sizeof(m_statusParams));
    m_statusParams.dwItem = item;
    m_dwLastError = mciSendCommandW(m_openParams.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM,
                                    (DWORD_PTR)&m_statusParams);
    *value = m_statusParams.dwReturn;
    return m_dwLastError;
}

DWORD CWaveSound::GetLength()
{
    DWORD_PTR value = 0;
    // 0 also stands for a closed device or a failed query, not just for an empty sound.
    if (!m_bOpened || __Status(MCI_STATUS_LENGTH, &value) != 0)
        return 0;
    return (DWORD)value;
}

DWORD CWaveSound::GetPosition()
{
    DWORD_PTR value = 0;
    if (!m_bOpened || __Status(MCI_STATUS_POSITION, &value) != 0)
        return 0;
    return (DWORD)value;
}

int CWaveSound::GetMode()
{
    DWORD_PTR value = 0;
    if (!m_bOpened || __Status(MCI_STATUS_MODE, &value) != 0)
        return MODE_OTHER;
    switch (value)
    {
    // The device reports a stop in both cases. After Play runs out, m_nState is still
    // STATE_PLAYING, giving 6; after Stop it is STATE_STOPPED, giving 3. An opened but never
    // played file also gives 3.
    case MCI_MODE_STOP: return m_nState == STATE_PLAYING ? MODE_ENDED : MODE_STOPPED;
    case MCI_MODE_PLAY: return MODE_PLAYING;
    case MCI_MODE_PAUSE: return MODE_PAUSED;
    default: return MODE_OTHER;
    }
}

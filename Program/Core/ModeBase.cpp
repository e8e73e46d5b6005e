/*
 * Plays the shutter sound and runs the snapshot time-out for the modes, using timers on the
 * frame's window. Both timers work as one-shots: the frame must pass their ticks to OnTimer, which
 * kills them. The sound state belongs to the process and not to one mode object, so a sound
 * started in one mode can be stopped or cleaned up through another.
 */
#include "Program/Core/ModeBase.h"

#include "Program/Common/PathAux.h"
#include "Program/Common/WaveSound.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/MainFrameMessages.h"

namespace
{
// The shutter sound of the process: one player, its file and its timer.
struct CShutterSound
{
    CWaveSound player;
    CString path;
    BOOL pathKnown = FALSE;
    UINT_PTR timer = 0;
};

// The function-local static is built at the first call and shared by all mode objects.
CShutterSound& Shutter()
{
    static CShutterSound s_sound;
    return s_sound;
}

const UINT kSoundTimerMs = 500;
const UINT kSnapshotTimeoutMs = 1000;
} // namespace

CModeBase::CModeBase(CMainFrame* frame, CTessary* layout) : m_pFrame(frame), m_pLayout(layout), m_nModeTimer(0)
{
}

HWND CModeBase::__FrameWindow() const
{
    return m_pFrame ? m_pFrame->GetSafeHwnd() : NULL;
}

void CModeBase::__StartSnapshotTimeout()
{
    m_nModeTimer = ::SetTimer(__FrameWindow(), TIMER_ID_SNAPSHOT_TIMEOUT, kSnapshotTimeoutMs, NULL);
}

BOOL CModeBase::PlaySnapshotSound()
{
    CShutterSound& sound = Shutter();
    // A sound still playing is cut off, so quick successive snapshots each start it from the
    // beginning.
    if (sound.player.GetMode() == CWaveSound::MODE_PLAYING)
    {
        sound.player.Stop();
        sound.player.Close();
    }
    if (!sound.pathKnown)
    {
        sound.path = GetExeFolder() + L"snapshot.wav";
        sound.pathKnown = TRUE;
    }
    if (::GetFileAttributesW(sound.path) == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    BOOL opened = sound.player.Open(sound.path);
    if (!opened)
    {
        // The player may still hold the file from an earlier, longer sound; closing it allows one
        // second attempt.
        sound.player.Close();
        opened = sound.player.Open(sound.path);
        if (!opened)
            return FALSE;
    }
    // Settles the tick still pending from the previous snapshot, so its timer is gone before a new
    // one is set.
    if (sound.timer)
        OnTimer(TIMER_ID_SNAPSHOT_SOUND);
    sound.player.Play(0);
    sound.timer = ::SetTimer(__FrameWindow(), TIMER_ID_SNAPSHOT_SOUND, kSoundTimerMs, NULL);
    return opened;
}

void CModeBase::OnTimer(UINT id)
{
    if (id == TIMER_ID_SNAPSHOT_SOUND)
    {
        CShutterSound& sound = Shutter();
        // Checked once, 500 ms after the start: a finished sound is closed here.
        if (sound.player.GetPosition() >= sound.player.GetLength())
        {
            sound.player.Stop();
            sound.player.Close();
        }
        // A longer sound keeps the player open until the next snapshot.
        if (sound.timer)
            ::KillTimer(__FrameWindow(), TIMER_ID_SNAPSHOT_SOUND);
        sound.timer = 0;
    }
    else if (id == TIMER_ID_SNAPSHOT_TIMEOUT)
    {
        // System timers repeat until killed, so the first tick ends this one.
        if (m_nModeTimer)
            ::KillTimer(__FrameWindow(), TIMER_ID_SNAPSHOT_TIMEOUT);
        m_nModeTimer = 0;
    }
}

/*
 * Binds the general sound swap to the current user's default beep. Muting and restoring share one
 * static CDefaultSoundSwap, since that object remembers what has to be put back.
 */
#include "Program/Common/DefaultSound.h"

#include "Program/Common/DefaultSoundSwap.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"

LPCWSTR GetDefaultSoundKeyPath()
{
    return L"AppEvents\\Schemes\\Apps\\.Default\\.Default\\.Current";
}

LPCWSTR GetDefaultSoundBackupKeyPath()
{
    // Static, so the returned pointer outlives the call.
    static CString s_path;
    if (s_path.IsEmpty())
    {
        s_path = GetProductKeyPath();
        s_path += L"\\DefaultBeep";
    }
    return s_path;
}

void MuteDefaultSound(BOOL restore)
{
    static CDefaultSoundSwap s_swap(HKEY_CURRENT_USER, GetDefaultSoundKeyPath(), GetDefaultSoundBackupKeyPath());
    if (restore)
        s_swap.Restore();
    else
        s_swap.Mute(GetSilentWavPath());
}

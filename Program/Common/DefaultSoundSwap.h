// Swap of a registry sound value for a silent sound, restored exactly: the
// value's type and bytes, its absence, and any key levels the swap created.
// What was saved is also kept under a backup key, so that a run which ended
// without restoring is mended by the next swap.
#pragma once

#include <windows.h>
#include <vector>

#include "Platform/Afx/AfxString.h"

class CDefaultSoundSwap
{
public:
    // Sound values above this size are not swapped.
    static const DWORD kMaxValueBytes = 64 * 1024;

    // soundKey: the key whose default value is the sound; backupKey: where the
    // saved value is kept while the swap lasts (both below root).
    CDefaultSoundSwap(HKEY root, LPCWSTR soundKey, LPCWSTR backupKey);

    // Saves the current sound (once per swap) and writes silentPath in its place.
    BOOL Mute(LPCWSTR silentPath);
    // Puts back what Mute saved; does nothing and answers FALSE when nothing was saved.
    // When the sound was changed by someone else meanwhile, that change is kept.
    BOOL Restore();
    BOOL IsSaved() const { return m_saved.bValid; }

    // What a sound value is: 0 key absent, 1 key without the value, 2 value present.
    struct Value
    {
        BOOL bValid = FALSE;
        DWORD dwState = 0;
        DWORD dwType = REG_NONE;
        std::vector<BYTE> data;
        DWORD dwCreatedLevels = 0;   // key levels that did not exist before the swap
        CString strSilent;           // the silent path written by the swap
        CString Text() const;
    };
    // Reads the sound value of root\soundKey; FALSE when it cannot be read.
    static BOOL ReadValue(HKEY root, LPCWSTR soundKey, Value& out);

private:
    BOOL __ReadBackup(Value& out) const;
    BOOL __WriteBackup(const Value& value) const;
    void __DeleteBackup() const;
    DWORD __MissingLevels() const;
    BOOL __WriteSilent(LPCWSTR silentPath) const;

    HKEY m_hRoot;
    CString m_strSoundKey;
    CString m_strBackupKey;
    Value m_saved;
};

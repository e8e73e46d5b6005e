// Installing effect packages (".vqp") through the extractor tool Boxlift and
// taking in what it extracted.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxString.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Library/EffectItem.h"

class CEffectDecoder;

// WM_COPYDATA codes of the extractor's answer to the main window.
// COPYDATA_EXTRACTOR_OP_SUCCESS (lpData: the extracted folder, NUL-terminated) and
// COPYDATA_EXTRACTOR_OP_FAIL, in the frame's message table.

// "<common program files>\Norvane\Shared Files\Boxlift.exe".
CString GetBoxliftPath();
// The file filter of the package dialog: "%s (*.%s)|*.%s||" with the
// description (text 624) and the extension (text 623) of the resource DLL.
CString GetEffectPackageFilter();
// TRUE for a path with the extension ".vqp" (any case).
BOOL IsEffectPackagePath(LPCWSTR path);

// One package installation at a time: the started tool and the check of its answer.
class CEffectPackageInstall
{
public:
    CEffectPackageInstall() : m_hProcess(NULL), m_dwProcessId(0) {}
    ~CEffectPackageInstall() { __Forget(); }
    CEffectPackageInstall(const CEffectPackageInstall&) = delete;
    CEffectPackageInstall& operator=(const CEffectPackageInstall&) = delete;

    // The chosen file: message box 736 for another extension; otherwise the
    // tool (toolPath, or GetBoxliftPath when NULL) is started with the
    // quoted package path when it exists. TRUE when the tool was started.
    BOOL Start(LPCWSTR packagePath, LPCWSTR toolPath = NULL);
    // TRUE while the started tool has not answered.
    BOOL IsPending() const { return m_hProcess != NULL; }
    // The started tool's process while its answer is pending; owned here.
    HANDLE GetToolProcess() const { return m_hProcess; }

    enum Answer
    {
        ANSWER_IGNORED = 0,  // not the started tool's answer, or malformed
        ANSWER_SUCCESS = 1,  // folder holds the extracted effect's folder
        ANSWER_FAIL = 2,
    };
    // Checks a WM_COPYDATA: it must come from a window of the started tool's
    // process, carry one of the two codes and, on success, a NUL-terminated
    // folder within its bytes that lies below a downloaded-effects folder.
    Answer TakeAnswer(HWND sender, const COPYDATASTRUCT* data, CString& folder);

private:
    void __Forget();
    HANDLE m_hProcess;
    DWORD m_dwProcessId;
};

// What AddExtractedEffects needs of the frame's effect lists.
class IExtractedEffectsTarget
{
public:
    virtual ~IExtractedEffectsTarget() {}
    // Shows the item at position 1 of the Emotion list (frameList FALSE) or of
    // the Frame list, sorted, and scrolls that list back to its start.
    virtual void ShowExtractedEffect(const CEffectItem* item, BOOL frameList) = 0;
};

// The user's answer about the pending start-up effect (message box 263):
// accepted, it joins the catalogue and its folder is taken in as an
// extracted one; refused, its folder is deleted. The pending item goes.
void ResolvePendingStartupEffect(BOOL accept, CEffectDecoder* decoder, IExtractedEffectsTarget* target);

// Imports the effects of an extracted folder (through the decoder) and shows
// the folder's first emotion or frame effect in its list.
void AddExtractedEffects(LPCWSTR folder, CEffectDecoder* decoder, IExtractedEffectsTarget* target);

// How effects enter the catalogue: the import routine, the start-up effect
// given with "/e", the message boxes it shows and the folder deletion of a
// refused duplicate.
#pragma once

#include <windows.h>

#include "Outside/Vantrel/IVantrel.h"
#include "Program/Library/EffectItem.h"

// Builds the effect's item and inserts it into g_EffectSet; TRUE when added.
// silent suppresses every message box.
BOOL ImportEffect(IEffectSource* source, BOOL silent);

// Message boxes of the catalogue: the text of the resource id, the box type;
// the answer (IDOK, IDCANCEL). The default shows the resource DLL's text.
typedef int (*PFN_EFFECT_MESSAGE_BOX)(UINT textId, UINT type, void* context);
void SetEffectMessageBoxHandler(PFN_EFFECT_MESSAGE_BOX handler, void* context);
int ShowEffectMessageBox(UINT textId, UINT type);

// The effect path given with "/e" ("" when none).
void SetStartupEffectPath(LPCWSTR path);
const CString& GetStartupEffectPath();
// The duplicate downloaded effect that arrived with the start-up effect path;
// NULL when none. The catalogue owns it.
CEffectItem* GetPendingStartupEffect();
// Deletes the pending start-up effect.
void ClearPendingStartupEffect();

// Deletes a downloaded effect's folder with everything in it, then checks up
// to 50 times, 100 ms apart, that it is gone. Only a folder strictly below one
// of the downloaded-effects folders is deleted; FALSE otherwise.
BOOL DeleteDownloadedEffectFolder(const CString& folder);
// TRUE when folder lies strictly below a downloaded-effects folder.
BOOL IsBelowDownloadedEffectsFolder(LPCWSTR folder);

// Message ids of the catalogue.
enum
{
    IDS_EFFECT_DUPLICATE = 263,
    IDS_EFFECT_NOT_PACKAGE = 736,
    IDS_EFFECT_INSTALL_FAILED = 737,
    IDS_EFFECT_OBJECT_UNSUPPORTED = 1411,
    IDS_EFFECT_REFUSED = 1412,
};

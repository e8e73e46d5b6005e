// Access to the Windows Media Format runtime's profile manager.
#pragma once

#include <windows.h>

#include "Tapewell/OutsideInterfaces/WMAsfWriter.h"

// A new profile manager from "wmvcore.dll" (loaded by name, kept loaded for the process),
// or from the factory set by SetWMProfileManagerFactory. E_NOTIMPL when the runtime has no
// WMCreateProfileManager.
HRESULT CreateWMProfileManager(IWMProfileManager** ppManager);

// Replaces where profile managers come from (NULL: the runtime). For tests.
void SetWMProfileManagerFactory(PFN_WMCreateProfileManager pfnFactory);

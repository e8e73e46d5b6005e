// Instantiates the avatar enumerator's interface id.
#include <windows.h>
#include <objbase.h>
#include <initguid.h>

#include "Veilcast/IAvatarEffectsEnumerator.h"

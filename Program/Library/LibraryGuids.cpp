// The class and interface ids the library uses, instantiated once.
#include <initguid.h>

#include "Outside/Vantrel/IVantrel.h"
#include "Veilcast/IAvatarEffectsEnumerator.h"
#include "Veilcast/VeilcastIds.h"

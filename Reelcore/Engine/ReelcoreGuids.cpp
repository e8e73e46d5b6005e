// The one place where the engine's class and interface ids are instantiated, with the ids of
// the camera filter that the engine uses (selectany: a binary that also links the filter's own
// instantiation keeps one copy).
#include <windows.h>
#include <objbase.h>
#include <strmif.h>
#include <gdiplus.h>
#include <initguid.h>

#include "Reelcore/Include/IReelcore.h"
#include "Reelcore/Include/ReelcoreProxies.h"
#include "Veilcast/VeilcastIds.h"

// The engine's, its facades' and the camera filter's ids for this client.
#include <windows.h>
#include <objbase.h>
#include <strmif.h>
#include <gdiplus.h>
#include <initguid.h>

#include "Reelcore/Include/IReelcore.h"
#include "Reelcore/Include/ReelcoreProxies.h"

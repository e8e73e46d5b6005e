// The one instance of the graph builders' class ids.
#include <windows.h>
#include <objbase.h>
#include <initguid.h>

#include "Reelcore/Engine/ReelcoreGraphIds.h"

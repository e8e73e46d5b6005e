// Instantiates the ids declared in Guids.h.
#include <windows.h>
#include <initguid.h>

#include "Platform/DShow/Guids.h"

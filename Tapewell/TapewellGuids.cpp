// Instantiates the dump filter's shared class and interface ids.
#include <initguid.h>

#include "Tapewell/ITapewell.h"

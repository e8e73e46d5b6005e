// Instantiates the ids private to the dump filter.
#include <initguid.h>

#include "Tapewell/DummySourceIds.h"

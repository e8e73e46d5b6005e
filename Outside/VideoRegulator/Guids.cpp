// The one instance of the frame-regulator ids in this module.
#include <initguid.h>
#include "Veilcast/ZVFrameRegulator.h"

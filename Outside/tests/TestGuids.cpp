// The frame-regulator ids for the tests (the other ids come from TapewellInterfaces).
#include <initguid.h>
#include "Veilcast/ZVFrameRegulator.h"

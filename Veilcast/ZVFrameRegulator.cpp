// The one instance of the video regulator's ids in this library.
#include <initguid.h>
#include "Veilcast/ZVFrameRegulator.h"

// The one instance of the Track Filter ids in this module.
#include <initguid.h>
#include "Outside/TrackFilter/TrackFilterIds.h"
#include "Veilcast/IZVMotionDetect.h"

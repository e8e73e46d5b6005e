// The frame-regulator ids for the tests (the other ids come from TapewellInterfaces).
#include <initguid.h>
#include "Veilcast/ZVFrameRegulator.h"
#include "Outside/FrameRenderer/IFrameRendererControl.h"
#include "Outside/TrackFilter/TrackFilterIds.h"
#include "Veilcast/IZVMotionDetect.h"

// The one instance of the frame renderer ids in this module.
#include <initguid.h>
#include "Outside/FrameRenderer/IFrameRendererControl.h"

// The one place where the virtual camera's class and interface ids are instantiated.
#include <windows.h>
#include <objbase.h>
#include <strmif.h>
#include <gdiplus.h>
#include <initguid.h>

#include "Veilcast/IFreeHandDrawer.h"
#include "Veilcast/ISetWebCameraProperty.h"
#include "Veilcast/IStillStreamConfig.h"
#include "Veilcast/ITimeStampMaker.h"
#include "Veilcast/IWebCamEffectCallback.h"
#include "Veilcast/IWebCamEffectSetting.h"
#include "Veilcast/IZVMotionDetect.h"
#include "Veilcast/VeilcastIds.h"
#include "Outside/FrameRenderer/IFrameRendererControl.h"
#include "Outside/TrackFilter/TrackFilterIds.h"

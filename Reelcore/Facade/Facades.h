// The six facades of the engine's camera filter.
#pragma once

#include "Reelcore/Facade/EffectSettingFacade.h"
#include "Reelcore/Facade/FreeHandFacade.h"
#include "Reelcore/Facade/MotionFacade.h"
#include "Reelcore/Facade/PropertyFacade.h"
#include "Reelcore/Facade/StillStreamFacade.h"
#include "Reelcore/Facade/TimeStampFacade.h"

// The DirectShow part of the platform layer (includes the COM part).
#pragma once

#include <new>
#include <windows.h>
#include <dshow.h>
#include <dvdmedia.h>

#include "Platform/Com/ComBase.h"
#include "Platform/DShow/Guids.h"
#include "Platform/DShow/RefTime.h"
#include "Platform/DShow/VideoMacros.h"
#include "Platform/DShow/MediaType.h"
#include "Platform/DShow/AMThread.h"
#include "Platform/DShow/BaseFilter.h"
#include "Platform/DShow/SinkFilter.h"
#include "Platform/DShow/BasePin.h"
#include "Platform/DShow/EnumPins.h"
#include "Platform/DShow/EnumMediaTypes.h"
#include "Platform/DShow/OutputPin.h"
#include "Platform/DShow/InputPin.h"
#include "Platform/DShow/OutputQueue.h"
#include "Platform/DShow/PersistStream.h"
#include "Platform/DShow/Source.h"
#include "Platform/DShow/SourceStream.h"
#include "Platform/DShow/Transform.h"
#include "Platform/DShow/TransInPlace.h"
#include "Platform/DShow/BasePropertyPage.h"

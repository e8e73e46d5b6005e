// The COM part of the platform layer.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include "Platform/Com/CritSec.h"
#include "Platform/Com/Event.h"
#include "Platform/Com/Unknown.h"
#include "Platform/Com/ComPtr.h"
#include "Platform/Com/ComBSTR.h"
#include "Platform/Com/ComVariant.h"
#include "Platform/Com/Factory.h"
#include "Platform/Com/Module.h"

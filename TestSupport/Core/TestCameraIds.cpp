#include <initguid.h>

#include "TestSupport/Core/TestCameraIds.h"

// Every test of this exe runs the filter without a camera.
#include "Veilcast/tests/DevicelessCamera.h"

static ::testing::Environment* const g_deviceless =
    ::testing::AddGlobalTestEnvironment(new VeilcastTest::CDevicelessEnvironment);

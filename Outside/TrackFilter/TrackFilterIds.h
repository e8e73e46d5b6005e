// Class id of the motion Track Filter ("Norvane Track Filter"); it answers IZVMotionDetect.
#pragma once

#include <windows.h>
#include <objbase.h>

// {0910D47B-B963-427A-B05F-DAA532AD9673}
DEFINE_GUID(CLSID_ZVTrackFilter, 0x0910d47b, 0xb963, 0x427a, 0xb0, 0x5f, 0xda, 0xa5, 0x32, 0xad, 0x96, 0x73);

// The main program's entry: the one application object and the class
// library's start, run and exit sequence.
#include <windows.h>

#include "Program/Core/FacettaApp.h"

namespace
{
CFacettaApp theApp;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    return AfxWinMain(instance, ::GetCommandLineW(), show);
}

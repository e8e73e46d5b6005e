// GDI+ start-up, once per process; shut down at process exit.
#pragma once

void StartGdiplus();

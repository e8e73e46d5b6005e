// The maker's file dump filter: one input pin; writes every sample's bytes in order to the
// file named through IFileSinkFilter::SetFileName (the MPEG multiplexer's output).
#pragma once

#include <windows.h>
#include <objbase.h>

// Graph name used by the recording graph: "Norvane Dump Filter". Exposes IFileSinkFilter.
DEFINE_GUID(CLSID_NorvaneDumpFilter, 0x30D49623, 0x9546, 0x41ED, 0x8B, 0xD9, 0xF3, 0xC9, 0x4F, 0x78, 0xB2, 0x9E);

// The test office program: an in-process automation server that answers the
// presentation calls of PowerPoint's object model for "test decks".
//
// A test deck is a text file whose first line is SLIDE_DECK_HEADER, followed by
// one directive per line:
//   slide RRGGBB      a slide filled with that colour
//   fail-export N     exporting slide N raises an automation exception
// Any other file raises an exception from Presentations.Open.
#pragma once

#include <windows.h>
#include <guiddef.h>

DEFINE_GUID(CLSID_SlideDeckApplication, 0xa8cc2c37, 0xbcbe, 0x44b5, 0x96, 0xda, 0xd9, 0xff, 0xa1, 0x23, 0x43, 0xa3);
#define SLIDE_DECK_CLSID_TEXT L"{A8CC2C37-BCBE-44B5-96DA-D9FFA12343A3}"
#define SLIDE_DECK_HEADER "VALDREX-TEST-DECK"
#define SLIDE_DECK_DLL_NAME L"SlideDeckServer.dll"

// What the server saw since the last reset.
struct SlideDeckStats
{
    LONG opened;         // presentations opened
    LONG closed;         // presentations closed
    LONG exported;       // slide pictures written
    DISPID lastOpenId;   // dispatch id of the last open call
    LONG lastReadOnly;   // its ReadOnly, Untitled and WithWindow arguments
    LONG lastUntitled;
    LONG lastWithWindow;
};

typedef LONG(WINAPI* PFN_SLIDE_DECK_OBJECTS)();
typedef void(WINAPI* PFN_SLIDE_DECK_STATS)(SlideDeckStats* out, BOOL reset);

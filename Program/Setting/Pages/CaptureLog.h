// The debug log lines of the Capture page and its device handlers, with the page's
// source as their location.
#pragma once

#include "Program/Common/DumpMsg.h"

#define CAPTURE_LOG(...)                                                \
    do                                                                  \
    {                                                                   \
        DumpMsgA("[%s: %d] ", "Setting\\SettingPageCapture", __LINE__); \
        DumpMsgW(__VA_ARGS__);                                          \
    } while (0)

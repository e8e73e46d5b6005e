// Builds the request object of one request value from its caller's data.
#pragma once

#include "Program/Channel/WebCameraRequest.h"

// The new request and its priority (1 goes before 2); NULL for an unknown value, or for missing
// data where the value needs some.
CWebCameraRequest* CreateWebCameraRequest(int nRequest, const void* pData, int* pPriority);

// The product identification that the update check sends: the installed program's version
// (App Paths, version resource) and the parameters of the product's "APREG.url".
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxString.h"

struct PRODUCT_ID_INFO
{
    CString strProductName;
    CString strProductVersion;
    CString strMajorVersion;
    CString strMinorVersion;
    CString strBuild;
    CString strChannel;
    CString strVersionType;
    CString strLanguage;
    CString strCustomerNo;
    CString strSR;
    CString strBU;
    CString strDevice;
};

// TRUE when version b is newer than a (three dot-separated numbers; missing parts are 0).
BOOL IsNewerVersion(LPCWSTR a, LPCWSTR b);
// The value that follows key ("VersionType=") in the "URL=" line of the APREG.url file of the
// application's folder, up to the next "&"; FALSE when there is none.
BOOL GetApregParam(LPCWSTR key, LPCWSTR appName, CString& value);
void GetProductInfo(PRODUCT_ID_INFO* info);

// The settings sheet as the IM layout builders see it.
#pragma once

#include <windows.h>

class CVideoEffect;

class CSettingSheetDlg
{
public:
    virtual ~CSettingSheetDlg() {}
    // The sheet steers the virtual camera through videoEffect from now on.
    virtual void SetIMMode(CVideoEffect* videoEffect, HWND window, int reserved) = 0;
};

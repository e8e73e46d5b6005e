// The engine wrapper as the layout builders and the count-down see it: its
// camera-property facade (whether the main program steers the virtual camera).
#pragma once

#include <windows.h>

// The camera-property facade of the engine, reduced to what the builders call.
class ICameraPropertyFacade
{
public:
    virtual ~ICameraPropertyFacade() {}
    virtual HRESULT SetIMMode(BOOL imMode) = 0;
};

class CFxRecWrapper
{
public:
    CFxRecWrapper() : m_pCameraProperty(NULL) {}
    virtual ~CFxRecWrapper() {}
    // Null while the engine has no camera; the caller checks.
    ICameraPropertyFacade* GetCameraProperty() const { return m_pCameraProperty; }

    ICameraPropertyFacade* m_pCameraProperty; // not owned
};

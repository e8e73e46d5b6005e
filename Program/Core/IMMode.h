// The IM mode object as the layout builders see it: made with the frame and
// its layout, initialised with the rendezvous file, holding the client of the
// virtual camera's effect channel.
#pragma once

#include <windows.h>

class CMainFrame;
class CTessary;

// The client of the virtual camera's effect commands.
class CVideoEffect
{
public:
    virtual ~CVideoEffect() {}
};

class CIM_Mode
{
public:
    CIM_Mode(CMainFrame* frame, CTessary* layout);
    virtual ~CIM_Mode();
    // Opens the channels named by the rendezvous file and registers the main
    // window with the virtual camera; FALSE when that fails.
    virtual BOOL Initialize(LPCWSTR infoPath, CMainFrame* frame);
    CVideoEffect* GetVideoEffect() const { return m_pVideoEffect; }

    CMainFrame* m_pFrame;
    CTessary* m_pLayout;
    CVideoEffect* m_pVideoEffect; // owned
};

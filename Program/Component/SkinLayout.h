// One window's skin: its layout (Tessary) and its control factory (Quillon).
#pragma once

#include <windows.h>

#include "Outside/Quillon/Quillon.h"
#include "Outside/Tessary/Tessary.h"
#include "Platform/Afx/AfxString.h"
#include "Platform/Afx/AfxWnd.h"

class CSkinLayout
{
public:
    CSkinLayout();
    virtual ~CSkinLayout();
    CSkinLayout(const CSkinLayout&) = delete;
    CSkinLayout& operator=(const CSkinLayout&) = delete;

    void Init(CTessary* rootLayout, LPCWSTR skinFile, CWnd* host);
    // Creates the layout over the skin file for the view rectangle.
    BOOL LoadLayout(const RECT* view);
    // Creates the factory and the controls of the layout.
    BOOL CreateControls(const RECT* view);
    // Destroys the controls and the layout.
    BOOL Destroy();

    CQuillon* m_pQuillon;
    CTessary* m_pLayout;
    CTessary* m_pRootLayout;
    CWnd* m_pHost;
    CString m_strSkinFile;
    int m_nViewIndex;
};

// The about box and the add-on offers dialog as the frame calls them, until
// the dialogs themselves are built: neither opens a window.
#pragma once

#include <windows.h>

class CUpdateChecker;
class CTessary;
class CWnd;

class CUpgradeDlg
{
public:
    CUpgradeDlg(CUpdateChecker*, CTessary*, CWnd*) {}
    virtual ~CUpgradeDlg() {}
    // TRUE when the first or the second offer list is not empty.
    virtual BOOL HasOffers() const { return FALSE; }
    virtual INT_PTR DoModal() { return IDCANCEL; }
};

class CAboutDlg
{
public:
    CAboutDlg(CUpdateChecker*, CTessary*, BOOL) {}
    virtual ~CAboutDlg() {}
    // 217: the user asked for the offers.
    virtual INT_PTR DoModal() { return IDCANCEL; }
};

// Step 1 of the upload wizard: signing in (the remembered values read and stored).
#pragma once

#include "Program/Dialogs/YouTubeStep.h"

class CYouTubeStep1 : public CYouTubeStep
{
public:
    CYouTubeStep1(CYouTubeSheetDlg* sheet, CTessary* rootLayout);
    BOOL OnInitDialog() override;
    BOOL OnNext() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnSignIn();
    void OnSignUp();
    void OnLink(UINT id) override;
    BOOL __SignIn();
};

// Step 3 of the upload wizard: the site's terms.
#pragma once

#include "Program/Dialogs/YouTubeStep.h"

class CYouTubeStep3 : public CYouTubeStep
{
public:
    CYouTubeStep3(CYouTubeSheetDlg* sheet, CTessary* rootLayout);
    BOOL OnInitDialog() override;
    BOOL OnNext() override;
    BOOL OnBack() override;
    void ApplyState();

protected:
    DECLARE_MESSAGE_MAP()
    void OnAgree();
    void OnLink(UINT id) override;
};

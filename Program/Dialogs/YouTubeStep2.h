// Step 2 of the upload wizard: title, description, tags, category and privacy.
#pragma once

#include "Program/Dialogs/YouTubeStep.h"

class CYouTubeStep2 : public CYouTubeStep
{
public:
    CYouTubeStep2(CYouTubeSheetDlg* sheet, CTessary* rootLayout);
    BOOL OnInitDialog() override;
    BOOL OnNext() override;
    BOOL OnBack() override;
    int m_nCategoryCount;

private:
    void __FillCategories();
};

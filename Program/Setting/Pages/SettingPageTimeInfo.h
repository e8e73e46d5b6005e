// The settings sheet's fourth page: how the date and time are stamped into the picture
// (format, font, size, colour and corner), with a preview text and a corner picture.
#pragma once

#include <vector>

#include "Program/Component/SkinDialog.h"

class CQComboBox;
class CQStatic;

struct CTimeFormatEntry
{
    CString strDatePicture;
    CString strTimePicture;
};

class CSettingPageTimeInfo : public CSkinPropertyPage
{
public:
    CSettingPageTimeInfo(IPageEventSink* sheet, CTessary* rootLayout);
    ~CSettingPageTimeInfo() override;

    UINT GetDialogID() override { return 870; }
    BOOL OnInitDialog() override;
    BOOL OnApply();
    // Reads the stored choice into the members; with fillControls the lists show it.
    void Load(BOOL fillControls);
    // The entry's date and time for now, " - " between them when both are present.
    static CString FormatPreview(const CTimeFormatEntry& entry, const SYSTEMTIME* when = NULL);
    // The face named by string 155 on the Vista family, else by string 158.
    static CString DefaultStampFont();

    enum { kFormatCount = 11, kColorCount = 5, kSizeCount = 3, kCornerCount = 4 };
    static const COLORREF kColors[kColorCount];
    static const UINT kSizes[kSizeCount];

    CQComboBox* m_pFormatList;
    CQComboBox* m_pFontList;
    CQComboBox* m_pSizeList;
    CQComboBox* m_pColorList;
    CQComboBox* m_pCornerList;
    CQStatic* m_pPreview;
    CQStatic* m_pCornerPicture;
    HBITMAP m_hCorner[kCornerCount];   // left-top, right-top, right-bottom, left-bottom
    HBITMAP m_hSwatch[kColorCount];
    std::vector<CTimeFormatEntry*> m_formats;
    CString m_strDatePicture;
    CString m_strTimePicture;
    CString m_strFontName;
    COLORREF m_crColor;
    UINT m_nFontSize;
    UINT m_nPlacement;

protected:
    DECLARE_MESSAGE_MAP()
    void OnDestroy();
    void OnFormatChange();
    void OnFontChange();
    void OnColorChange();
    void OnPlacementChange();

private:
    static int __Index(LPCWSTR valueName, DWORD def, int count);
    static int __Selection(CQComboBox* list, int count);
    void __FreeCorners();
};

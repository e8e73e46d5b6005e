// The list container: a thumbnail list (CLibListCtrl) in icon view with a
// skinned scroll bar in place of its own, over a background stretched from
// a skin picture by its corners. The list and the bar follow each other.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "Outside/Quillon/Quillon.h"
#include "Program/Component/LibListCtrl.h"

class CTessary;

// Filled by the caller, read once by CQListCtrl::Create.
struct CQListCtrlCreateInfo
{
    RECT rcWindow;    // in the parent
    RECT rcList;      // in the container
    RECT rcScrollBar; // in the container
    int nItemWidth, nItemHeight;
    int nMargins[4];
    int nSmallItemWidth, nSmallItemHeight;
    HBITMAP hBackground; // may be NULL; the caller keeps it
    BOOL bVertical;
};

// One orientation of the scroll-bar pictures and sizes.
struct CQListScrollGroup
{
    HBITMAP hUp, hDown, hThumb, hTrack; // up-or-left, down-or-right, thumb, track
    int nButtonWidth, nButtonHeight;    // a quarter of the button picture's width: four states side by side
    int nThumbWidth, nThumbHeight;
    int nTrackWidth, nTrackHeight;
};

struct CQListScrollImages
{
    CQListScrollGroup vert;
    CQListScrollGroup horz;
    BOOL bProportionalThumb; // the thumb follows the visible share of the list
};

#define QLIST_LIST_ID 0x1000
#define QLIST_SCROLLBAR_ID 0x2000

class CQListCtrl : public CWnd
{
public:
    // rootLayout: the application's layout, source of the default pictures.
    explicit CQListCtrl(CTessary* rootLayout);
    ~CQListCtrl() override;

    BOOL Create(const CQListCtrlCreateInfo* info, CWnd* parent, UINT id, UINT listArgument);
    BOOL EnsureVisible(int item, BOOL partialOK);
    BOOL GetItem(LVITEMW* item);

    virtual BOOL DeleteAllItems();
    // The picture of one item for the icon view (the list owns and deletes it); none in the base.
    virtual HBITMAP CreateItemImage(int item);
    virtual void GetItemSpacing(CSize* out, int width, int height);

    CLibListCtrl* GetList() const { return m_pList; }
    CQScrollBar* GetScrollBar() const { return m_pScrollBar; }
    const CQListScrollImages* GetScrollImages() const { return m_pScrollImages; }
    HBITMAP GetComposedBackground() const { return m_hBackground; }
    void SetBackgroundFile(LPCWSTR path) { m_strBackgroundFile = path ? path : L""; }
    // The scroll bar takes the list's range, page and position.
    void ScrollBarFollowsList();
    // The list scrolls to the scroll bar's position.
    void ListFollowsScrollBar();
    // Composes the background for the client size from source (NULL: the
    // background file, else the skin's default picture).
    void ComposeBackground(HBITMAP source, int cx, int cy);

    // The process-wide default scroll pictures and the count of containers holding them.
    static int GetDefaultImagesUsers();

protected:
    DECLARE_MESSAGE_MAP()
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*);
    LRESULT OnListScrolled(WPARAM wp, LPARAM lp);
    LRESULT OnScrollBarChanged(WPARAM wp, LPARAM lp);
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* pResult) override;

    CQListScrollImages* m_pScrollImages;
    CQScrollBar* m_pScrollBar;
    CLibListCtrl* m_pList;
    HIMAGELIST m_hNormalImages;
    HIMAGELIST m_hSmallImages;
    int m_nItemWidth, m_nItemHeight;
    int m_nSmallItemWidth, m_nSmallItemHeight;
    int m_nMargins[4];
    HBITMAP m_hBackground;
    CString m_strBackgroundFile;
    BOOL m_bVertical;
    HBITMAP m_hSourceBackground; // the creation record's, not owned
    int m_nCornerWidth, m_nCornerHeight;
    CTessary* m_pRootLayout;
    BOOL m_bHoldsDefaults;

private:
    void __CreateScrollBar(const RECT& rc);
    void __CreateList(const RECT& rc, UINT listArgument);
    static BOOL __ImageCallback(int item, HBITMAP* out, CWnd* context);
    HIMAGELIST __MakeImageList(int cx, int cy, int imageWidth, int imageHeight);
};

// The thumbnail list of captured files: the main frame's file-sharing and
// media browser lists and the playback dialog's browser.
#pragma once

#include <windows.h>

#include "Program/Core/MainFrameMessages.h"
#include "Program/Library/ListNotify.h"
#include "Program/Library/ThumbnailMaker.h"

// In browser mode the view sends its owner WM_BROWSER_SEL_CHANGED (the selection
// may have changed) and, on a second click on the same item, WM_OPEN_PLAYBACK.

class CMediaListView : public CMouseReportingListView
{
public:
    CMediaListView(int viewId, CWnd* owner);
    CMediaListView(int viewId, BOOL browserMode, CWnd* owner);

    // Folders first, then by file time (oldest first when ascending), equal
    // times by name ignoring case; the sort parameter is the view.
    static int CALLBACK CompareItems(LPARAM a, LPARAM b, LPARAM view);
    void Sort() override;
    int GetViewValue() override { return m_nHoveredIcon; }
    void ResetViewState() override { m_nLastClicked = -1; }
    void DrawItemContent(LPARAM itemData, HDC* composeDC, HDC* workDC, const SIZE* itemSize, int item) override;

    // The first selected item's position (index + 1), 0 when none.
    int GetFirstSelectedItemPosition();
    // The index at position; position becomes the next selected item's (0 at the end).
    int GetNextSelectedItem(int& position);

    int GetLastClicked() const { return m_nLastClicked; }
    // TRUE while thumbnails of items drawn are still being made.
    BOOL IsMakingThumbnails() { return m_thumbnails.IsBusy(); }

protected:
    DECLARE_MESSAGE_MAP()
    void OnRButtonDown(UINT flags, CPoint pt);
    LRESULT OnThumbnailsReady(WPARAM, LPARAM);
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* pResult) override;

    HWND GetReportWindow() override { return m_pOwner ? m_pOwner->GetSafeHwnd() : NULL; }

private:
    int m_nHoveredIcon;
    HBITMAP m_hFolderOpenIcon;
    HBITMAP m_hFolderClosedIcon;
    CWnd* m_pOwner;
    BOOL m_bBrowserMode;
    int m_nLastClicked;
    CThumbnailMaker m_thumbnails;
};

// One captured file in a larger view: a video played with play, pause, stop
// and a seek slider, or a picture shown still, above a thumbnail browser of
// the other files of its collection with previous and next.
#pragma once

#include <windows.h>

#include "Program/Component/SkinDialog.h"
#include "Program/Dialogs/DialogFrame.h"

class CFileItem;
class CQButton;
class CQSlider;
class CQStatic;
struct IMediaPlayback;
class IListViewOps;
class IMediaCollection;

enum
{
    E_PLAYER_OPENED = 0,
    E_PLAYER_PLAYING = 1,
    E_PLAYER_PAUSED = 2,
    E_PLAYER_STOPPED = 3,
    E_PLAYER_CLOSED = 4,
};

// The current row of the browser and its item.
class CBrowserCursor
{
public:
    explicit CBrowserCursor(CFileItem* item) : m_nIndex(-1), m_pItem(item), m_pList(NULL) {}
    BOOL Select(int index);
    BOOL MoveTo(int index);
    void Reselect(IListViewOps* list);
    CString GetPath() const;

    int m_nIndex;
    CFileItem* m_pItem;
    IListViewOps* m_pList;
};

// The video's rectangle inside area for a video of w x h (0 x 0: the whole area).
RECT FitVideoRect(const RECT& area, int videoWidth, int videoHeight);
// The renderer value for a stored preference (usedDefault: none was stored).
DWORD ChoosePlaybackRenderer(DWORD stored, BOOL usedDefault, BOOL composition);

class CPlaybackDlg : public CSkinDialog
{
public:
    enum { kTemplateId = 101, kPositionTimer = 5, kBrowserId = 801, kBarId = 800, kCaptionHeight = 38 };

    CPlaybackDlg(CWnd* parent, CTessary* layout, IMediaCollection* collection, CFileItem* item, int reserved = 0,
                 IPlaybackFrame* frame = NULL);
    ~CPlaybackDlg() override;

    BOOL OnInitDialog() override;
    BOOL DestroyWindow() override;
    void OnOK() override;
    void OnCancel() override;
    void RefreshBrowser(int value);
    void ShowCurrentItem();

    int GetState() const { return m_nState; }
    IMediaPlayback* GetPlayer() const { return m_pPlayer; }
    const CBrowserCursor& GetCursor() const { return m_cursor; }
    IListViewOps* GetBrowser() const { return m_pBrowser; }
    const RECT& GetVideoRect() const { return m_rcVideoShown; }
    int m_nRefreshed;

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnPlay();
    void OnPause();
    void OnStop();
    void OnPrevious();
    void OnNext();
    void OnMail();
    void OnPrint();
    void OnTimer(UINT_PTR id);
    LRESULT OnNcHitTest(CPoint pt);
    void OnPaint();
    void OnHScroll(UINT code, UINT pos, CWnd* bar);
    void OnBrowserGetInfoTip(NMHDR* hdr, LRESULT* result);
    void OnBrowserClick(NMHDR* hdr, LRESULT* result);
    void OnBrowserMouse(NMHDR* hdr, LRESULT* result);
    void OnBrowserWheel(NMHDR* hdr, LRESULT* result);
    // Shows a message box of the dialog (tests look at the texts).
    virtual void __ShowMessage(const CString& text);
    // The reminder before mailing, modal; FALSE when the user asked not to be reminded again.
    virtual BOOL __RunMailWarning();

    BOOL __CreateBrowser(BOOL create);
    void __Layout();
    BOOL FitVideoWindow(CWnd* window, const RECT& area);
    void OpenFile(LPCWSTR path);
    void StopPlayer();
    void UpdateIndexText();
    int __ItemType() const;
    BOOL __IsVideo() const { return __ItemType() == 2; }
    void __Show(CWnd* w, BOOL show);

    int m_nState;
    UINT_PTR m_nTimer;
    IMediaPlayback* m_pPlayer;
    RECT m_rcVideo;
    RECT m_rcDialog;
    RECT m_rcVideoShown;
    int m_nCaptionHeight;
    CQButton* m_pClose;
    CQStatic* m_pIndexText;
    CQButton* m_pPrevious;
    CQButton* m_pNext;
    CQSlider* m_pSeek;
    CQButton* m_pPlay;
    CQButton* m_pPause;
    CQButton* m_pStop;
    CQButton* m_pMail;
    CQButton* m_pPrint;
    CBrowserCursor m_cursor;
    IMediaCollection* m_pCollection;
    IListViewOps* m_pBrowser;
    IPlaybackFrame* m_pFrame;
};

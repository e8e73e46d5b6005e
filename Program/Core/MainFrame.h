// The main program's only top-level window: a borderless skinned popup over
// "skin_MainFrame.xml" that owns the modes, the engine wrapper, the settings
// sheet, the thumbnail lists and the tray icon, and receives every message
// from the engine, the virtual camera, the workers and the system.
#pragma once

#include <windows.h>

#include <map>
#include <vector>

#include "Outside/Quillon/Quillon.h"
#include "Outside/Tessary/Tessary.h"
#include "Platform/Afx/AfxString.h"
#include "Platform/Afx/AfxWnd.h"
#include "Program/Library/EffectListView.h"
#include "Program/Library/EffectPackage.h"
#include "Program/Library/MediaLibrary.h"

class CIM_Mode;
class CStandalone_Mode;
class CFxRecWrapper;
class CSettingSheetDlg;
class IListViewOps;
class CListViewDecorator;
class CTrayIcon;
class CHyperLink;
class CRecordedFileInfo;
class CFreeHandDrawDlg;
class CEffectDecoder;
class CAvatarEffects;
class CCaptureLibrary;
class CFileItem;
class IMediaCollection;
class IMediaCommandDialogs;
class CUpdateChecker;
class CCountDown;
class ICountDownOverlay;
class CShareList;
class CUpgradeDlg;
class CQButton;
class CShareStripItem;
class CShareStripCollection;
class IShareOrder;
class ISharingImportHost;
class CSharingImportWorker;
class CImportSharingFileProgressDlg;

// The frame's seven lists, in the order of its list table.
enum MainFrameList
{
    MAIN_LIST_EMOTION = 0,
    MAIN_LIST_AVATAR,
    MAIN_LIST_FRAME,
    MAIN_LIST_EFFECT,
    MAIN_LIST_DISTORTION,
    MAIN_LIST_MEDIA,
    MAIN_LIST_FILESHARE,
    MAIN_LIST_COUNT
};

// Mode numbers: 0 to 3 the IM layouts, 4 and 5 the standalone ones, 6 none.
enum MainFrameMode
{
    MODE_IM_2ROW = 0,
    MODE_IM_3ROW = 1,
    MODE_IM_2ROW_SCROLL = 2,
    MODE_IM_3ROW_SCROLL = 3,
    MODE_STANDALONE_320x240 = 4,
    MODE_STANDALONE_640x480 = 5,
    MODE_NONE = 6
};

// TRUE for the IM modes 0 to 3.
inline BOOL IsIMMode(int mode)
{
    return mode >= MODE_IM_2ROW && mode <= MODE_IM_3ROW_SCROLL;
}

// What a suspend or a disconnect stopped: the mode, the engine state, the
// camera and the files recorded until then.
class CRecordedFileInfo
{
public:
    CRecordedFileInfo() : m_nKind(MODE_NONE), m_nState(0), m_bFlag(FALSE) {}
    BOOL HasDeviceName() const { return !m_strDeviceName.IsEmpty(); }
    BOOL HasFiles() const { return !m_files.empty(); }
    int m_nKind;
    int m_nState;
    BOOL m_bFlag;
    CString m_strDeviceName;
    std::vector<CString> m_files;
};

class CMainFrame : public CWnd, public IEffectListOwner, public IExtractedEffectsTarget
{
public:
    CMainFrame();
    ~CMainFrame() override;

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

    BOOL IsDuringInitialize() const { return m_bIsDuringInitialize; }
    BOOL IsQuitting() const { return m_bIsQuitting; }
    // With TRUE the window takes a copy of the region cut from that layout's background picture (made
    // once, kept) without redrawing, and NULL is answered; with FALSE a new copy is answered (caller's).
    HRGN SetRegionIM2Row(BOOL apply);
    HRGN SetRegionIM3Row(BOOL apply);
    HRGN SetRegionIM2RowEx(BOOL apply);
    HRGN SetRegionIM3RowEx(BOOL apply);
    HRGN SetRegion320x240(BOOL apply);
    HRGN SetRegion640x480(BOOL apply);

    // Button states.
    void ResetRecordButtons();
    void SetRecordingButtons();
    // Enables snapshot 144, menu 1000, record 351, menu 1001, free-hand 1026,
    // load effect 357, settings 139 and, when kept, 1430.
    void EnableCaptureButtons();
    void DisableCaptureButtons();
    void DisableCaptureButtonsKeepSettings();
    void EnableCategoryButtons();
    void DisableCategoryButtons();
    void UpdateTimeStampButton();
    void UpdateCountDownButton();

    // Mode switching and the UI steps.
    int SwitchMode(int mode, LPCWSTR infoPath);
    void StopCurrentMode();
    void SuspendListImages();
    UINT StartThumbnailTimer();
    void StopThumbnailTimer();
    void AllUIUpdateFinish();
    // Dispatches every queued message of that window.
    void PumpMessages(HWND window);
    // Another IM layout for the chosen category, the IM mode kept.
    void RelayoutIM(int mode);

    // Showing, hiding and keys.
    void ShowFrame(int cmd);
    void RestoreWindow();
    void Minimize();
    BOOL OnHotKey(UINT key, BOOL ctrl, BOOL alt);

    // The exit command (134, 249, WM_CLOSE, Alt+F4).
    void OnAppExit();
    BOOL IsBusyRecording() const;
    void AddFilesToLibrary(const std::vector<CString>& files);
    void AddFileToLibrary(LPCWSTR path);

    // Capture commands: snapshot 144, record 351, stop 355, record menu 1001
    // with its entries 1006 and 1007, time stamp 1023, count-down 1024.
    void OnSnapshot();
    // One picture into the capture folder; TRUE when it was requested or written.
    BOOL CaptureSnapshot();
    void StartRecord();
    void OnRecordMenu();
    void OnRecordNormal();
    void OnRecordTimer();
    void OnStopRecord();
    void OnTimeStamp();
    void ToggleCountDown();

    // The control of a dialog id, null when the frame has none.
    CWnd* GetControl(UINT id) const;
    // The control as a skinned button, null when absent or not a button.
    CQButton* GetButton(UINT id) const;
    // The list's chain as its outermost decorator, null when the list is a bare view.
    CListViewDecorator* GetListDecorator(int list) const;

    // The instance name of the virtual camera that holds the program (process-wide).
    static CString& RememberedInstanceName();

    int m_eCurMode;
    CIM_Mode* m_pIMModeInstance;                 // owned
    CStandalone_Mode* m_pStandAloneModeInstance; // owned
    CFxRecWrapper* m_pFxRecWrapper;              // owned when made by the frame
    CSettingSheetDlg* m_pSettingSheet;           // owned when made by the frame
    CTessary* m_pLayout;    // over "skin_MainFrame.xml"
    CTessary* m_pAppLayout; // the application's layout; not owned
    CQuillon* m_pQuillon;
    CTrayIcon* m_pTrayIcon;
    CHyperLink* m_pEffectsSiteLink;
    CString m_strEffectsSiteURL;
    BOOL m_bSwitching;
    BOOL m_bSwitchAbort;
    BOOL m_bBusy;
    BOOL m_bIsDuringInitialize;
    BOOL m_bIsQuitting;
    BOOL m_bRecording;
    RECT m_rcWindow;     // the saved window rectangle
    RECT m_rcFrame;      // the layout rectangle, 800 x 545 at first
    int m_nLayoutKind;   // 0 to 6
    int m_nCaptionBand;  // the drag band below the top edge, 28 at construction
    BOOL m_bAvatarDisabled;
    BOOL m_bNoAvatarPlugin;
    BOOL m_bBlackListed;
    BOOL m_bBurstMode;
    int m_nBurstShotsLeft;
    int m_nViewIndex;
    CString m_strIMInfoPath;
    int m_nPendingMode;
    UINT_PTR m_nWaitTimer;
    UINT_PTR m_nThumbnailTimer;
    BOOL m_bFirstPaintPending;
    int m_nUIStep;
    BOOL m_bSuspendImages[3]; // emotion list; the other effect lists and sharing; media list
    BOOL m_bIMRelayout;        // an IM re-layout waits for its first paint
    CString m_strChangedDevicePath;
    BOOL m_bDeviceChangePending;
    BOOL m_bThumbnailGrabbed;
    BOOL m_bEnterConnectMode;
    int m_nModeAtDisconnect;
    BOOL m_bDisplayChanged;
    CRecordedFileInfo* m_pResumeInfo;
    CString m_strExtractedPackage;
    int m_nMediaFilter;
    CQSelectSlider* m_pShareSlider;
    CQComboBox* m_pMediaFilterCombo;
    HBITMAP m_hDropDownIcons[4];
    HBITMAP m_hOemLogo;
    IListViewOps* m_pListViews[MAIN_LIST_COUNT]; // owned chains
    RECT m_rcEmotionRoom;
    RECT m_rcEffectRoom;
    RECT m_rcFileBrowserRoom;
    // The thumb picture each list's skinned scroll bar draws (the bar keeps the
    // handle); freed when a later bar replaces it and after the lists.
    HBITMAP m_hBarThumbs[MAIN_LIST_COUNT];
    std::vector<CString> m_libraryFiles; // files handed to the library
    CFreeHandDrawDlg* m_pFreeHandDlg;    // owned; the window lives from the first free-hand command

    // Command 1026: opens the drawing dialog for the current mode.
    void OnFreeHandDraw();
    // WM_OUTPUT_FRAME: a 320 x 240 output frame of the virtual camera for the drawing canvas.
    void OnOutputFrameForDrawing(WPARAM pixels, LPARAM format);
    // Hides the drawing dialog and drops its target (the mode it drives is about to go).
    void ReleaseFreeHandTarget();
    // Destroys the drawing dialog's window and the dialog.
    void DestroyFreeHandDialog();

    // ---- The effect lists.
    BOOL __CreateLists(BOOL create);
    void __ResetEffectListCtrl();
    void __InitVantrel(BOOL init);
    void __InitAvatars(BOOL init);
    void SetEffectIconsNormal();
    void SetEffectIconsSmall();
    void OnNormalIcons();
    void OnSmallIcons();
    void OnAvatarTab();
    void OnFrameTab();
    void OnEffectTab();
    void OnDistortionTab();
    void OnEmotionListClick(NMHDR* nm, LRESULT* result);
    void OnAvatarListClick(NMHDR* nm, LRESULT* result);
    void OnFrameListClick(NMHDR* nm, LRESULT* result);
    void OnEffectListClick(NMHDR* nm, LRESULT* result);
    void OnDistortionListClick(NMHDR* nm, LRESULT* result);
    void OnShareListDblClick(NMHDR* nm, LRESULT* result);
    // kind: 0 effect, 1 file-sharing item, 2 avatar.
    void OnListItemChosen(int index, int list, int* kind);
    void OpenEmotionSite();
    void OpenFrameSite();
    void OnImportEffect();
    LRESULT OnUpdateCheckDone(WPARAM, LPARAM);
    // The capture-size check before effects (0), drawing (1), recording (2), bursts (3).
    BOOL CheckResolutionForAction(int action, BOOL quiet = FALSE);
    // IEffectListOwner
    HWND GetListOwnerWindow() override { return m_hWnd; }
    CEffectDecoder* GetEffectDecoder() override { return m_pDecoder; }
    BOOL HasPreviewPicture() override { return m_bHasPreviewPicture; }
    HBITMAP GetBlankThumbnail() override { return m_hBlankThumbnail; }
    // IExtractedEffectsTarget
    void ShowExtractedEffect(const CEffectItem* item, BOOL frameList) override;
    // The effect path of the chosen item's list and index, NULL when none.
    CEffectItem* GetListEffect(int list, int index) const;

    CEffectDecoder* m_pDecoder;            // owned
    CAvatarEffects* m_pAvatars;            // owned
    CEffectPackageInstall* m_pPackageInstall; // owned
    int m_nAppliedEmotion;                 // -1 = none
    int m_nChosenList;                     // MAIN_LIST_COUNT = none
    int m_nChosenIndex;                    // -1 = none
    BOOL m_bEffectTimerRunning;            // timer 0 (its id is 0, so a flag tells)
    UINT m_nEffectTimerElapse;             // the elapse timer 0 was last set with
    int m_nPendingAvatar;                  // -1 = none
    BOOL m_bHasPreviewPicture;
    HBITMAP m_hBlankThumbnail;             // the skin's, owned
    HBITMAP m_hMoreEffectThumbnail;        // shared by the two placeholders, owned
    CString m_strLastOpenedSite;           // the address the effects-site link last opened
    CUpdateChecker* m_pUpdateChecker;      // owned; made at the end of the first mode switch

    // ---- The media browser.
    void FillThumbnailList(IListViewOps* list, IMediaCollection* collection, BOOL filter);
    void AddFileToLibrary(CString path);
    int GetSelection();
    void OnConvertFinished(std::vector<CString>* outputs);
    void OpenPlayback(int row);
    void OnConvert();
    void OnUpload();
    void OnMail();
    void OnPrint();
    void OnDelete();
    void OnFilterChange();
    LRESULT OnOpenPlayback(WPARAM, LPARAM row);
    LRESULT OnBrowserSelChanged(WPARAM, LPARAM);
    LRESULT OnLibraryScanDone(WPARAM, LPARAM);
    // The dialogs and services the media commands hand files to (replaceable by tests).
    void SetMediaCommandDialogs(IMediaCommandDialogs* dialogs) { m_pMediaDialogs = dialogs; }
    CCaptureLibrary* GetCaptureLibrary() const { return m_pLibrary; }

    CCaptureLibrary* m_pLibrary;           // owned
    std::vector<LibrarySelection> m_selection;
    std::vector<CString> m_pendingPaths;   // captured while the library scan runs
    // The scan's refill of the media list, a batch of rows per posted message: the next
    // collection index (-1 when none runs), the refill's number, the last row to be shown.
    int m_nLibraryFillNext = -1;
    UINT m_nLibraryFill = 0;
    BOOL m_bLibraryFillShowsEnd = FALSE;
    void __FillLibraryBatch();
    void __StopLibraryFill();
    IMediaCommandDialogs* m_pMediaDialogs; // not owned
    void* m_pPlaybackDlg;                  // set while the playback dialog runs
    void* m_pConverterDlg;                 // set while the converter runs
    BOOL m_bSkipDeleteConfirm;
    UINT_PTR m_nBurstTimer;                        // TIMER_ID_BURST while a burst runs
    CCountDown* m_pCountDown;                      // made when the count-down is first armed
    ICountDownOverlay* m_pCountDownOverlay;
    BOOL m_bCountDownArmed;
    BOOL m_bCountDownFinished;                     // the count-down has just re-entered its command

    // Window interaction: snapshot modes, menus, drags and list notifications.
    void OnSnapshotMenu();
    void SetSnapshotButtonMode(BOOL single);
    void OnSingleSnapshot();
    void OnBurstSnapshot();
    int HitTestShareList(CPoint screenPoint);
    // The OEM logo's place in the standalone layouts (computed once per process).
    RECT GetOemLogoRect();
    // Key-downs of the frame and its child windows go to OnHotKey; TRUE when one was taken.
    BOOL PreTranslateHotKey(const MSG* msg);

    // Commands and services.
    BOOL IsEffectChangeAllowed() const;
    void ShowShareItem(int index);
    void EnablePreview(int start);
    void ApplySettings();
    void OnFullScreen();
    void OnSlideShowStopButton();
    void OnReadme();
    void OnTutorial();
    void OnOffers();
    void OnStorePage();
    void OnHelp();
    void OnSettings();
    void OnAbout();
    // How a document or program is opened (the shell unless replaced); TRUE when started.
    typedef BOOL (*PFN_SHELL_OPEN)(HWND owner, LPCWSTR file);
    static void SetShellOpen(PFN_SHELL_OPEN open);

    CUpgradeDlg* m_pUpgradeDlg;       // made once, owned
    UINT_PTR m_nSlideShowTimer;
    int m_nShownShareIndex;
    int m_nAppliedList;   // the list of the applied effect, -1 none
    int m_nAppliedItem;
    int m_nDragCursor;    // 0 arrow, 1 no, 2 no drag
    BOOL m_bStorePage;    // the online store rather than the home page
    CShareList* m_pShareList; // owned: made in the first IM layout
    // The layout's picture of the view last painted, and for which rectangle and view.
    HBITMAP m_hPaintCache;
    RECT m_rcPaintCache;
    int m_nPaintCacheView;

    // ---- The file-sharing strip (IM layouts).
    void OnSharingTab();
    void OnSharingModePicture();
    void OnSharingModeBoth();
    void OnSharingModeCamera();
    // A picture goes out; a presentation opens and its first slide goes out. E_FAIL: nothing to show.
    HRESULT ShowSharedItem(int row, CShareStripItem* item);
    void OnStartSlideShow();
    // Command 1182 and every stop of the slideshow: the start row is shown again.
    void StopSlideShow();
    void OnPreviousShared();
    void OnNextShared();
    void OnRemoveShared();
    void OnSharingListClick(NMHDR* nm, LRESULT* result);
    void OnSharingListBeginDrag(NMHDR* nm, LRESULT* result);
    // Imports pictures and presentations into the strip on the import worker.
    void StartSharingImport(const std::vector<CString>& paths);
    void OnShareListLoaded();
    void __CreateShareList();
    void __FreeSharingObjects();
    void __RefillShareStrip();
    void __ReleaseShareStripRows();
    CShareStripItem* __ShareRowItem(int row);
    void __SetShareSliderRange();
    void __MoveShareSlider(int row);
    void __SetShareEmptyText();
    UINT __SlideShowElapse(CShareStripItem* item) const;
    void __AcceptDroppedFiles(BOOL accept);
    BOOL __RouteSharingMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
    void __SetSharingMode(int mode, UINT button);
    BOOL __LeaveSharedPresentation();
    void __OnShareItemClick(int row);
    void __ShowShareRow(int row);
    void __ShowShareControls(BOOL show);
    BOOL __AskSharingFiles(std::vector<CString>& paths);
    void __OnSlideShowTimer();
    void __StepShared(int delta);
    void __OnShareImportCounted(int steps);

    CShareStripCollection* m_pShareStrip = NULL;       // owned: the strip's rows
    IShareOrder* m_pShareOrder = NULL;                 // owned
    ISharingImportHost* m_pImportHost = NULL;          // owned
    CSharingImportWorker* m_pImportWorker = NULL;      // owned while an import runs
    CImportSharingFileProgressDlg* m_pImportDlg = NULL; // made on the first import, owned
    HBITMAP m_hShareImportBitmap = NULL;
    HBITMAP m_hShareUpLevelBitmap = NULL;
    int m_nSavedShareIndex = 0;   // the row of the open presentation
    int m_nSlideShowStartRow = 0;
    struct _IMAGELIST* m_hShareDragImages = NULL; // the drag picture of a row moved in the strip

protected:
    DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnTimer(UINT_PTR id);
    LRESULT OnNcHitTest(CPoint pt);
    BOOL OnCopyData(CWnd* from, COPYDATASTRUCT* data);
    LRESULT OnPowerBroadcast(WPARAM event, LPARAM lp);
    LRESULT OnFastUserSwitch(WPARAM event, LPARAM lp);
    LRESULT OnQueryEndSessionMsg(WPARAM, LPARAM);
    LRESULT OnEndSessionMsg(WPARAM ending, LPARAM);
    LRESULT OnSettingChangeMsg(WPARAM flags, LPARAM section);
    void OnExitCommand();
    void OnResetCommand();
    void OnMinimizeCommand();
    void OnRestoreCommand();
    LRESULT OnChangeMode(WPARAM, LPARAM mode);
    LRESULT OnUIDependentUpdate(WPARAM, LPARAM);
    LRESULT OnUIIndependentUpdate(WPARAM, LPARAM);
    LRESULT OnAcceptArrivalDevice(WPARAM, LPARAM);
    LRESULT OnIMRelayoutDone(WPARAM, LPARAM);

    BOOL OnQueryEndSession();
    void OnEndSession(BOOL ending);
    void OnSettingChange(UINT flags, LPCWSTR section);

    // Creation steps.
    void InitUI(BOOL create);
    void InitControls(BOOL create);
    void InitTrayIcon();
    void InitMediaFilterCombo();
    BOOL CreateLists(BOOL create);

    // The routed messages of the message table; TRUE when the message is taken
    // and answered with *result (no base handling).
    BOOL __RouteMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
    void __OnTrayNotify(LPARAM mouse);
    void __HandleDeviceChange();
    void __RunDeviceChangePass(BOOL again);
    // Ends a standalone recording.
    void __StopRecord(BOOL keepPreview, BOOL addToLibrary, BOOL deleteFile);
    LRESULT OnFileSplit(WPARAM path, LPARAM);
    LRESULT OnStillImageSaved(WPARAM, LPARAM path);
    LRESULT OnStopRecordDiskLow(WPARAM, LPARAM);
    void __FreeCaptureObjects();
    void __SelectRecordKind(int kind);
    // With the count-down armed (and allowed) and not just finished: the buttons
    // take their state, the count-down runs and re-enters command; TRUE then.
    BOOL __CountDownFirst(BOOL allowed, void (CMainFrame::*buttons)(), void (CMainFrame::*command)());
    // The record button's rectangle of the layout, screen coordinates when asked.
    CRect __RecordButtonRect(BOOL screen) const;
    void __AbortForCopyData();
    void __OnSuspend();
    void __OnResume();
    HRGN __SetRegion(int layout, LPCWSTR backgroundTag, BOOL apply);
    void __EnableButtons(const UINT* ids, size_t count, BOOL enable);
    void __ShowRecordButtons(BOOL recording);
    // Everything the frame owns, in the order of its destruction; each pointer cleared.
    void __FreeOwnedObjects();
    // The text of that id, formatted with arg when one is given, in a message box of that type; its answer.
    int __ShowMessageBox(UINT textId, LPCWSTR arg = NULL, UINT type = MB_OK);
    void __EndAbort();
    // The capture size the settings sheet holds; 320 x 240 without the sheet.
    SIZE __CaptureSize() const;
    // A standalone mode runs in the layout that the capture size picks.
    BOOL __IsStandaloneLayoutCurrent() const;
    // Refreshes the frame layout for the window's client area and moves the controls to it.
    void __RefreshFrameLayout();
    // The effect lists' and media browser's messages; TRUE when taken.
    BOOL __RouteListMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
    void __CreateEffectObjects();
    void __FreeEffectObjects();
    void __DeselectItem(int list, int index);
    void __SelectItem(int list, int index);
    void __ClearChosenItem();
    void __ApplyCategoryTab(UINT tab);
    void __SetEmotionCategory(BOOL normal);
    void __OnIconSizeCommand(BOOL normal);
    void __OpenEffectsSite(LPCWSTR suffix);
    BOOL __CheckAvatarClick(int index);
    void __OnEffectDurationTimer();
    // After a switch: the chosen tab, the thumbnail sizes and a pending avatar again.
    void __ReapplyEffectLists();
    void __ApplySelectedTab();
    void __GrabPreviewPicture();
    // The item images the lists keep between paints are made again at their next paint.
    void __DropListImages();
    void OnMove(int x, int y);
    LRESULT OnEnterSizeMove(WPARAM, LPARAM);
    LRESULT OnExitSizeMove(WPARAM, LPARAM);
    LRESULT OnActivateMsg(WPARAM state, LPARAM other);
    void OnActivate(UINT state, CWnd* other, BOOL minimised);
    void OnMouseMove(UINT flags, CPoint pt);
    void OnLButtonUp(UINT flags, CPoint pt);
    void OnEffectListRightClick(NMHDR* nm, LRESULT* result);
    void OnMediaListRightClick(NMHDR* nm, LRESULT* result);
    void OnListInfoTip(NMHDR* nm, LRESULT* result);
    void OnListMouse(NMHDR* nm, LRESULT* result);
    void OnListWheel(NMHDR* nm, LRESULT* result);
    void __OnSelectOtherCaptureDevice();
    int __ListIndexOf(HWND list) const;
    HRGN __RegionFor(int viewIndex, BOOL apply);
    void __FreeCommandObjects();

    std::map<UINT, CWnd*> m_controls; // kept by the frame's control set-up
    HRGN m_hRegions[7];               // per layout (the MJPEG 640 x 480 one apart), made once
    BOOL m_bOwnsWrapper;
    BOOL m_bOwnsSettingSheet;
    BOOL m_bComInitialised;
    BOOL m_bLocksTaken;
    BOOL m_bSessionRegistered;
    BOOL m_bInHotKey;
    BOOL m_bScreenSaverWasActive; // the user's setting, given back at destruction
    BOOL m_bScreenSaverTaken;
};

// The system wait cursor and the arrow; TRUE.
BOOL SetWaitCursor();
BOOL SetArrowCursor();
// Message box 1480: a conversion failed.
void ShowConvertFailMessage();
// The program folder's "Language\vistelle-tutorial.exe".
CString GetTutorialProgramPath();
// The avatar plug-in "ZVAvatar.dll" is in the program folder.
BOOL IsAvatarPluginPresent();

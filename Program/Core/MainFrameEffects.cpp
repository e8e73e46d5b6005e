// The main frame's effect lists: creation with their decorators, refills from
// the effect catalogue, icon sizes, category tabs, clicks that apply effects in
// either mode, the effect-duration and thumbnail timers, the package import and
// the effects-site link.
#include <windows.h>
#include <shlwapi.h>

#include "Program/Channel/VideoEffectRequests.h"
#include "Program/Common/DumpMsg.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Component/HyperLink.h"
#include "Program/Component/ItemOrderDecorator.h"
#include "Program/Component/ListDecorator.h"
#include "Program/Component/SmoothScrollDecorator.h"
#include "Program/Component/DragDropDecorator.h"
#include "Program/Core/EffectListRules.h"
#include "Program/Core/FxRecWrapper.h"
#include "Program/Core/IMMode.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Core/MediaCommandDialogs.h"
#include "Program/Core/SettingSheetDlg.h"
#include "Program/Core/StandaloneMode.h"
#include "Program/Definition/DefFunction.h"
#include "Program/Dialogs/UpgradeDlg.h"
#include "Program/Library/AvatarEffects.h"
#include "Program/Library/CaptureLibrary.h"
#include "Program/Library/EffectCatalog.h"
#include "Program/Library/EffectDecoder.h"
#include "Program/Library/FileType.h"
#include "Program/Library/MediaListView.h"
#include "Program/Update/UpdateChecker.h"

namespace
{
// Indexed by the MAIN_LIST_ constants. __RouteListMessage compares idFrom with the same numbers,
// for example 166 for the Frame list, so a change here must be made there as well.
const UINT kListIds[MAIN_LIST_COUNT] = {163, 1021, 166, 305, 306, 304, 1011};
const DWORD kEffectListStyle = 0x50000114; // WS_CHILD | WS_VISIBLE | LVS_AUTOARRANGE | LVS_SORTASCENDING | LVS_SINGLESEL
const DWORD kFileListStyle = 0x50000110;   // the same without LVS_SINGLESEL
const ULONGLONG kAvatarFreeSpace = 0x6400000ULL; // 100 MB

// The effect lists in the order of the catalogue's class ids.
struct EffectClassList
{
    LPCWSTR classId;
    int list;
};
const EffectClassList kClassLists[] = {
    {CLASSID_EMOTION, MAIN_LIST_EMOTION}, {CLASSID_AVATAR, MAIN_LIST_AVATAR}, {CLASSID_FRAME, MAIN_LIST_FRAME},
    {CLASSID_GENERAL, MAIN_LIST_EFFECT},  {CLASSID_DISTORTION, MAIN_LIST_DISTORTION},
};

// The suspend flag of a list's image callback.
int SuspendSlot(int list)
{
    // Three flags serve seven lists: the Emotion list uses 0, the media list 2, and the other five
    // share 1. Starting a library scan clears flag 2 alone.
    return list == MAIN_LIST_EMOTION ? 0 : list == MAIN_LIST_MEDIA ? 2 : 1;
}

// The callback receives an item and a window but no list number, so the number is a template
// argument and each list gets an instance of its own. FALSE means there is no picture to draw: the
// list is missing, its images are suspended, or DrawItem returned NULL.
template <int L>
BOOL ListImage(int item, HBITMAP* out, CWnd* context)
{
    CMainFrame* frame = dynamic_cast<CMainFrame*>(context);
    if (!frame || !out || !frame->m_pListViews[L] || frame->m_bSuspendImages[SuspendSlot(L)])
        return FALSE;
    *out = frame->m_pListViews[L]->DrawItem(item);
    return *out != NULL;
}

const LIBLIST_IMAGE_CALLBACK kImageCallbacks[MAIN_LIST_COUNT] = {
    &ListImage<0>, &ListImage<1>, &ListImage<2>, &ListImage<3>, &ListImage<4>, &ListImage<5>, &ListImage<6>};

// The static_cast holds because a list that is not the real one is a decorator. Returns NULL for a
// missing or undecorated list, so callers need just one test.
CListViewDecorator* Decorator(IListViewOps* list)
{
    return list && !list->IsRealList() ? static_cast<CListViewDecorator*>(list) : NULL;
}

void ResetListScroll(IListViewOps* list)
{
    if (CListViewDecorator* d = Decorator(list))
        d->ResetScroll(0);
}

int ClickedItem(NMHDR* nm)
{
    return nm ? ((NMITEMACTIVATE*)nm)->iItem : -1;
}
} // namespace

void CMainFrame::__CreateEffectObjects()
{
    m_pDecoder = new CEffectDecoder(&m_bIsDuringInitialize);
    m_pAvatars = new CAvatarEffects();
    m_pPackageInstall = new CEffectPackageInstall();
    m_nAppliedEmotion = -1;
    // MAIN_LIST_COUNT together with index -1 means that nothing is chosen. Code that uses
    // m_nChosenList as an array index must first check that it is below MAIN_LIST_COUNT.
    m_nChosenList = MAIN_LIST_COUNT;
    m_nChosenIndex = -1;
    m_bEffectTimerRunning = FALSE;
    m_nEffectTimerElapse = 0;
    m_nPendingAvatar = -1;
    m_bHasPreviewPicture = FALSE;
    m_hBlankThumbnail = NULL;
    m_hMoreEffectThumbnail = NULL;
    m_pLibrary = new CCaptureLibrary();
    // Obtained, not created here, and accordingly __FreeEffectObjects does not delete it.
    m_pMediaDialogs = GetMediaCommandStandIn();
    m_pPlaybackDlg = NULL;
    m_pConverterDlg = NULL;
    m_bSkipDeleteConfirm = FALSE;
}

// Run __CreateLists(FALSE) before this. The decoder and the avatars are shut down before they are
// deleted, and pointers and bitmap handles are cleared, so a second call finds nothing left to
// free.
void CMainFrame::__FreeEffectObjects()
{
    // The lists point into the catalogue and the library: they are gone first.
    if (m_pDecoder)
    {
        m_pDecoder->Shutdown();
        delete m_pDecoder;
        m_pDecoder = NULL;
    }
    if (m_pAvatars)
    {
        m_pAvatars->Release();
        delete m_pAvatars;
        m_pAvatars = NULL;
    }
    delete m_pPackageInstall;
    m_pPackageInstall = NULL;
    // AddEffectItem was given the address of m_hMoreEffectThumbnail, so the set is emptied before
    // the bitmaps are deleted below.
    ClearEffectSet();
    ClearPendingStartupEffect();
    m_selection.clear();
    delete m_pLibrary;
    m_pLibrary = NULL;
    for (HBITMAP* b : {&m_hBlankThumbnail, &m_hMoreEffectThumbnail})
        if (*b)
        {
            ::DeleteObject(*b);
            *b = NULL;
        }
}

// ---------------------------------------------------------------- creation

BOOL CMainFrame::__CreateLists(BOOL create)
{
    if (!create)
    {
        // The loop variable is a reference, so setting it to NULL clears the array entry itself. A
        // later call with TRUE then builds that list again, and code that tests the entry skips it
        // in the meantime.
        for (IListViewOps*& l : m_pListViews)
            if (l)
            {
                l->DestroyWindow();
                delete l;
                l = NULL;
            }
        for (HBITMAP& b : m_hBarThumbs)
            if (b)
            {
                ::DeleteObject(b);
                b = NULL;
            }
        return TRUE;
    }
    if (m_pLayout)
    {
        if (!m_hBlankThumbnail)
            m_pLayout->LoadImageTag(L"IDP_BLANK_THUMBNAIL", m_hBlankThumbnail);
        if (!m_hMoreEffectThumbnail)
            m_pLayout->LoadImageTag(L"IDP_MORE_EFFECT_THUMB", m_hMoreEffectThumbnail);
    }
    CString moreEmotion, moreFrame;
    moreEmotion.LoadString(215);
    moreFrame.LoadString(1251);
    // These go into the catalogue, not straight into a list, so they reach the Emotion and Frame
    // lists when __ResetEffectListCtrl fills them. Those are the two lists whose click handlers
    // test for a placeholder and open the effects site.
    AddEffectItem(&m_hMoreEffectThumbnail, CLASSID_EMOTION, moreEmotion);
    AddEffectItem(&m_hMoreEffectThumbnail, CLASSID_FRAME, moreFrame);

    struct ListSpec
    {
        int viewId;
        int barKind;
        LPCWSTR order;
        DWORD exStyle;
        BOOL shown;
        BOOL acceptFiles;
    };
    // Indexed by the MAIN_LIST_ constants like kListIds and kImageCallbacks, so the rows of the
    // three tables must stay in step. The order array below sets only the order of creation.
    const ListSpec specs[MAIN_LIST_COUNT] = {
        {1, 1, L"Emotion", LVS_EX_INFOTIP, TRUE, FALSE}, {0, 0, L"Avatar", 0, FALSE, FALSE},
        {0, 0, L"Frame", LVS_EX_INFOTIP, FALSE, FALSE},  {0, 0, L"Effect", 0, FALSE, FALSE},
        {0, 0, L"Distortion", 0, FALSE, FALSE},          {0, 1, NULL, LVS_EX_INFOTIP, TRUE, FALSE},
        {1, 1, L"", LVS_EX_INFOTIP, FALSE, TRUE},
    };
    // Effect lists, then the file-sharing list, then the media browser.
    const int order[MAIN_LIST_COUNT] = {MAIN_LIST_EMOTION,    MAIN_LIST_AVATAR,    MAIN_LIST_FRAME,
                                        MAIN_LIST_EFFECT,     MAIN_LIST_DISTORTION, MAIN_LIST_FILESHARE,
                                        MAIN_LIST_MEDIA};
    for (int l : order)
    {
        // Lists that already exist are kept, so a call after a partial failure builds just the
        // missing ones.
        if (m_pListViews[l])
            continue;
        const ListSpec& s = specs[l];
        IListViewOps* chain = NULL;
        DWORD style = kEffectListStyle;
        // The real list is wrapped from the inside out: smooth scrolling first, then dragging for
        // the file-sharing list, then item order. The outermost object is the one stored, so calls
        // pass through the whole chain. The comparison needs the five effect lists to come first
        // among the MAIN_LIST_ constants.
        if (l <= MAIN_LIST_DISTORTION)
        {
            chain = new CListSmoothScrollDecorator(this, new CEffectListView(this, s.viewId));
            chain = new CListOrderDecorator(chain, s.order);
        }
        else if (l == MAIN_LIST_FILESHARE)
        {
            style = kFileListStyle;
            chain = new CListSmoothScrollDecorator(this, new CMediaListView(s.viewId, FALSE, this));
            chain = new CListDragDecorator(chain);
            chain = new CListOrderDecorator(chain, s.order);
        }
        else
        {
            style = kFileListStyle;
            chain = new CListSmoothScrollDecorator(this, new CMediaListView(s.viewId, TRUE, this));
        }
        // A chain that cannot be created is destroyed on the spot and never stored. Lists made
        // earlier in the loop stay in m_pListViews, where __CreateLists(FALSE) will find and free
        // them.
        if (!chain->Create(style, this, s.barKind, kListIds[l], FALSE))
        {
            DUMP_MSG(L"Failed to create list %u\n", kListIds[l]);
            chain->DestroyWindow();
            delete chain;
            return FALSE;
        }
        // Stored before Init hands over the image callback, because ListImage looks the list up in
        // m_pListViews and gives no picture while the entry is NULL.
        m_pListViews[l] = chain;
        chain->SetCategory(L"NormalIcon", 10, 10);
        chain->Init(s.exStyle, kImageCallbacks[l], s.shown, s.acceptFiles);
        if (l >= MAIN_LIST_AVATAR && l <= MAIN_LIST_DISTORTION)
            chain->SetNoCaptureOnEmpty(TRUE);
    }
    return TRUE;
}

// ---------------------------------------------------------------- decoder and avatars

void CMainFrame::__InitVantrel(BOOL init)
{
    if (!m_pDecoder)
        return;
    if (!init)
    {
        m_pDecoder->Shutdown();
        return;
    }
    DUMP_MSG(L"__InitVantrel\n");
    // An already running decoder is left alone, so repeated calls with TRUE initialise it once.
    // After a Shutdown the object itself stays and can be initialised again.
    if (!m_pDecoder->Get())
        m_pDecoder->Init(GetExeFolder());
}

void CMainFrame::__InitAvatars(BOOL init)
{
    if (!m_pAvatars)
        return;
    // Releasing is done whether or not the plugin is there; only initialising depends on
    // m_bNoAvatarPlugin.
    if (!init)
        m_pAvatars->Release();
    else if (!m_bNoAvatarPlugin)
        m_pAvatars->Init(GetExeFolder(), m_bIsDuringInitialize);
}

// ---------------------------------------------------------------- refill and icon sizes

void CMainFrame::__ResetEffectListCtrl()
{
    // Empties the five effect lists and deals the whole catalogue out again by class id, ignoring
    // case. An entry goes into the first list whose class matches, and an entry of an unknown
    // class goes into none. Sorting and scrolling back to the start wait until every entry is in.
    // The file-sharing and media lists are not touched.
    DUMP_MSG(L"__ResetEffectListCtrl with effect size:%u\n", (UINT)g_EffectSet.size());
    for (const EffectClassList& c : kClassLists)
        if (CListViewDecorator* d = Decorator(m_pListViews[c.list]))
            d->RemoveAllItems(FALSE);
    for (const CEffectItem& item : g_EffectSet)
    {
        for (const EffectClassList& c : kClassLists)
        {
            if (item.m_strClassId.CompareNoCase(c.classId) != 0)
                continue;
            // The lists hold the catalogue's own entries; set members are constant only for the order.
            if (CListViewDecorator* d = Decorator(m_pListViews[c.list]))
                d->InsertKeyedItem(const_cast<CEffectItem*>(&item), -1, TRUE, TRUE);
            break;
        }
    }
    for (const EffectClassList& c : kClassLists)
        if (IListViewOps* l = m_pListViews[c.list])
        {
            l->Sort();
            ResetListScroll(l);
        }
    // The chosen item is shown selected again after the refill.
    if (m_nChosenList < MAIN_LIST_COUNT && m_nChosenIndex >= 0)
        __SelectItem(m_nChosenList, m_nChosenIndex);
}

namespace
{
// The category and spacing are set before the refill, so the items are inserted under the new
// size. The decoder is told only in a standalone mode; __ReapplyEffectLists sets its category
// itself for the IM layouts. The Emotion list is left out because __SetEmotionCategory handles it
// with its own spacing.
void SetIconCategory(CMainFrame* f, BOOL normal)
{
    LPCWSTR name = EffectIconCategory(normal, f->m_eCurMode);
    if (!IsIMMode(f->m_eCurMode) && f->m_pDecoder && f->m_pDecoder->Get())
        f->m_pDecoder->SetIconCategory(name);
    ListSpacing sp = EffectListSpacing(normal, f->m_eCurMode);
    for (int l : {MAIN_LIST_AVATAR, MAIN_LIST_FRAME, MAIN_LIST_EFFECT, MAIN_LIST_DISTORTION, MAIN_LIST_FILESHARE})
        if (IListViewOps* list = f->m_pListViews[l])
            list->SetCategory(name, sp.x, sp.y);
    f->__ResetEffectListCtrl();
}
} // namespace

void CMainFrame::SetEffectIconsNormal()
{
    SetIconCategory(this, TRUE);
}

void CMainFrame::SetEffectIconsSmall()
{
    SetIconCategory(this, FALSE);
}

void CMainFrame::__SetEmotionCategory(BOOL normal)
{
    ListSpacing sp = EmotionListSpacing(normal, m_eCurMode);
    if (IListViewOps* list = m_pListViews[MAIN_LIST_EMOTION])
        list->SetCategory(normal ? L"NormalIcon" : L"SmallIcon", sp.x, sp.y);
    __ResetEffectListCtrl();
}

// Commands 1035 and 1036: in the IM layouts the lists' icon size and the IM
// layout of the other row count; outside them the Emotion list's size.
void CMainFrame::__OnIconSizeCommand(BOOL normal)
{
    if (!IsIMMode(m_eCurMode))
    {
        __SetEmotionCategory(normal);
        return;
    }
    SetIconCategory(this, normal);
    // A negative target means there is no other layout to go to. The two flags keep a relayout
    // from starting inside a mode switch or another relayout, both of which may issue this command
    // themselves.
    int target = IMLayoutForIconSize(normal, m_eCurMode);
    if (target >= 0 && !m_bSwitching && !m_bIMRelayout)
        RelayoutIM(target);
}

void CMainFrame::OnNormalIcons() { __OnIconSizeCommand(TRUE); }
void CMainFrame::OnSmallIcons() { __OnIconSizeCommand(FALSE); }

// ---------------------------------------------------------------- tabs

void CMainFrame::__ApplyCategoryTab(UINT tab)
{
    struct Tab
    {
        UINT id;
        int list;
    };
    const Tab tabs[] = {{1020, MAIN_LIST_AVATAR}, {135, MAIN_LIST_FRAME}, {301, MAIN_LIST_EFFECT},
                        {302, MAIN_LIST_DISTORTION}};
    // Makes the four buttons behave as a radio group and shows only the matching list. With tab
    // 135 the Frame button is checked and its list shown, while Avatar, Effect and Distortion are
    // unchecked and hidden. An id outside the table would hide all four.
    for (const Tab& t : tabs)
    {
        if (CQButton* b = GetButton(t.id))
            b->SetCheck(t.id == tab ? 1 : 0);
        if (IListViewOps* l = m_pListViews[t.list])
            l->ShowWindow(t.id == tab ? SW_SHOW : SW_HIDE);
    }
    if (IListViewOps* share = m_pListViews[MAIN_LIST_FILESHARE])
        share->ShowWindow(SW_HIDE);
    __ShowShareControls(FALSE);
    // The scroll-bar layouts are the file-sharing strip's: an effect tab goes back to the plain one.
    if ((m_eCurMode == MODE_IM_2ROW_SCROLL || m_eCurMode == MODE_IM_3ROW_SCROLL) && !m_bSwitching && !m_bIMRelayout)
        RelayoutIM(m_eCurMode == MODE_IM_2ROW_SCROLL ? MODE_IM_2ROW : MODE_IM_3ROW);
}

void CMainFrame::OnAvatarTab() { __ApplyCategoryTab(1020); }
void CMainFrame::OnFrameTab() { __ApplyCategoryTab(135); }
void CMainFrame::OnEffectTab() { __ApplyCategoryTab(301); }
void CMainFrame::OnDistortionTab() { __ApplyCategoryTab(302); }

// ---------------------------------------------------------------- selection helpers

CEffectItem* CMainFrame::GetListEffect(int list, int index) const
{
    // Accepts only the five effect lists and a row of 0 or more, so callers may pass the -1 that
    // ClickedItem gives for a click beside the items. They need to test only the result for NULL.
    if (list < 0 || list > MAIN_LIST_DISTORTION || !m_pListViews[list] || index < 0)
        return NULL;
    LPARAM data = 0;
    if (!m_pListViews[list]->GetItemParam(index, &data) || !data)
        return NULL;
    // The item data is read back as a CLibItem pointer first; the dynamic_cast then yields NULL
    // for an entry that is not an effect.
    return dynamic_cast<CEffectItem*>((CLibItem*)data);
}

void CMainFrame::__DeselectItem(int list, int index)
{
    // The state is 0 and the mask names both bits, so selection and focus are cleared and other
    // state bits stay. Out-of-range lists and negative rows are ignored, which lets callers pass
    // the "nothing chosen" values.
    if (list >= 0 && list < MAIN_LIST_COUNT && m_pListViews[list] && index >= 0)
        m_pListViews[list]->SetItemState(index, 0, LVIS_SELECTED | LVIS_FOCUSED);
}

void CMainFrame::__SelectItem(int list, int index)
{
    if (list >= 0 && list < MAIN_LIST_COUNT && m_pListViews[list] && index >= 0)
        m_pListViews[list]->SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// ---------------------------------------------------------------- frame services

// ---------------------------------------------------------------- clicks

void CMainFrame::OnEmotionListClick(NMHDR* nm, LRESULT* result)
{
    *result = 0;
    int index = ClickedItem(nm);
    CEffectItem* item = GetListEffect(MAIN_LIST_EMOTION, index);
    if (!item)
        return;
    // Tested before the resolution and recording checks, so the site can be opened even when no
    // effect may be applied.
    if (item->IsPlaceholder())
    {
        OpenEmotionSite();
        __DeselectItem(MAIN_LIST_EMOTION, index);
        m_nAppliedEmotion = -1;
        return;
    }
    if (!CheckResolutionForAction(0))
    {
        __DeselectItem(MAIN_LIST_EMOTION, index);
        return;
    }
    if (!IsEffectChangeAllowed())
    {
        __ShowMessageBox(1265);
        __DeselectItem(MAIN_LIST_EMOTION, index);
        return;
    }
    CString path = item->m_strPath;
    if (IsIMMode(m_eCurMode))
    {
        if (m_pIMModeInstance)
            m_pIMModeInstance->ApplyEffect(&path, 0, 1);
    }
    else if (m_pStandAloneModeInstance)
        m_pStandAloneModeInstance->ApplyEffect(&path, 0, 1);
    // Emotions are tracked apart from m_nChosenList and m_nChosenIndex: an emotion runs for a
    // limited time and leaves the chosen frame, effect or avatar in place. The row is kept so that
    // __OnEffectDurationTimer can deselect it.
    m_nAppliedEmotion = index;
    m_nEffectTimerElapse = EmotionTimerElapse(item->m_nDuration, item->m_nRepeat);
    // Setting a timer whose id is already running replaces it, so clicking a second emotion starts
    // the time afresh instead of ending with the first one.
    SetTimer(TIMER_ID_EFFECT_DURATION, m_nEffectTimerElapse);
    m_bEffectTimerRunning = TRUE;
}

void CMainFrame::OnFrameListClick(NMHDR* nm, LRESULT* result)
{
    *result = 0;
    int index = ClickedItem(nm);
    CEffectItem* item = GetListEffect(MAIN_LIST_FRAME, index);
    if (!item)
        return;
    if (item->IsPlaceholder())
    {
        OpenFrameSite();
        __DeselectItem(MAIN_LIST_FRAME, index);
        // The click has moved the selection to the placeholder, so the item still in effect is
        // marked again.
        if (m_nChosenList < MAIN_LIST_COUNT)
            __SelectItem(m_nChosenList, m_nChosenIndex);
        return;
    }
    int kind = 0;
    OnListItemChosen(index, MAIN_LIST_FRAME, &kind);
}

void CMainFrame::OnEffectListClick(NMHDR* nm, LRESULT* result)
{
    *result = 0;
    int kind = 0;
    OnListItemChosen(ClickedItem(nm), MAIN_LIST_EFFECT, &kind);
}

void CMainFrame::OnDistortionListClick(NMHDR* nm, LRESULT* result)
{
    *result = 0;
    int kind = 0;
    OnListItemChosen(ClickedItem(nm), MAIN_LIST_DISTORTION, &kind);
}

BOOL CMainFrame::__CheckAvatarClick(int index)
{
    CString folder;
    // Free space is checked on the drive of the configured capture folder, or of the default save
    // folder if none is set. WM_START_LIBRARY_SCAN picks its folder by the same rule.
    if (!m_pSettingSheet || !m_pSettingSheet->GetCaptureFolder(folder) || folder.IsEmpty())
        folder = GetSaveFolder();
    if (GetFixedDriveFreeSpace(folder) < kAvatarFreeSpace)
    {
        __ShowMessageBox(1264);
        __DeselectItem(MAIN_LIST_AVATAR, index);
        return FALSE;
    }
    // The IM layouts need only the free space; the checks below concern the capture size of the
    // standalone modes.
    if (IsIMMode(m_eCurMode))
        return TRUE;
    if (!CheckResolutionForAction(0))
    {
        __DeselectItem(MAIN_LIST_AVATAR, index);
        return FALSE;
    }
    const SIZE size = __CaptureSize();
    // The limit is a pixel count, so the shape does not matter: 320x240 gives exactly 76800 and
    // passes, while 160x120 gives 19200 and is refused. The cast makes the product 64 bits wide.
    if ((LONGLONG)size.cx * size.cy < 76800)
    {
        __ShowMessageBox(1019);
        __DeselectItem(MAIN_LIST_AVATAR, index);
        return FALSE;
    }
    if (m_bBlackListed && m_eCurMode == MODE_STANDALONE_640x480)
    {
        if (m_pMediaDialogs && m_pMediaDialogs->RunAvatarWarning(this) == IDOK)
        {
            if (m_pSettingSheet)
                m_pSettingSheet->SetResolution(SIZE{320, 240});
            // The smaller size takes effect only when the posted message is handled, so the avatar
            // cannot start now. FALSE stops this click, and the remembered row lets
            // __ReapplyEffectLists start the avatar after the mode has been reapplied.
            PostMessage(WM_REAPPLY_MODE);
            m_nPendingAvatar = index;
        }
        else
            __DeselectItem(MAIN_LIST_AVATAR, index);
        return FALSE;
    }
    return TRUE;
}

void CMainFrame::OnAvatarListClick(NMHDR* nm, LRESULT* result)
{
    *result = 0;
    int index = ClickedItem(nm);
    if (!GetListEffect(MAIN_LIST_AVATAR, index) || !__CheckAvatarClick(index))
        return;
    int kind = 2;
    OnListItemChosen(index, MAIN_LIST_AVATAR, &kind);
}

// Only clears the marks and the record of the choice; taking the effect off the picture is left to
// the caller. The share slider goes back to 0 only if the choice came from the file-sharing list.
void CMainFrame::__ClearChosenItem()
{
    if (m_nChosenList < MAIN_LIST_COUNT)
    {
        __DeselectItem(m_nChosenList, m_nChosenIndex);
        if (m_nChosenList == MAIN_LIST_FILESHARE && m_pShareSlider)
        {
            m_pShareSlider->SetIndexThumbPos(0, TRUE);
            m_pShareSlider->SetSelPos(0, 0, 0);
        }
    }
    m_nChosenList = MAIN_LIST_COUNT;
    m_nChosenIndex = -1;
}

// Common path for a click that chooses an item. The kind selects the action: 0 applies an effect
// file, 1 belongs to file sharing, 2 starts an avatar, and a NULL pointer counts as 0. One item at
// most is chosen across all lists, so choosing a frame replaces a chosen distortion.
void CMainFrame::OnListItemChosen(int index, int list, int* kind)
{
    if (!CheckResolutionForAction(0))
        return;
    if (!IsEffectChangeAllowed())
    {
        __ShowMessageBox(1265);
        __DeselectItem(list, index);
        return;
    }
    if (list < 0 || list >= MAIN_LIST_COUNT || !m_pListViews[list] || index < 0)
        return;
    LPARAM data = 0;
    if (!m_pListViews[list]->GetItemParam(index, &data) || !data)
        return;
    CLibItem* libItem = (CLibItem*)data;
    const int k = kind ? *kind : 0;
    // Must be worked out before __ClearChosenItem resets both fields, or a second click would
    // never be recognised.
    BOOL same = m_nChosenList == list && m_nChosenIndex == index;
    if (m_nChosenList < MAIN_LIST_COUNT)
        __ClearChosenItem();
    CEffectItem* effect = dynamic_cast<CEffectItem*>(libItem);
    CString path = effect ? effect->m_strPath : CString();
    // The choice was cleared above and is not set again on this path. Clicking Frame row 3 three
    // times therefore applies it, removes it and applies it again.
    if (same)
    {
        // A second click takes the item off.
        if (!IsIMMode(m_eCurMode))
        {
            if (m_pStandAloneModeInstance)
                m_pStandAloneModeInstance->RemoveEffect(-1);
            if (m_pFxRecWrapper)
            {
                if (k == 2)
                    m_pFxRecWrapper->StopAvatar();
                m_pFxRecWrapper->SetTrackerFlag(0);
            }
        }
        else if (m_pIMModeInstance)
        {
            // For kind 1 only the tracker flag is set; the full clean-up, including the end of
            // file sharing, is for the other kinds.
            if (k == 1)
                m_pIMModeInstance->SetTrackerFlag(1);
            else
            {
                m_pIMModeInstance->ClearAllEffects(-1);
                m_pIMModeInstance->StopAvatar();
                m_pIMModeInstance->ClearDrawing();
                m_pIMModeInstance->EnableFileSharing(FALSE);
            }
        }
        return;
    }
    if (!IsIMMode(m_eCurMode))
    {
        if (m_pFxRecWrapper)
            m_pFxRecWrapper->SetTrackerFlag(k);
        if (k == 0 && m_pStandAloneModeInstance)
            m_pStandAloneModeInstance->ApplyEffect(&path, 1, 0);
        else if (k == 2 && m_pFxRecWrapper)
        {
            BYTE params[520] = {0};
            // The 520 bytes hold 260 characters of two bytes each. lstrcpynW counts the terminator
            // in its limit, so at most 259 characters of the path are copied and the text always
            // ends in a zero.
            lstrcpynW((WCHAR*)params, path, 260);
            m_pFxRecWrapper->StartAvatar(params);
        }
    }
    else if (m_pIMModeInstance)
    {
        m_pIMModeInstance->SetTrackerFlag(k);
        if (k == 0)
            m_pIMModeInstance->ApplyEffect(&path, 1, 0);
        else if (k == 2)
            m_pIMModeInstance->StartAvatar(&path);
        else if (k == 1 && libItem->GetType() != FILE_TYPE_PLACEHOLDER)
            m_pIMModeInstance->EnableFileSharing(TRUE);
    }
    // Choosing from another list puts the share slider back to its start, so it no longer points
    // at a shared item.
    if (list != MAIN_LIST_FILESHARE && m_pShareSlider)
    {
        m_pShareSlider->SetIndexThumbPos(0, TRUE);
        m_pShareSlider->SetSelPos(0, 0, 0);
    }
    m_nChosenList = list;
    m_nChosenIndex = index;
}

// ---------------------------------------------------------------- effects site, update answer, import

void CMainFrame::__OpenEffectsSite(LPCWSTR suffix)
{
    if (!m_pEffectsSiteLink)
        return;
    // The suffix is appended without a separator, so the stored address must already end where it
    // belongs. OnUpdateCheckDone passes m_strEffectsSiteURL to TakeStagehallLink, and the joined
    // text is checked again here before it is opened.
    CString address = m_strEffectsSiteURL + suffix;
    // Only a web address goes to the shell.
    if (!CHyperLink::IsOpenableURL(address))
    {
        DUMP_MSG(L"[App]Effects site refused: %s\n", address.GetString());
        return;
    }
    m_strLastOpenedSite = address;
    m_pEffectsSiteLink->SetURL(address);
    m_pEffectsSiteLink->OpenURL();
}

void CMainFrame::OpenEmotionSite() { __OpenEffectsSite(L"mo"); }
void CMainFrame::OpenFrameSite() { __OpenEffectsSite(L"fr"); }

// May arrive more than once: the dialog is built only the first time, while the links are read
// again on each call. Button 356 is enabled whenever the check is done, button 138 only if the new
// dialog has offers.
LRESULT CMainFrame::OnUpdateCheckDone(WPARAM, LPARAM)
{
    // Only the end of the frame's own check counts: the message can come from any process.
    if (!m_pUpdateChecker || !m_pUpdateChecker->IsCheckDone())
        return 0;
    if (!m_pUpgradeDlg)
    {
        m_pUpgradeDlg = new CUpgradeDlg(m_pUpdateChecker, m_pAppLayout, this);
        if (m_pUpgradeDlg->HasOffers())
            if (CQButton* b = GetButton(138))
                b->EnableWindow(TRUE);
    }
    if (CQButton* b = GetButton(356))
        b->EnableWindow(TRUE);
    std::vector<std::pair<CString, CString>> links;
    for (int i = 0, n = m_pUpdateChecker->GetLinkCount(); i < n; ++i)
    {
        CString key, value;
        m_pUpdateChecker->GetLinkEntry(i, key, value);
        links.push_back({key, value});
    }
    TakeStagehallLink(links, m_strEffectsSiteURL);
    return 0;
}

void CMainFrame::OnImportEffect()
{
    CString filter = GetEffectPackageFilter();
    // The dialog wants zero-separated pairs closed by an extra zero. A text such as "Name|*.ext|"
    // becomes two zero-ended strings, and the string's own terminator supplies the closing zero,
    // so the filter text has to end in a bar.
    filter.Replace(L'|', L'\0');
    WCHAR path[MAX_PATH] = {0};
    CString title;
    title.LoadString(357);
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = path;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = title.IsEmpty() ? NULL : title.GetString();
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    // Saved and put back, not just cleared, so a busy state that was set before this command
    // survives it.
    BOOL wasBusy = m_bBusy;
    m_bBusy = !IsIMMode(m_eCurMode); // a CHANGETOIMMODE request waits while the dialog is open
    BOOL ok = ::GetOpenFileNameW(&ofn);
    m_bBusy = wasBusy;
    if (ok && m_pPackageInstall)
        m_pPackageInstall->Start(path);
}

void CMainFrame::ShowExtractedEffect(const CEffectItem* item, BOOL frameList)
{
    int list = frameList ? MAIN_LIST_FRAME : MAIN_LIST_EMOTION;
    CListViewDecorator* d = Decorator(m_pListViews[list]);
    if (!item || !d)
        return;
    // Adds one entry without emptying the list, unlike a full refill. The list keeps working with
    // the given item, so it must be a catalogue entry that outlives its row. Sorting then decides
    // the final place.
    d->InsertKeyedItem(const_cast<CEffectItem*>(item), 1, TRUE, TRUE);
    d->Sort();
    ResetListScroll(d);
}

// ---------------------------------------------------------------- timers and preview pictures

namespace
{
// Looks through the decorators to the innermost control, or takes the list itself if it is
// undecorated. A NULL list gives NULL, which is why __DropListImages can walk the array without
// testing the entries.
CLibListCtrl* RealListCtrl(IListViewOps* list)
{
    CListViewDecorator* d = Decorator(list);
    return dynamic_cast<CLibListCtrl*>(d ? d->FindRealList() : list);
}

// The thumbnails of the Frame, Effect and Distortion lists are made again from the new picture;
// the first visible of them is painted again (once).
void RedrawRenderedLists(CMainFrame* f)
{
    bool painted = false;
    for (int l : {MAIN_LIST_FRAME, MAIN_LIST_EFFECT, MAIN_LIST_DISTORTION})
        if (IListViewOps* list = f->m_pListViews[l])
        {
            if (!painted && list->IsWindowVisible())
            {
                list->Invalidate(FALSE);
                painted = true;
            }
            else if (CLibListCtrl* real = RealListCtrl(list))
                real->DropImageCache();
        }
}
} // namespace

void CMainFrame::__DropListImages()
{
    for (IListViewOps* list : m_pListViews)
        if (CLibListCtrl* real = RealListCtrl(list))
            real->DropImageCache();
}

// Returns TRUE when the message was handled, with its answer in result, and FALSE to let the
// caller go on with it. An unknown command id or notification code is therefore never swallowed.
BOOL CMainFrame::__RouteListMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result)
{
    *result = 0;
    switch (msg)
    {
    case WM_NOTIFY:
    {
        NMHDR* nm = (NMHDR*)lp;
        if (!nm)
            return FALSE;
        if (nm->code == NM_CLICK)
        {
            switch (nm->idFrom)
            {
            case 163: OnEmotionListClick(nm, result); return TRUE;
            case 1021: OnAvatarListClick(nm, result); return TRUE;
            case 166: OnFrameListClick(nm, result); return TRUE;
            case 305: OnEffectListClick(nm, result); return TRUE;
            case 306: OnDistortionListClick(nm, result); return TRUE;
            default: return FALSE;
            }
        }
        if (nm->code == NM_DBLCLK && nm->idFrom == 1011)
        {
            OnShareListDblClick(nm, result);
            return TRUE;
        }
        return FALSE;
    }
    case WM_COMMAND:
    {
        UINT id = LOWORD(wp);
        UINT code = HIWORD(wp);
        // Taken before the button test below, because this control reports CBN_SELCHANGE, which is
        // not BN_CLICKED and would be turned away there.
        if (id == 314)
        {
            if (code != CBN_SELCHANGE)
                return FALSE;
            OnFilterChange();
            return TRUE;
        }
        // For a control, lp carries its window handle and only a real click counts. Menu and
        // accelerator commands come with lp 0 and pass whatever their code is; an accelerator, for
        // instance, has 1 there.
        if (code != BN_CLICKED && lp)
            return FALSE;
        switch (id)
        {
        case 1037: SetEffectIconsNormal(); return TRUE;
        case 1038: SetEffectIconsSmall(); return TRUE;
        case 1035: OnNormalIcons(); return TRUE;
        case 1036: OnSmallIcons(); return TRUE;
        case 1020: OnAvatarTab(); return TRUE;
        case 135: OnFrameTab(); return TRUE;
        case 301: OnEffectTab(); return TRUE;
        case 302: OnDistortionTab(); return TRUE;
        case 357: OnImportEffect(); return TRUE;
        case 358: OnConvert(); return TRUE;
        case 350: OnUpload(); return TRUE;
        case 352: OnMail(); return TRUE;
        case 1025: OnPrint(); return TRUE;
        case 353:
        case 168: OnDelete(); return TRUE;
        default: return FALSE;
        }
    }
    case WM_UPDATE_CHECK_DONE:
        *result = OnUpdateCheckDone(wp, lp);
        return TRUE;
    case WM_OPEN_PLAYBACK:
        *result = OnOpenPlayback(wp, lp);
        return TRUE;
    case WM_BROWSER_SEL_CHANGED:
        *result = OnBrowserSelChanged(wp, lp);
        return TRUE;
    case WM_LIBRARY_SCAN_DONE:
        *result = OnLibraryScanDone(wp, lp);
        return TRUE;
    case WM_LIBRARY_FILL_NEXT:
        // A batch of a refill that a later one replaced is dropped.
        if ((UINT)wp == m_nLibraryFill)
            __FillLibraryBatch();
        *result = 0;
        return TRUE;
    case WM_START_LIBRARY_SCAN:
    {
        // The selection is emptied and the running fill stopped before ClearAllForScan, so neither
        // is left working on entries of the old contents.
        m_selection.clear();
        if (!m_pLibrary)
            return TRUE;
        __StopLibraryFill();
        m_pLibrary->ClearAllForScan();
        CString folder;
        if (!m_pSettingSheet || !m_pSettingSheet->GetCaptureFolder(folder) || folder.IsEmpty())
            folder = GetSaveFolder();
        // Set before the scan starts, so that its notices find the frame. Image drawing for the
        // media list is allowed again once the scan is under way.
        m_pLibrary->SetNotifyWindow(m_hWnd);
        DUMP_MSG(L"[App]Library scan of %s\n", folder.GetString());
        m_pLibrary->StartScan(folder, FILE_TYPE_VIDEO | FILE_TYPE_PICTURE);
        m_bSuspendImages[2] = FALSE;
        return TRUE;
    }
    case WM_SNAPSHOT_IMAGE:
    {
        // Here wp points to the pixels and lp to DWORDs that begin with width and height; both
        // must stay valid during the call. The grab counts as answered even when the picture is
        // missing or the decoder refuses it, while m_bHasPreviewPicture tells whether one is in
        // use.
        m_bThumbnailGrabbed = TRUE;
        const DWORD* format = (const DWORD*)lp;
        if (m_pDecoder && format && wp)
        {
            m_bHasPreviewPicture =
                SUCCEEDED(m_pDecoder->SetPreviewImage((LONG)format[0], (LONG)format[1], (const void*)wp));
            RedrawRenderedLists(this);
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// Timer 0: the applied emotion's time is up.
void CMainFrame::__OnEffectDurationTimer()
{
    // A window timer repeats until it is killed, so it is stopped at its first tick. Only the mark
    // in the list is removed here.
    KillTimer(TIMER_ID_EFFECT_DURATION);
    m_bEffectTimerRunning = FALSE;
    if (m_nAppliedEmotion >= 0)
        __DeselectItem(MAIN_LIST_EMOTION, m_nAppliedEmotion);
    m_nAppliedEmotion = -1;
}

// Timer 6 in the standalone layouts: the engine's current picture becomes the
// picture the effect thumbnails are drawn on.
void CMainFrame::__GrabPreviewPicture()
{
    // Cleared first, so each early return below leaves it FALSE. It becomes TRUE once a frame was
    // read, even if the decoder then refuses the picture.
    m_bThumbnailGrabbed = FALSE;
    if (!m_pFxRecWrapper || !m_pFxRecWrapper->GetEffectSetting() || !m_pDecoder || !m_pDecoder->Get())
        return;
    const DWORD width = 80, height = 60;
    std::vector<DWORD> pixels(width * height);
    // Width, height, bytes per row and bits per pixel: 80, 60, 320 and 32. The buffer of 4800
    // DWORDs is 19200 bytes, which is 60 rows of 320, so size and format must be changed together.
    DWORD format[4] = {width, height, width * 4, 32};
    DWORD out[2] = {0, 0};
    // A call that succeeds but reports a zero width or height has delivered no picture, so it is
    // treated like a failure.
    if (FAILED(m_pFxRecWrapper->GetEffectSetting()->GetCurrentFrame((BYTE*)pixels.data(), format, out)) ||
        !out[0] || !out[1])
        return;
    m_bThumbnailGrabbed = TRUE;
    m_bHasPreviewPicture = SUCCEEDED(m_pDecoder->SetPreviewImage((LONG)width, (LONG)height, pixels.data()));
    RedrawRenderedLists(this);
}

// The selected category tab's command again: 301, 302, 1020, in the IM layouts
// the file-sharing tab 1010, else 135.
void CMainFrame::__ApplySelectedTab()
{
    // The first checked button in this order wins. Tab 1010 counts only in the IM layouts; if it
    // is the one checked in a standalone mode, the loop finds nothing and the Frame tab is
    // applied.
    for (UINT t : {301u, 302u, 1020u, 1010u})
    {
        CQButton* b = GetButton(t);
        if (!b || !b->GetCheck())
            continue;
        if (t == 1010u)
        {
            if (!IsIMMode(m_eCurMode))
                continue;
            // The file-sharing tab's list instead of the four effect lists.
            for (int l : {MAIN_LIST_AVATAR, MAIN_LIST_FRAME, MAIN_LIST_EFFECT, MAIN_LIST_DISTORTION})
                if (IListViewOps* list = m_pListViews[l])
                    list->ShowWindow(SW_HIDE);
            if (IListViewOps* share = m_pListViews[MAIN_LIST_FILESHARE])
                share->ShowWindow(SW_SHOW);
            // Goes through the command because __ApplyCategoryTab would hide the file-sharing list
            // that was just shown.
            SendMessage(WM_COMMAND, t, 0);
        }
        else
            __ApplyCategoryTab(t);
        return;
    }
    __ApplyCategoryTab(135);
}

void CMainFrame::__ReapplyEffectLists()
{
    __ApplySelectedTab();
    if (IsIMMode(m_eCurMode))
    {
        // In the IM layouts SetIconCategory does not tell the decoder, so it is done here before
        // the lists are refilled.
        if (m_pDecoder && m_pDecoder->Get())
            m_pDecoder->SetIconCategory(L"NormalIcon");
        OnNormalIcons();
    }
    else
    {
        // In a standalone mode this sizes the Emotion list only, so the second call is needed for
        // the other lists and the decoder. In the IM layouts OnNormalIcons alone covers those
        // lists.
        OnNormalIcons();
        SetEffectIconsNormal();
    }
    if (m_nPendingAvatar >= 0)
    {
        int index = m_nPendingAvatar, kind = 2;
        // Reset before the avatar is started, so it is tried just once: if it is refused now, the
        // next reapply does not try again. OnListItemChosen does not mark the row itself, as after
        // a real click, so that is done separately.
        m_nPendingAvatar = -1;
        OnListItemChosen(index, MAIN_LIST_AVATAR, &kind);
        __SelectItem(MAIN_LIST_AVATAR, index);
    }
}

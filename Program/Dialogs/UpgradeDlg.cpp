/*
 * Shows downloadable offers as posters on tabs and opens the web address of the one clicked. The
 * constructor reads the entries from the update checker and downloads their posters to files, so
 * HasOffers can be asked before a window exists. OnInitDialog then builds the lists, and
 * LoadPoster turns each file into a bitmap for a list and deletes the file; the destructor deletes
 * those left over. Clicks reach OnOpenLink, which filters the address before calling the current
 * opener.
 */
#include "Program/Dialogs/UpgradeDlg.h"

#include <shellapi.h>

#include "Outside/Quillon/Quillon.h"
#include "Program/Common/DumpMsg.h"
#include "Program/Component/ButtonTextColors.h"
#include "Program/Component/HyperLink.h"
#include "Program/Dialogs/DialogButton.h"
#include "Program/Dialogs/PosterDownload.h"
#include "Program/Resource.h"
#include "Program/Update/PackCatalog.h"
#include "Program/Update/UpdateChecker.h"

#define IDD_UPGRADE 207
#define IDC_UPGRADE_LIST 0x1000

namespace {

BOOL ShellOpenLink(HWND owner, LPCWSTR link)
{
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.hwnd = owner;
    info.lpVerb = L"Open";
    info.lpFile = link;
    info.lpParameters = L"";
    info.lpDirectory = L"";
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info);
}

// One opener serves all instances of the dialog; SetLinkOpener replaces it, and NULL brings
// ShellOpenLink back.
CUpgradeDlg::PFN_OPEN_LINK g_openLink = ShellOpenLink;

// The pack catalogue entries offered, in this order (entry 2 is not offered).
const int kOfferedPacks[] = {1, 3, 4, 5, 6, 7, 8, 9, 10};

// The path is emptied once its file is deleted. LoadPoster does the same, so a non-empty path
// means a file still to be removed.
void DeletePosterFiles(std::vector<UPGRADE_OFFER>& offers)
{
    for (UPGRADE_OFFER& o : offers)
        if (!o.strPosterFile.IsEmpty())
        {
            DeleteFileW(o.strPosterFile);
            o.strPosterFile.Empty();
        }
}

} // namespace

BEGIN_MESSAGE_MAP(CUpgradeDlg, CSkinDialog)
    ON_WM_PAINT()
    ON_BN_CLICKED(IDC_UPGRADE_TAB1, OnTab1)
    ON_BN_CLICKED(IDC_UPGRADE_TAB2, OnTab2)
    ON_BN_CLICKED(IDC_UPGRADE_TAB3, OnTab3)
    ON_BN_CLICKED(IDC_UPGRADE_ACTIVATE, OnActivate)
    ON_BN_CLICKED(IDC_UPGRADE_CANCEL, OnCloseButton)
    ON_MESSAGE(WM_CAPTIONLIST_SELECTED, OnOpenLink)
END_MESSAGE_MAP()

CUpgradeDlg::CUpgradeDlg(CUpdateChecker* checker, CTessary* rootLayout, CWnd* parent)
    : CSkinDialog(parent, IDD_UPGRADE, rootLayout, L"skin_UpgradeDlg.xml"), m_pChecker(checker), m_pActivate(NULL),
      m_pCancel(NULL), m_pTab{NULL, NULL, NULL}, m_pList{NULL, NULL, NULL}
{
    // The folder must be set before the two loads, since DownloadToFile passes it on for every
    // poster.
    m_strPosterFolder = GetPosterFolder();
    LoadOffers();
    LoadFixedOffers();
}

CUpgradeDlg::~CUpgradeDlg()
{
    // DestroyWindow deletes the lists too and sets the pointers to NULL, so whichever runs second
    // finds nothing to delete.
    for (CQCaptionListCtrl*& list : m_pList)
    {
        delete list;
        list = NULL;
    }
    // Posters that no list loaded (the maker's own pack's) go with the object.
    DeletePosterFiles(m_offers1);
    DeletePosterFiles(m_offers2);
    DeletePosterFiles(m_offers3);
}

BOOL CUpgradeDlg::HasOffers() const
{
    // The third list is left out because its tab is hidden and its entries are not put into a list
    // control.
    return !m_offers1.empty() || !m_offers2.empty();
}

const std::vector<UPGRADE_OFFER>& CUpgradeDlg::GetOffers(int list) const
{
    // Lists are numbered from 1; a number other than 2 or 3 gives the first.
    return list == 2 ? m_offers2 : list == 3 ? m_offers3 : m_offers1;
}

void CUpgradeDlg::SetLinkOpener(PFN_OPEN_LINK opener)
{
    g_openLink = opener ? opener : ShellOpenLink;
}

BOOL CUpgradeDlg::IsOpenableLink(LPCWSTR link)
{
    if (!link || (_wcsnicmp(link, L"http://", 7) != 0 && _wcsnicmp(link, L"https://", 8) != 0))
        return FALSE;
    return CHyperLink::IsOpenableURL(link);
}

CString CUpgradeDlg::DownloadToFile(const CString& url)
{
    if (url.IsEmpty())
        return CString();
    return DownloadPosterToFile(url, m_strPosterFolder);
}

void CUpgradeDlg::LoadOffers()
{
    if (!m_pChecker)
        return;
    // The program update goes in before the packs, so it heads the first list. An empty update
    // value means there is no update entry.
    if (!m_pChecker->GetUpdateValue().IsEmpty())
    {
        UPGRADE_OFFER o;
        o.strLink = m_pChecker->GetUpdateField(3008);
        o.strTitle = m_pChecker->GetUpdateField(3010);
        o.strText = m_pChecker->GetUpdateField(3007);
        o.strPosterFile = DownloadToFile(m_pChecker->GetUpdateField(3006));
        m_offers1.push_back(o);
    }
    for (int pack : kOfferedPacks)
        LoadPackOffers(GetPackCatalogEntry(pack));
}

void CUpgradeDlg::LoadPackOffers(LPCWSTR pack)
{
    // LoadOffers has already returned if there is no checker, so m_pChecker is used unchecked
    // here. A count of zero adds nothing.
    int count = m_pChecker->CountPackEntries(UPDATE_SECTION_PACK, pack, FALSE);
    // The pack name is compared without regard to case; a match sends all entries of this pack to
    // m_offers3 instead of the shown m_offers1.
    BOOL maker = _wcsicmp(pack, GetPackCatalogEntry(PACK_CATALOG_MAKER_PACK)) == 0;
    for (int n = 0; n < count; ++n)
    {
        UPGRADE_OFFER o;
        o.strLink = m_pChecker->GetPackEntryField(UPDATE_SECTION_PACK, pack, n, 4008);
        o.strText = m_pChecker->GetPackEntryField(UPDATE_SECTION_PACK, pack, n, 4007);
        CString poster = m_pChecker->GetPackEntryField(UPDATE_SECTION_PACK, pack, n, 4006);
        if (!poster.IsEmpty())
            o.strPosterFile = DownloadToFile(poster);
        (maker ? m_offers3 : m_offers1).push_back(o);
    }
}

void CUpgradeDlg::LoadFixedOffers()
{
    if (!m_pChecker || m_pChecker->GetOfferValue().IsEmpty())
        return;
    UPGRADE_OFFER o;
    o.strLink = m_pChecker->GetOfferField(2008);
    o.strTitle = m_pChecker->GetOfferField(2010);
    o.strText = m_pChecker->GetOfferField(2007);
    o.strPosterFile = DownloadToFile(m_pChecker->GetOfferField(2006));
    m_offers2.push_back(o);
}

BOOL CUpgradeDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    CenterOnParent(m_pParentWnd);
    CString text;
    text.LoadString(238);
    SetWindowTextW(text);

    TEXT_COLOR normal = GetSkinButtonTextColors();
    static const UINT kTabs[3] = {IDC_UPGRADE_TAB1, IDC_UPGRADE_TAB2, IDC_UPGRADE_TAB3};
    for (int i = 0; i < 3; ++i)
    {
        // FromHandlePermanent finds only windows that already have an attached object, so a
        // missing or unskinned button gives NULL and is skipped.
        m_pTab[i] = dynamic_cast<CQButton*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, kTabs[i])));
        if (!m_pTab[i])
            continue;
        // The control's id is also the id of its caption string.
        text.LoadString(kTabs[i]);
        m_pTab[i]->SetWindowTextW(text);
        m_pTab[i]->SetTextColor(normal);
    }
    if (m_pTab[2])
        m_pTab[2]->ShowWindow(SW_HIDE);
    CTessary* layout = m_skinLayout.m_pLayout;
    CRect rc;
    m_pActivate = SetUpDialogButton(this, IDC_UPGRADE_ACTIVATE, 219, FALSE, NULL);
    if (m_pActivate)
    {
        // A negative result means the layout has no such rectangle, and the button then stays
        // where it is.
        if (layout && layout->GetRectTag(L"IDC_UPGRADEDLG_RECT_ACTIVATE", rc) >= 0)
            m_pActivate->MoveWindow(&rc);
        m_pActivate->ShowWindow(SW_HIDE);
    }
    m_pCancel = SetUpDialogButton(this, IDC_UPGRADE_CANCEL, 134, FALSE, &normal);
    if (m_pCancel && layout && layout->GetRectTag(L"IDC_UPGRADEDLG_RECT_CANCEL", rc) >= 0)
        m_pCancel->MoveWindow(&rc);
    // With this style the panel no longer paints over sibling controls that lie above it.
    if (HWND panel = ::GetDlgItem(m_hWnd, IDS_UPGRADE_TITLE))
        ::SetWindowLongPtrW(panel, GWL_STYLE, ::GetWindowLongPtrW(panel, GWL_STYLE) | WS_CLIPSIBLINGS);

    // The lists must exist before LoadPoster can add to them, and the posters must be in before
    // the scroll position is set. OnTab1 comes last because it shows the first list and hides the
    // others.
    CreateOfferLists();
    for (UPGRADE_OFFER& o : m_offers1)
        LoadPoster(m_pList[0], o);
    for (UPGRADE_OFFER& o : m_offers2)
        LoadPoster(m_pList[1], o);
    for (CQCaptionListCtrl* list : m_pList)
        if (list && list->GetList())
        {
            list->EnsureVisible(0, FALSE);
            list->ScrollBarFollowsList();
        }
    OnTab1();
    return TRUE;
}

void CUpgradeDlg::CreateOfferLists()
{
    // These coordinates serve when there is no layout to ask.
    CRect rc(16, 76, 544, 364);
    if (m_skinLayout.m_pLayout)
        m_skinLayout.m_pLayout->GetRectTag(L"LISTCTRL", rc);
    // All three lists share one rectangle and one control id; __SelectTab keeps just one visible.
    // A list whose window could not be created stays as an object, which is why other methods test
    // IsWindow before using it.
    for (CQCaptionListCtrl*& list : m_pList)
    {
        delete list;
        list = new CQCaptionListCtrl(m_skinLayout.m_pRootLayout);
        list->m_bCaptionScrollImages = TRUE;
        if (!list->Create(&rc, IDC_UPGRADE_LIST, this))
            DUMP_MSG(L"The offer list could not be created\n");
    }
}

void CUpgradeDlg::LoadPoster(CQCaptionListCtrl* list, UPGRADE_OFFER& offer)
{
    if (!list || !list->IsWindow())
        return;
    HBITMAP poster = NULL;
    CTessary* layout = m_skinLayout.m_pLayout;
    // An entry without a poster, or whose file has vanished, gets the default picture from the
    // layout.
    if (offer.strPosterFile.IsEmpty() || GetFileAttributesW(offer.strPosterFile) == INVALID_FILE_ATTRIBUTES)
    {
        if (layout)
            layout->LoadImageTag(L"IDC_ICONVIEW_POSTER", poster);
    }
    else
    {
        if (layout)
            layout->LoadImageW(offer.strPosterFile, poster, 0);
        // The bitmap no longer needs the file. Emptying the path keeps DeletePosterFiles from
        // trying it again.
        DeleteFileW(offer.strPosterFile);
        offer.strPosterFile.Empty();
        // A file that is no picture shows the default poster.
        if (!poster && layout)
            layout->LoadImageTag(L"IDC_ICONVIEW_POSTER", poster);
    }
    // The offer carries the bitmap only for the AddItem call; it is reset below so that no deleted
    // handle stays in the vector.
    offer.hPoster = poster;
    list->AddItem(&offer, FALSE);
    // The list keeps its own copy.
    if (poster)
        DeleteObject(poster);
    offer.hPoster = NULL;
}

void CUpgradeDlg::__SelectTab(int tab)
{
    TEXT_COLOR normal = GetSkinButtonTextColors(), selected = GetSelectedButtonTextColors();
    for (int i = 0; i < 3; ++i)
    {
        if (m_pTab[i])
        {
            m_pTab[i]->SetCheck(i == tab ? 1 : 0);
            m_pTab[i]->SetTextColor(i == tab ? selected : normal);
        }
        if (m_pList[i] && m_pList[i]->IsWindow())
            m_pList[i]->ShowWindow(i == tab ? SW_SHOW : SW_HIDE);
    }
}

void CUpgradeDlg::OnTab1()
{
    __SelectTab(0);
}

void CUpgradeDlg::OnTab2()
{
    __SelectTab(1);
}

void CUpgradeDlg::OnTab3()
{
    __SelectTab(2);
}

void CUpgradeDlg::OnActivate()
{
    // The button's id becomes the dialog's result, which tells this ending from a cancel.
    EndDialog(IDC_UPGRADE_ACTIVATE);
}

void CUpgradeDlg::OnCloseButton()
{
    OnCancel();
}

void CUpgradeDlg::OnOK()
{
    // Enter therefore closes the dialog just as Cancel does.
    OnCancel();
}

void CUpgradeDlg::OnPaint()
{
    CSkinDialog::OnPaint();
}

// The address comes from the downloaded description: anything but a web
// address (a program, a file or a share) is refused.
LRESULT CUpgradeDlg::OnOpenLink(WPARAM index, LPARAM lp)
{
    LPCWSTR link = (LPCWSTR)lp;
    if (!link || !*link)
        return TRUE;
    // The list tells of a click and of the selection change it makes: one open per click.
    static LONG s_lastTime = -1;
    // Time and index must both match to be taken as a repeat: entry 2 reported twice at time 5000
    // opens once, while entry 2 at 5400 opens again. The pair is stored before the address is
    // tested, so a refused link is also logged once per click.
    static WPARAM s_lastIndex = (WPARAM)-1;
    LONG time = GetMessageTime();
    if (time == s_lastTime && index == s_lastIndex)
        return TRUE;
    s_lastTime = time;
    s_lastIndex = index;
    if (!IsOpenableLink(link))
    {
        DUMP_MSG(L"Offer link refused: %s\n", link);
        return TRUE;
    }
    g_openLink(m_hWnd, link);
    return TRUE;
}

BOOL CUpgradeDlg::DestroyWindow()
{
    // The list windows are destroyed before their parent, while their objects still exist to
    // handle the messages.
    for (CQCaptionListCtrl*& list : m_pList)
    {
        if (list)
        {
            if (list->IsWindow())
                list->DestroyWindow();
            delete list;
            list = NULL;
        }
    }
    return CSkinDialog::DestroyWindow();
}

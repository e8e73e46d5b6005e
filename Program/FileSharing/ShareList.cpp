/*
 * Keeps the list of shared pictures and presentations, brings added files into the program's own
 * folders and saves the list as XML between runs. AddFiles passes each path to Add, which copies a
 * picture or lets FillFolder export a presentation's slides through the shared exporter, with this
 * object as progress sink. EnterFolder and GoUp switch between the top level and one
 * presentation's slides and swap the strip's order along with it. Exporting needs AcquireExporter
 * before and ReleaseExporter after. Changes set m_bDirty, and the destructor then writes the list
 * file that the constructor reads back.
 */
#include "Program/FileSharing/ShareList.h"

#include <shlwapi.h>

#include <algorithm>

#include "Platform/Afx/AfxSync.h"
#include "Platform/Com/ComPtr.h"
#include "Program/Common/BitmapAux.h"
#include "Program/Common/DumpMsg.h"
#include "Program/Common/ImageFile.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/FileSharing/PowerPointExporter.h"
#include "Program/Helper/XML_Parser.h"

namespace {

const LPCWSTR kListFileName = L"FileSharingSaving.xml";
const LPCWSTR kRootTag = L"RootTag";

// The process-wide exporter and its reference count.
CCriticalSection& ExporterLock()
{
    static CCriticalSection s_lock;
    return s_lock;
}
// ExporterLock guards both globals and the changes of a list's m_pExporter. Lists share one
// exporter, so a cancel set through one list is seen by the others.
CPowerPointExporter* g_pExporter = NULL;
int g_nExporterRefs = 0;

BOOL FileExists(LPCWSTR path)
{
    DWORD a = ::GetFileAttributesW(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

BOOL FolderExists(LPCWSTR path)
{
    DWORD a = ::GetFileAttributesW(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The file name of a path without folder and extension.
CString BaseName(LPCWSTR path)
{
    CString name(::PathFindFileNameW(path));
    int dot = name.ReverseFind(L'.');
    if (dot > 0)
        name = name.Left(dot);
    return name;
}

// The folder of a full path (with its trailing backslash), the path made absolute first.
CString ParentFolder(LPCWSTR path)
{
    // Making the path absolute resolves dot-dot parts, so FileSharingTmp\..\a.jpg counts as lying
    // outside that folder. A path that does not fit the buffer gives an empty string.
    WCHAR full[MAX_PATH * 2];
    DWORD n = ::GetFullPathNameW(path, ARRAYSIZE(full), full, NULL);
    if (n == 0 || n >= ARRAYSIZE(full))
        return CString();
    WCHAR folder[MAX_PATH * 2];
    return CString(GetDriveAndDir(full, folder, ARRAYSIZE(folder)));
}

// Paths read from the list file name files that a removal deletes: only a picture
// copy straight inside "FileSharingTmp" and slides straight inside a folder of
// "PPT_Split" are taken.
BOOL IsPictureCopyPath(LPCWSTR path)
{
    return ParentFolder(path).CompareNoCase(GetFileSharingTmpFolder()) == 0;
}

BOOL IsSlidePath(LPCWSTR path)
{
    CString folder = ParentFolder(path);
    if (folder.GetLength() < 2)
        return FALSE;
    CString above = ParentFolder(folder.Left(folder.GetLength() - 1));
    return above.CompareNoCase(GetPptSplitFolder()) == 0;
}

void MakeHiddenFolder(const CString& folder)
{
    CreateFolderPath(folder);
    ::SetFileAttributesW(folder, FILE_ATTRIBUTE_HIDDEN);
}

}  // namespace

// Reads the list file through the XML parser's open, read and close steps.
class CShareListFileHandler : public CXmlFileHandlerBase
{
public:
    CShareListFileHandler(CShareList* list, LPCWSTR path) : CXmlFileHandlerBase(path), m_pList(list) {}
    BOOL Open(XML_Parser* parser) override { return parser && parser->Load(m_strPath, kRootTag); }
    BOOL Read(XML_Parser* parser) override { return m_pList->__ReadXml(parser); }

private:
    CShareList* m_pList;
};

CShareList::CShareList(HBITMAP importBitmap, HBITMAP upLevelBitmap, LPCWSTR importName, LPCWSTR upLevelName,
                       IShareOrder* order, HWND notify, const ShareListMessages& messages)
    : m_strUpLevelName(upLevelName ? upLevelName : L""), m_pOrder(order), m_bDirty(FALSE),
      m_pSavedOrder(new CItemOrderList(L"", 100)), m_hNotify(notify), m_pExporter(NULL), m_bCancelled(FALSE),
      m_messages(messages), m_hUpLevelBitmap(upLevelBitmap), m_pOpen(NULL), m_bRemoveExport(FALSE)
{
    // The import row comes first; entries loaded from the list file follow it.
    m_items.push_back(CShareItem::MakePlaceholder(importBitmap, importName));
    // Has to precede the reading: the list file lies in one of the folders emptied here, so a
    // first launch starts without saved entries.
    if (IsFirstLaunch())
        __ResetFolders();
    m_strListFile = GetFileSharingTmpFolder();
    AppendPath(m_strListFile, kListFileName);
    if (FileExists(m_strListFile))
        __ReadListFile();
    m_bDirty = FALSE;
}

CShareList::~CShareList()
{
    // Leaves an open presentation through GoUp, so its slides are saved in the strip's order. The
    // order object must therefore outlive this list.
    __LeavePresentations();
    if (m_bDirty)
        __WriteListFile();
    {
        CSingleLock lock(&ExporterLock(), TRUE);
        if (m_pExporter)
            DUMP_MSG(L"Share list destroyed while it holds the exporter\n");
    }
}

CShareItem* CShareList::GetItem(int index) const
{
    const Children& items = __Current();
    return index >= 0 && index < (int)items.size() ? items[index].get() : NULL;
}

void CShareList::__ResetFolders()
{
    const CString* folders[] = {&GetFileSharingTmpFolder(), &GetPptSplitFolder()};
    for (const CString* folder : folders)
    {
        if (FolderExists(*folder))
            DeleteFolderTree(*folder);
        MakeHiddenFolder(*folder);
    }
}

BOOL CShareList::HasRoomForImport() const
{
    return __HasRoomAt(GetFileSharingTmpFolder());
}

BOOL CShareList::__HasRoomAt(LPCWSTR path) const
{
    // A drive that is not fixed reports 0 free bytes unless a query was set, and so has no room.
    return QueryFreeSpace(m_freeSpace, path) >= kMinFreeBytes;
}

void CShareList::__Post(UINT message)
{
    if (m_hNotify && message)
        ::PostMessageW(m_hNotify, message, 0, 0);
}

BOOL CShareList::Add(LPCWSTR path)
{
    if (!path || !*path || FolderExists(path))
        return FALSE;
    m_bDirty = TRUE;
    switch (GetShareFileType(path))
    {
    case SHARE_TYPE_PICTURE:
        return __AddPicture(path);
    case SHARE_TYPE_PRESENTATION:
        return __AddPresentation(path);
    default:
        return FALSE;
    }
}

BOOL CShareList::__AddToCurrent(int type, LPCWSTR path)
{
    if (!FileExists(path))
        return FALSE;
    __Current().emplace_back(new CShareItem(type, path));
    return TRUE;
}

BOOL CShareList::__AddPicture(LPCWSTR path)
{
    if (!FileExists(path))
        return FALSE;
    const CString& folder = GetFileSharingTmpFolder();
    CString name;
    // The item refers to this copy and not to the user's file, which is why RemoveSharedFile may
    // delete it.
    MakeUniqueFileName(name, folder, ::PathFindExtensionW(path), BaseName(path), -1, -1);
    CString target(folder);
    AppendPath(target, name);

    if (!__HasRoomAt(target))
    {
        {
            CSingleLock lock(&ExporterLock(), TRUE);
            // The exporter's flag makes AddFiles stop before the next file; m_bCancelled picks the
            // message it ends with.
            if (m_pExporter)
                m_pExporter->SetCancel(TRUE);
        }
        ::InterlockedExchange(&m_bCancelled, TRUE);
        return FALSE;
    }

    // The picture is decoded once, for its size and, when it is too large, for the scaling. A
    // file that does not read as a picture is skipped: it could never be shown.
    UINT width = 0, height = 0;
    HBITMAP source = LoadBitmapFromFile(path, &width, &height);
    if (!source || width == 0 || height == 0)
    {
        if (source)
            ::DeleteObject(source);
        return FALSE;
    }
    // One side over the limit is enough. Smaller pictures are copied as they are, without being
    // encoded again.
    if (width > (UINT)kSlideWidth || height > (UINT)kSlideHeight)
    {
        HBITMAP scaled = ScaleBitmapToSize(source, width, height, TRUE, kMaxPicturePixels);
        ::DeleteObject(source);
        HRESULT hr = scaled ? SaveJpegFile(scaled, target) : E_FAIL;
        if (scaled)
            ::DeleteObject(scaled);
        if (FAILED(hr))
        {
            DUMP_MSG(L"Scaled copy of %s failed: 0x%08lX\n", path, (unsigned long)hr);
            ::DeleteFileW(target);
            return FALSE;
        }
    }
    else
    {
        ::DeleteObject(source);
        if (target.CompareNoCase(path) != 0 && !::CopyFileW(path, target, FALSE))
            return FALSE;
    }

    __Post(m_messages.progress);
    return __AddToCurrent(SHARE_TYPE_PICTURE, target);
}

BOOL CShareList::__AddPresentation(LPCWSTR path)
{
    if (!__AddToCurrent(SHARE_TYPE_PRESENTATION, path))
        return FALSE;
    CShareItem* item = __Current().back().get();
    // FillFolder removes the item itself when its export stopped early.
    int slides = FillFolder(item);
    (void)slides;
    return TRUE;
}

int CShareList::FillFolder(CShareItem* item)
{
    m_bDirty = TRUE;
    if (!item || !FileExists(item->GetPath()))
        return 0;
    // Added before the slides, so the way back up stands in front of them.
    item->AddPlaceholderChild(m_hUpLevelBitmap, m_strUpLevelName);

    const CString& split = GetPptSplitFolder();
    CString name;
    MakeUniqueFileName(name, split, L"", BaseName(item->GetPath()), -1, -1);
    CString folder(split);
    AppendPath(folder, name);
    // The trailing backslash gives the source the same form as ParentFolder produces when the list
    // is loaded again.
    folder += L"\\";
    CreateFolderPath(folder);
    item->SetSource(folder);
    m_strExportFolder = folder;
    m_bRemoveExport = FALSE;

    std::vector<CString> paths;
    int result = PPT_EXPORT_NOTHING_DONE;
    if (m_pExporter)
    {
        m_pExporter->SetFreeSpaceQuery(m_freeSpace);
        // Runs without ExporterLock, so that Cancel can take the lock on another thread and stop
        // the export between slides. ReleaseExporter must not run until this returns, since it may
        // delete the exporter.
        result = m_pExporter->ExportSlidesAsJpeg(item->GetPath(), folder, kSlideWidth, kSlideHeight, paths, this);
    }
    // A cancel or lack of room arrives as OnProgress(0) and removes the item. After a failed call,
    // or without an exporter, the item stays with just its up-level row; saved like that, it has
    // no Split_File and is dropped on the next load.
    if (result != PPT_EXPORT_OK)
    {
        if (result == PPT_EXPORT_OUT_OF_SPACE)
            ::InterlockedExchange(&m_bCancelled, TRUE);
        // An export that stopped early takes its presentation with it; the item
        // is gone after this.
        if (m_bRemoveExport)
        {
            m_bRemoveExport = FALSE;
            RemoveSharedFile(folder);
        }
        return 0;
    }
    for (const CString& slide : paths)
        item->AddChild(std::unique_ptr<CShareItem>(new CShareItem(SHARE_TYPE_PICTURE, slide)));
    return (int)paths.size();
}

void CShareList::OnProgress(int done)
{
    // Called from inside ExportSlidesAsJpeg, while PowerPoint still has the presentation open and
    // FillFolder still uses the item; removing it here would pull both away.
    if (done)
        __Post(m_messages.progress);
    else
        m_bRemoveExport = TRUE;  // done by FillFolder once the exporter has returned
}

BOOL CShareList::__IsCancelled()
{
    CSingleLock lock(&ExporterLock(), TRUE);
    return m_pExporter && m_pExporter->IsCancelled();
}

void CShareList::AddFiles(const std::vector<CString>& paths)
{
    ::InterlockedExchange(&m_bCancelled, FALSE);
    for (const CString& path : paths)
    {
        // The exporter's flag is not cleared above, so a cancel still set ends the run before its
        // first file.
        if (__IsCancelled())
            break;
        Add(path);
    }
    // Lack of room sets m_bCancelled; Cancel() touches just the exporter's flag, so a run stopped
    // by it alone ends with the loaded message.
    __Post(m_bCancelled ? m_messages.cancelled : m_messages.loaded);
}

BOOL CShareList::EnterFolder(CShareItem* item)
{
    if (!item || item->GetType() != SHARE_TYPE_PRESENTATION || m_pOpen)
        return FALSE;
    m_pSavedOrder.reset(new CItemOrderList(L"", 100));
    if (m_pOrder)
    {
        // The strip has one order for both levels, so the outer one is put aside and the slides
        // start with none.
        m_pOrder->CopyOrderTo(m_pSavedOrder.get());
        m_pOrder->ClearOrder();
    }
    m_pOpen = item;
    return TRUE;
}

BOOL CShareList::GoUp()
{
    if (!m_pOpen)
        return FALSE;
    // Sorting needs the order of the open presentation, which CopyOrderFrom replaces with the
    // saved outer one; with the steps swapped, the slides would be sorted by the wrong keys.
    SortByListOrder();
    if (m_pOrder)
        m_pOrder->CopyOrderFrom(m_pSavedOrder.get());
    m_pOpen = NULL;
    return TRUE;
}

void CShareList::SortByListOrder()
{
    if (!m_pOrder)
        return;
    CItemOrderList order(L"", 100);
    m_pOrder->CopyOrderTo(&order);
    auto position = [&order](const std::unique_ptr<CShareItem>& item) {
        // The placeholder row stays in front.
        return item->IsPlaceholder() ? -2 : FindStringInVector(order.m_keys, item->GetName());
    };
    Children& items = __Current();
    // With the keys B, A the rows placeholder, A, B get the positions -2, 1, 0 and end as
    // placeholder, B, A. Rows of equal position keep their sequence. The sort moves pointers and
    // not items, so m_pOpen stays valid.
    std::stable_sort(items.begin(), items.end(),
                     [&](const std::unique_ptr<CShareItem>& a, const std::unique_ptr<CShareItem>& b) {
                         return position(a) < position(b);
                     });
}

void CShareList::OnOrderChanged()
{
    m_bDirty = TRUE;
    SortByListOrder();
}

BOOL CShareList::__RemovePictureByPath(LPCWSTR path)
{
    Children& items = __Current();
    for (auto it = items.begin(); it != items.end(); ++it)
    {
        if ((*it)->GetType() == SHARE_TYPE_PICTURE && (*it)->GetPath().CompareNoCase(path) == 0)
        {
            items.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CShareList::RemoveSharedFile(LPCWSTR path)
{
    if (!path || !*path)
        return FALSE;
    m_bDirty = TRUE;
    // The path may point into the item that goes: keep a copy.
    CString target(path);
    // A slide folder's path ends in a backslash and so has no extension, even when it is
    // trip.jpg\; it goes on to the folder branch.
    if (GetShareFileType(target) == SHARE_TYPE_PICTURE)
    {
        // The row must be found in the current level before the file is deleted; a picture that is
        // not listed there stays on disk.
        if (!FileExists(target) || !__RemovePictureByPath(target))
            return FALSE;
        ::DeleteFileW(target);
        return TRUE;
    }
    if (!FolderExists(target))
        return FALSE;
    // Presentations are sought at the top level, also while one is open. The path must be the
    // exact text of GetSource(), case included.
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
    {
        if ((*it)->GetType() == SHARE_TYPE_PRESENTATION && (*it)->GetSource().Compare(target) == 0)
        {
            // m_pOpen would otherwise point to the freed item.
            if (m_pOpen == it->get())
                m_pOpen = NULL;
            m_items.erase(it);
            DeleteFolderTree(target);
            return TRUE;
        }
    }
    return FALSE;
}

void CShareList::AcquireExporter()
{
    CSingleLock lock(&ExporterLock(), TRUE);
    if (!g_pExporter)
        g_pExporter = new CPowerPointExporter();
    // Each acquire needs its release before the next acquire: the second of two releases in a row
    // returns early and would leave the count above 0.
    ++g_nExporterRefs;
    m_pExporter = g_pExporter;
}

void CShareList::ReleaseExporter()
{
    CSingleLock lock(&ExporterLock(), TRUE);
    if (!m_pExporter)
        return;
    m_pExporter = NULL;
    // The exporter's constructor and destructor start and end COM for the calling thread, so the
    // last release belongs on the thread of the first acquire.
    if (--g_nExporterRefs == 0)
    {
        delete g_pExporter;
        g_pExporter = NULL;
    }
}

int CShareList::CountSlides(LPCWSTR path)
{
    return m_pExporter ? m_pExporter->CountSlides(path) : 0;
}

void CShareList::Cancel()
{
    // Takes effect before the next slide or file. The flag then stays set on the shared exporter.
    CSingleLock lock(&ExporterLock(), TRUE);
    if (m_pExporter)
        m_pExporter->SetCancel(TRUE);
}

BOOL CShareList::IsExporterReady()
{
    CSingleLock lock(&ExporterLock(), TRUE);
    return m_pExporter && m_pExporter->IsCreated();
}

BOOL CShareList::CanOpenPptx()
{
    CSingleLock lock(&ExporterLock(), TRUE);
    return m_pExporter && CPowerPointExporter::IsPowerPointMissing();
}

void CShareList::__LeavePresentations()
{
    while (m_pOpen)
        GoUp();
}

// ---- the list file ----

void CShareList::__ReadListFile()
{
    XML_Parser parser;
    if (FAILED(parser.Create()))
        return;
    CShareListFileHandler handler(this, m_strListFile);
    while (parser.Step(&handler))
    {
    }
}

BOOL CShareList::__ReadXml(XML_Parser* parser)
{
    CComPtr<IXMLDOMElement> root;
    // Attach adds no reference: root takes over the one the parser returned and releases it.
    root.Attach(parser->GetDocumentElement());
    if (!root)
        return TRUE;
    CComPtr<IXMLDOMNodeList> files;
    files.Attach(parser->SelectNodes(L"File", root));
    long count = 0;
    if (!files || FAILED(files->get_length(&count)))
        return TRUE;
    for (long i = 0; i < count; ++i)
    {
        CComPtr<IXMLDOMNode> node;
        if (FAILED(files->get_item(i, &node)) || !node)
            continue;
        // An entry that is incomplete or does not qualify is passed over, and the rest still load.
        CString type;
        if (!XML_Parser::GetAttribute(node, L"Type", type))
            continue;
        if (type.CompareNoCase(L"Photo") == 0)
        {
            CString path;
            if (XML_Parser::GetText(node, path) && GetShareFileType(path) == SHARE_TYPE_PICTURE &&
                !FolderExists(path) && IsPictureCopyPath(path))
                __AddToCurrent(SHARE_TYPE_PICTURE, path);
            else
                DUMP_MSG(L"Shared picture entry %d skipped\n", (int)i);
        }
        else if (type.CompareNoCase(L"PPT") == 0)
        {
            std::vector<CString> paths;
            __ReadSplitFiles(parser, node, paths);
            // Without a usable slide there is nothing to show, and __LoadPresentation needs
            // paths[0].
            if (!paths.empty())
                __LoadPresentation(paths);
        }
    }
    return TRUE;
}

void CShareList::__ReadSplitFiles(XML_Parser* parser, IXMLDOMNode* node, std::vector<CString>& paths)
{
    CComPtr<IXMLDOMNodeList> slides;
    slides.Attach(parser->SelectNodes(L"Split_File", node));
    long count = 0;
    if (!slides || FAILED(slides->get_length(&count)))
        return;
    CString folder;
    for (long i = 0; i < count; ++i)
    {
        CComPtr<IXMLDOMNode> slide;
        CString path;
        if (FAILED(slides->get_item(i, &slide)) || !slide || !XML_Parser::GetText(slide, path))
            continue;
        // Every slide of one presentation lies in its slide folder.
        if (GetShareFileType(path) != SHARE_TYPE_PICTURE || !IsSlidePath(path) || !FileExists(path))
            continue;
        // The first accepted slide fixes the folder; later ones from another folder are left out,
        // since the item has a single source folder.
        if (folder.IsEmpty())
            folder = ParentFolder(path);
        else if (ParentFolder(path).CompareNoCase(folder) != 0)
            continue;
        paths.push_back(path);
    }
}

void CShareList::__LoadPresentation(const std::vector<CString>& paths)
{
    // The list file does not hold the presentation's own path, so the first slide's path takes its
    // place. The source folder remains the key for sorting and removal.
    std::unique_ptr<CShareItem> item(new CShareItem(SHARE_TYPE_PRESENTATION, paths[0]));
    item->SetSource(ParentFolder(paths[0]));
    item->AddPlaceholderChild(m_hUpLevelBitmap, m_strUpLevelName);
    for (const CString& path : paths)
        item->AddChild(std::unique_ptr<CShareItem>(new CShareItem(SHARE_TYPE_PICTURE, path)));
    m_items.push_back(std::move(item));
}

void CShareList::__WriteListFile()
{
    // A single item is the import row alone; with the file gone, the next start finds nothing to
    // load.
    if (m_items.size() < 2)
    {
        ::SetFileAttributesW(m_strListFile, FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(m_strListFile);
        return;
    }
    XML_Parser parser;
    if (FAILED(parser.Create()) || !parser.CreateDocument(kRootTag))
        return;
    IXMLDOMElement* root = parser.GetRoot();
    for (const auto& item : m_items)
    {
        if (item->GetType() == SHARE_TYPE_PICTURE && item->GetChildren().empty())
        {
            CComPtr<IXMLDOMElement> file;
            file.Attach(parser.AddElement(root, L"File"));
            if (file)
            {
                parser.SetAttribute(file, L"Type", GetItemTypeName(SHARE_TYPE_PICTURE));
                parser.SetText(file, item->GetPath());
            }
        }
        else if (item->GetType() == SHARE_TYPE_PRESENTATION && !item->GetChildren().empty())
        {
            CComPtr<IXMLDOMElement> file;
            file.Attach(parser.AddElement(root, L"File"));
            if (!file)
                continue;
            parser.SetAttribute(file, L"Type", GetItemTypeName(SHARE_TYPE_PRESENTATION));
            for (const auto& slide : item->GetChildren())
            {
                // The up-level row is not saved; __LoadPresentation makes it anew.
                if (slide->GetType() != SHARE_TYPE_PICTURE)
                    continue;
                CComPtr<IXMLDOMElement> split;
                split.Attach(parser.AddElement(file, L"Split_File"));
                if (split)
                    parser.SetText(split, slide->GetPath());
            }
        }
    }
    // A hidden file cannot be replaced by a plain create: show it for the save.
    ::SetFileAttributesW(m_strListFile, FILE_ATTRIBUTE_NORMAL);
    if (parser.Save(m_strListFile))
        ::SetFileAttributesW(m_strListFile, FILE_ATTRIBUTE_HIDDEN);
    else
        DUMP_MSG(L"%s not written\n", (LPCWSTR)m_strListFile);
}

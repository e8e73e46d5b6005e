// The library behind the file-sharing strip: the pictures and presentations the
// user imported to show in the outgoing video. Pictures are copied (scaled down
// to at most 640 x 480 pixels' worth) into the "FileSharingTmp" folder, every
// presentation is turned into JPEG slides in a folder of its own under
// "PPT_Split", and the list is kept across runs in "FileSharingSaving.xml".
//
// Adding runs on the import worker while the UI thread waits in the modal
// progress dialog; everything else runs on the UI thread.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "Platform/Afx/AfxString.h"
#include "Program/Core/ItemOrderList.h"
#include "Program/FileSharing/ExportProgressSink.h"
#include "Program/FileSharing/FreeSpaceQuery.h"
#include "Program/FileSharing/ShareItem.h"
#include "Program/FileSharing/ShareOrder.h"

class CPowerPointExporter;
class XML_Parser;
struct IXMLDOMNode;

// The messages posted to the notify window (wParam and lParam 0).
struct ShareListMessages
{
    UINT progress = 0xC4F;   // WM_SHARE_IMPORT_PROGRESS: one picture or slide added
    UINT loaded = 0xC4E;     // WM_SHARE_LIST_LOADED: an import ended
    UINT cancelled = 0xC50;  // WM_SHARE_LIST_CANCELLED: an import ran out of space
};

class CShareList : public IExportProgressSink
{
public:
    static const int kSlideWidth = 640;
    static const int kSlideHeight = 480;
    static const UINT kMaxPicturePixels = 640 * 480;
    static const ULONGLONG kMinFreeBytes = 104857600;

    // importName and upLevelName: the captions of the import item and of the
    // up-level item inside a presentation. order may be NULL (no user order).
    CShareList(HBITMAP importBitmap, HBITMAP upLevelBitmap, LPCWSTR importName, LPCWSTR upLevelName,
               IShareOrder* order, HWND notify, const ShareListMessages& messages = ShareListMessages());
    // Leaves an open presentation and writes the list file when it changed.
    ~CShareList();

    CShareList(const CShareList&) = delete;
    CShareList& operator=(const CShareList&) = delete;

    // The current collection: the top level, or the slides of the open presentation.
    int GetCount() const { return (int)__Current().size(); }
    CShareItem* GetItem(int index) const;
    BOOL IsTopLevel() const { return m_pOpen == NULL; }
    CShareItem* GetOpenItem() const { return m_pOpen; }
    const CString& GetListFile() const { return m_strListFile; }
    BOOL IsDirty() const { return m_bDirty; }

    // A picture or a presentation; FALSE for folders and other files.
    BOOL Add(LPCWSTR path);
    // The import, on the worker: each path while no cancel was asked for, then the end message.
    void AddFiles(const std::vector<CString>& paths);
    // Exports the slides of a presentation item into a new slide folder; the number of slides.
    int FillFolder(CShareItem* item);
    BOOL EnterFolder(CShareItem* item);
    BOOL GoUp();
    // A picture path removes that picture and its file; a slide folder removes
    // its presentation and the folder.
    BOOL RemoveSharedFile(LPCWSTR path);
    // Sorts the current collection into the strip's display order.
    void SortByListOrder();
    // After the user dragged a row of the strip.
    void OnOrderChanged();

    // The process-wide exporter, one reference per import.
    void AcquireExporter();
    void ReleaseExporter();
    int CountSlides(LPCWSTR path);
    // Asks the running import to stop after the current file (any thread).
    void Cancel();
    BOOL IsExporterReady();
    BOOL CanOpenPptx();

    // The free bytes of the drives of the copies and of the slides; the system's figure when empty.
    void SetFreeSpaceQuery(const FreeSpaceQuery& query) { m_freeSpace = query; }
    // The copies folder's drive has room for an import.
    BOOL HasRoomForImport() const;

    // IExportProgressSink
    void OnProgress(int done) override;

private:
    friend class CShareListFileHandler;

    typedef CShareItem::Children Children;

    Children& __Current() { return m_pOpen ? m_pOpen->GetChildren() : m_items; }
    const Children& __Current() const { return m_pOpen ? m_pOpen->GetChildren() : m_items; }
    BOOL __AddPicture(LPCWSTR path);
    BOOL __AddPresentation(LPCWSTR path);
    BOOL __AddToCurrent(int type, LPCWSTR path);
    BOOL __RemovePictureByPath(LPCWSTR path);
    BOOL __IsCancelled();
    BOOL __HasRoomAt(LPCWSTR path) const;
    void __Post(UINT message);
    void __LeavePresentations();
    void __ResetFolders();
    void __ReadListFile();
    BOOL __ReadXml(XML_Parser* parser);
    void __ReadSplitFiles(XML_Parser* parser, IXMLDOMNode* node, std::vector<CString>& paths);
    void __LoadPresentation(const std::vector<CString>& paths);
    void __WriteListFile();

    CString m_strUpLevelName;
    IShareOrder* m_pOrder;
    CString m_strListFile;
    BOOL m_bDirty;
    std::unique_ptr<CItemOrderList> m_pSavedOrder;
    HWND m_hNotify;
    CPowerPointExporter* m_pExporter;
    volatile LONG m_bCancelled;
    ShareListMessages m_messages;
    HBITMAP m_hUpLevelBitmap;
    Children m_items;
    CShareItem* m_pOpen;
    CString m_strExportFolder;
    BOOL m_bRemoveExport;
    FreeSpaceQuery m_freeSpace;
};

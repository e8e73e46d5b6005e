// The import of files into the shared-file list on a worker thread: counts the
// steps, tells the frame how many, then adds the files while the frame runs
// its modal progress dialog. One import runs at a time in the process.
#pragma once

#include <windows.h>

#include <vector>

#include "Platform/Afx/AfxString.h"

class CShareList;

// Message-box text ids the import shows.
enum
{
    IDS_SHARE_PPTX_NOT_SUPPORTED = 1440,
    IDS_SHARE_POWERPOINT_MISSING = 1357,
};

struct SharingImportMessages
{
    UINT done = 0xC51;     // WM_SHARE_IMPORT_DONE, posted: wParam = the number of steps
    // Sent (not posted) before the files are added, so that the frame stops the
    // slideshow and the sharing on its own thread; 0: not sent.
    UINT stopSharing = 0;
};

class ISharingImportHost
{
public:
    virtual ~ISharingImportHost() {}
    // Called on the worker thread: a message box of textId over the frame.
    virtual void ShowImportMessage(UINT textId) = 0;
};

class CSharingImportWorker
{
public:
    // Waits at most this long for the frame to stop its sharing.
    static const UINT kStopSharingTimeout = 10000;
    // Waits at most this long for a cancelled import to end at destruction.
    static const DWORD kEndTimeout = 60000;

    CSharingImportWorker(HWND frame, CShareList* list, ISharingImportHost* host,
                         const SharingImportMessages& messages = SharingImportMessages());
    // Cancels a running import and waits for its thread.
    ~CSharingImportWorker();

    CSharingImportWorker(const CSharingImportWorker&) = delete;
    CSharingImportWorker& operator=(const CSharingImportWorker&) = delete;

    // FALSE while an import of the process runs, or when the thread cannot start.
    BOOL Start(const std::vector<CString>& paths);
    // TRUE when the thread has ended within timeout (also when none was started).
    BOOL Wait(DWORD timeout);

    // The counting pass: the steps of the accepted paths (a picture 1, a
    // presentation its slides); shows the refusals through host.
    static int CountSteps(CShareList* list, const std::vector<CString>& paths, BOOL supportPresentations,
                          ISharingImportHost* host, std::vector<CString>& accepted);

private:
    static unsigned __stdcall __ThreadProc(void* context);
    void __Run();

    HWND m_hFrame;
    CShareList* m_pList;
    ISharingImportHost* m_pHost;
    SharingImportMessages m_messages;
    std::vector<CString> m_paths;
    HANDLE m_hThread;
    BOOL m_bOwnsSlot;
};

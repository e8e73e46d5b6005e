/*
 * Runs one import on a thread of its own. Start takes the process-wide slot and begins the thread;
 * __Run then counts the steps, posts their number to the frame, waits for the frame to stop its
 * sharing and only after that hands the accepted paths to the list. The slot is given back as the
 * last thing the thread does. The exporter is held from before the counting until the files are
 * added, so both passes share one reference.
 */
#include "Program/FileSharing/SharingImportWorker.h"

#include <process.h>
#include <shlwapi.h>

#include "Program/Common/DumpMsg.h"
#include "Program/Common/Preference.h"
#include "Program/FileSharing/ShareItem.h"
#include "Program/FileSharing/ShareList.h"

namespace {

// Set while an import of the process runs.
volatile LONG g_nImportRunning = 0;

}  // namespace

CSharingImportWorker::CSharingImportWorker(HWND frame, CShareList* list, ISharingImportHost* host,
                                           const SharingImportMessages& messages)
    : m_hFrame(frame), m_pList(list), m_pHost(host), m_messages(messages), m_hThread(NULL), m_bOwnsSlot(FALSE)
{
}

CSharingImportWorker::~CSharingImportWorker()
{
    if (m_hThread)
    {
        // A zero timeout only polls, so the list is asked to cancel just when the import still
        // runs.
        if (::WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT && m_pList)
            m_pList->Cancel();
        if (!Wait(kEndTimeout))
            DUMP_MSG(L"Import worker still running at destruction\n");
        ::CloseHandle(m_hThread);
    }
}

BOOL CSharingImportWorker::Start(const std::vector<CString>& paths)
{
    // The handle is kept until destruction, even after the thread has ended, so one object runs at
    // most one import.
    if (!m_pList || m_hThread)
        return FALSE;
    // Exchanging 0 for 1 in one atomic step lets only one of two simultaneous starts win.
    if (::InterlockedCompareExchange(&g_nImportRunning, 1, 0) != 0)
        return FALSE;
    // Set, like the paths, before the thread begins, because __Run reads both.
    m_bOwnsSlot = TRUE;
    m_paths = paths;
    m_hThread = reinterpret_cast<HANDLE>(_beginthreadex(NULL, 0, __ThreadProc, this, 0, NULL));
    if (!m_hThread)
    {
        m_bOwnsSlot = FALSE;
        ::InterlockedExchange(&g_nImportRunning, 0);
        return FALSE;
    }
    return TRUE;
}

BOOL CSharingImportWorker::Wait(DWORD timeout)
{
    return !m_hThread || ::WaitForSingleObject(m_hThread, timeout) == WAIT_OBJECT_0;
}

unsigned __stdcall CSharingImportWorker::__ThreadProc(void* context)
{
    static_cast<CSharingImportWorker*>(context)->__Run();
    return 0;
}

int CSharingImportWorker::CountSteps(CShareList* list, const std::vector<CString>& paths,
                                     BOOL supportPresentations, ISharingImportHost* host,
                                     std::vector<CString>& accepted)
{
    accepted.clear();
    int steps = 0;
    BOOL toldMissing = FALSE;
    for (const CString& path : paths)
    {
        DWORD attributes = ::GetFileAttributesW(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        int type = GetShareFileType(path);
        if (type == SHARE_TYPE_PICTURE)
        {
            ++steps;
            accepted.push_back(path);
        }
        else if (type == SHARE_TYPE_PRESENTATION && supportPresentations)
        {
            if (_wcsicmp(::PathFindExtensionW(path), L".pptx") == 0 && !list->CanOpenPptx())
            {
                if (host)
                    host->ShowImportMessage(IDS_SHARE_PPTX_NOT_SUPPORTED);
                continue;
            }
            if (!list->IsExporterReady())
            {
                // The message comes once per pass, however many presentations are refused for this
                // reason.
                if (!toldMissing && host)
                    host->ShowImportMessage(IDS_SHARE_POWERPOINT_MISSING);
                toldMissing = TRUE;
                continue;
            }
            // A presentation without slides adds no step and is left out of the import.
            int slides = list->CountSlides(path);
            if (slides > 0)
            {
                steps += slides;
                accepted.push_back(path);
            }
        }
    }
    return steps;
}

void CSharingImportWorker::__Run()
{
    m_pList->AcquireExporter();
    BOOL support = TRUE;
    GetPrefFlag(&support, L"IsSupportPPT", TRUE);

    std::vector<CString> accepted;
    int steps = CountSteps(m_pList, m_paths, support, m_pHost, accepted);
    if (m_hFrame && m_messages.done)
        ::PostMessageW(m_hFrame, m_messages.done, (WPARAM)steps, 0);
    if (m_hFrame && m_messages.stopSharing)
    {
        DWORD_PTR reply = 0;
        // The worker blocks here until the frame has handled the message; after 10 seconds without
        // an answer the import goes on.
        if (!::SendMessageTimeoutW(m_hFrame, m_messages.stopSharing, 0, 0, SMTO_NORMAL, kStopSharingTimeout,
                                   &reply))
            DUMP_MSG(L"Frame did not stop its sharing\n");
    }

    m_pList->AddFiles(accepted);
    m_pList->ReleaseExporter();
    m_paths.clear();
    if (m_bOwnsSlot)
        ::InterlockedExchange(&g_nImportRunning, 0);
}

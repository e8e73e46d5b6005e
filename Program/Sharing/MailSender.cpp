/*
 * Sends the collected files through MAPISendMail, which is looked up at run time in MAPI32.DLL.
 * AddAttachment gathers the source paths, and Send copies those files into the temp folder,
 * converts the texts and paths to 8-bit, makes the call and deletes the copies. Send returns FALSE
 * before any copying when the constructor found no temp folder or no send entry.
 */
#include "Program/Sharing/MailSender.h"

#include <string>

#include "Program/Sharing/SharingText.h"

namespace {

// The 8-bit form of a path for the mail program; the short form of the path
// when the long one has characters the code page lacks.
std::string PathForMail(const CString& path)
{
    BOOL lossy = FALSE;
    // This call only measures: n counts the terminator, and lossy tells whether some character had
    // to be replaced by the default one.
    int n = WideCharToMultiByte(CP_THREAD_ACP, 0, path.GetString(), -1, NULL, 0, NULL, &lossy);
    if (n > 0 && lossy)
    {
        WCHAR shortPath[MAX_PATH];
        DWORD cch = GetShortPathNameW(path.GetString(), shortPath, MAX_PATH);
        // A result of MAX_PATH or more is the size needed, not a length, so the buffer then holds
        // no usable path.
        if (cch > 0 && cch < MAX_PATH)
            return Utf16ToMultiByteString(shortPath, CP_THREAD_ACP);
    }
    return Utf16ToMultiByteString(path.GetString(), CP_THREAD_ACP);
}

// A separator resets the dot, so a dot in a folder name does not count: "C:\a.b\pic" gives an
// empty text and "C:\a\x.tar.gz" gives ".gz".
LPCWSTR ExtensionOf(LPCWSTR path)
{
    LPCWSTR dot = NULL;
    for (LPCWSTR p = path; *p; ++p)
    {
        if (*p == L'.')
            dot = p;
        else if (*p == L'\\' || *p == L'/')
            dot = NULL;
    }
    return dot ? dot : L"";
}

struct FindMainWindow
{
    HWND hFound;
    static BOOL CALLBACK Visit(HWND hWnd, LPARAM lp)
    {
        FindMainWindow* self = (FindMainWindow*)lp;
        // A visible window without an owner counts as the main window; returning FALSE ends the
        // enumeration at the first one.
        if (IsWindowVisible(hWnd) && !GetWindow(hWnd, GW_OWNER))
        {
            self->hFound = hWnd;
            return FALSE;
        }
        return TRUE;
    }
};

} // namespace

CMailSender::CMailSender(HWND hParent) : m_hLibrary(NULL), m_pfnSendMail(NULL), m_hParent(hParent)
{
    m_szTempFolder[0] = L'\0';
    DWORD n = GetTempPathW(MAX_PATH, m_szTempFolder);
    // Zero is a failure and MAX_PATH or more means the path did not fit; the empty folder then
    // makes Send refuse.
    if (n == 0 || n >= MAX_PATH)
        m_szTempFolder[0] = L'\0';
    m_hLibrary = LoadLibraryW(L"MAPI32.DLL");
    if (m_hLibrary)
        m_pfnSendMail = (LPMAPISENDMAIL)(void*)GetProcAddress(m_hLibrary, "MAPISendMail");
}

CMailSender::~CMailSender()
{
    if (m_hLibrary)
        FreeLibrary(m_hLibrary);
    m_attachments.clear();
}

BOOL CMailSender::AddAttachment(LPCWSTR path)
{
    if (!path || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    m_attachments.push_back(CString(path));
    return TRUE;
}

// Either every attachment gets its copy, in the same order, or the copies already made are deleted
// and the list comes back empty.
BOOL CMailSender::__MakeCopies(std::vector<CString>& copies)
{
    for (const CString& source : m_attachments)
    {
        WCHAR temp[MAX_PATH];
        if (!GetTempFileNameW(m_szTempFolder, L"", 0, temp))
            break;
        // GetTempFileNameW has created an empty file to reserve the name. It goes, because the
        // copy takes the source's extension: "1A2B.tmp" becomes "1A2B.jpg" for a JPG.
        DeleteFileW(temp);
        CString copy(temp);
        int dot = copy.ReverseFind(L'.');
        if (dot > copy.ReverseFind(L'\\'))
            copy = copy.Left(dot);
        copy += ExtensionOf(source.GetString());
        if (!CopyFileW(source.GetString(), copy.GetString(), FALSE))
            break;
        copies.push_back(copy);
    }
    if (copies.size() == m_attachments.size())
        return TRUE;
    __DeleteCopies(copies);
    copies.clear();
    return FALSE;
}

void CMailSender::__DeleteCopies(const std::vector<CString>& copies)
{
    for (const CString& copy : copies)
        DeleteFileW(copy.GetString());
}

HWND CMailSender::__OwnerWindow() const
{
    if (m_hParent)
        return m_hParent;
    FindMainWindow find = {NULL};
    EnumThreadWindows(GetCurrentThreadId(), &FindMainWindow::Visit, (LPARAM)&find);
    return find.hFound;
}

BOOL CMailSender::Send(LPCWSTR subject, LPCWSTR body)
{
    if (!m_szTempFolder[0] || !IsAvailable())
        return FALSE;
    std::string subjectText = subject ? Utf16ToMultiByteString(subject, CP_THREAD_ACP) : std::string();
    std::string bodyText = body ? Utf16ToMultiByteString(body, CP_THREAD_ACP) : std::string();

    std::vector<CString> copies;
    if (!__MakeCopies(copies))
        return FALSE;

    std::vector<std::string> copyPaths, sourcePaths;
    // Both lists are filled before any pointer into them is taken, since a growing vector may move
    // its strings.
    for (size_t i = 0; i < copies.size(); ++i)
    {
        copyPaths.push_back(PathForMail(copies[i]));
        sourcePaths.push_back(Utf16ToMultiByteString(m_attachments[i].GetString(), CP_THREAD_ACP));
    }
    std::vector<MapiFileDesc> files(copies.size());
    for (size_t i = 0; i < files.size(); ++i)
    {
        MapiFileDesc& f = files[i];
        ZeroMemory(&f, sizeof(f));
        // This position value tells MAPI that the attachment has no place of its own within the
        // note text.
        f.nPosition = 0xFFFFFFFF;
        f.lpszPathName = &copyPaths[i][0];
        f.lpszFileName = &sourcePaths[i][0];
    }
    MapiMessage message;
    ZeroMemory(&message, sizeof(message));
    message.lpszSubject = subject ? &subjectText[0] : NULL;
    message.lpszNoteText = body ? &bodyText[0] : NULL;
    message.nFileCount = (ULONG)files.size();
    message.lpFiles = files.empty() ? NULL : &files[0];

    ULONG rc = m_pfnSendMail(0, (ULONG_PTR)__OwnerWindow(), &message, MAPI_LOGON_UI | MAPI_DIALOG, 0);
    // The copies must stay on disk until the call returns, as the mail program reads them by path.
    __DeleteCopies(copies);
    return rc == SUCCESS_SUCCESS || rc == MAPI_USER_ABORT;
}

// Hands pictures and videos to the user's mail program through Simple MAPI:
// a compose window with temporary copies of the files attached.
#pragma once

#include <windows.h>
#include <mapi.h>

#include <vector>

#include "Platform/Afx/AfxString.h"

class CMailSender
{
public:
    explicit CMailSender(HWND hParent = NULL);
    ~CMailSender();

    // The mail library is loaded and has its send entry.
    BOOL IsAvailable() const { return m_hLibrary && m_pfnSendMail; }
    // Appends the path only when the file exists.
    BOOL AddAttachment(LPCWSTR path);
    void ClearAttachments() { m_attachments.clear(); }
    // Blocks until the compose window is closed; TRUE when sent or closed by
    // the user, FALSE when the copies or the mail program failed.
    BOOL Send(LPCWSTR subject, LPCWSTR body);

    CMailSender(const CMailSender&) = delete;
    CMailSender& operator=(const CMailSender&) = delete;

private:
    BOOL __MakeCopies(std::vector<CString>& copies);
    static void __DeleteCopies(const std::vector<CString>& copies);
    HWND __OwnerWindow() const;

    HMODULE m_hLibrary;
    LPMAPISENDMAIL m_pfnSendMail;
    WCHAR m_szTempFolder[MAX_PATH];
    std::vector<CString> m_attachments;
    HWND m_hParent;
};

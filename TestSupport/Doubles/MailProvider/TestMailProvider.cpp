// A Simple MAPI provider for tests, registered as the test prefix's default
// mail program: MAPISendMail writes what it was given into the file that
// VALDREX_TEST_MAIL_RECORD names (attachments with their size and first
// bytes, while the caller's copies still exist) and returns the number in
// VALDREX_TEST_MAIL_RESULT (0 when unset).
#include <windows.h>
#include <mapi.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

namespace {

// A null pointer is recorded as "(null)", so the record tells a field the caller left out from one
// it passed as an empty string.
std::string Text(LPCSTR s)
{
    return s ? std::string(s) : std::string("(null)");
}

// Writes the low 32 bits in decimal, because long is 32 bits wide on Windows in 64-bit builds too.
std::string Number(ULONG_PTR v)
{
    char buf[32];
    snprintf(buf, sizeof(buf), "%lu", (unsigned long)v);
    return buf;
}

// Size and the first 64 bytes (hexadecimal) of a file, or "missing".
void DescribeFile(LPCSTR path, std::string& out)
{
    // A null path takes the same way out as a file that cannot be opened. Sharing for write lets
    // the open succeed while the caller still holds the attachment open for writing.
    HANDLE h = path ? CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL)
                    : INVALID_HANDLE_VALUE;
    if (h == INVALID_HANDLE_VALUE)
    {
        out += "file.exists=0\n";
        return;
    }
    DWORD size = GetFileSize(h, NULL);
    BYTE head[64];
    DWORD got = 0;
    // Only the first got bytes of head are valid: a 10-byte file yields 20 hex digits, and an
    // empty file or a failed read yields an empty file.head value.
    ReadFile(h, head, sizeof(head), &got, NULL);
    CloseHandle(h);
    out += "file.exists=1\nfile.size=" + Number(size) + "\nfile.head=";
    for (DWORD i = 0; i < got; ++i)
    {
        char hex[4];
        snprintf(hex, sizeof(hex), "%02X", head[i]);
        out += hex;
    }
    out += "\n";
}

} // namespace

extern "C" ULONG WINAPI MAPISendMail(LHANDLE session, ULONG_PTR uiParam, lpMapiMessage message, FLAGS flags,
                                     ULONG reserved)
{
    char recordPath[MAX_PATH];
    if (!GetEnvironmentVariableA("VALDREX_TEST_MAIL_RECORD", recordPath, MAX_PATH))
        return MAPI_E_FAILURE;
    // The record is built in memory as key=value lines and written in one go at the end. Strings
    // go in unescaped, so a note with line breaks spans several lines.
    std::string out = "session=" + Number(session) + "\nowner=" + Number(uiParam) + "\nflags=" + Number(flags) +
                      "\nreserved=" + Number(reserved) + "\n";
    if (message)
    {
        out += "subject=" + Text(message->lpszSubject) + "\nnote=" + Text(message->lpszNoteText) +
               "\ntype=" + Text(message->lpszMessageType) + "\ndate=" + Text(message->lpszDateReceived) +
               "\nconversation=" + Text(message->lpszConversationID) + "\nmessage.flags=" + Number(message->flFlags) +
               "\noriginator=" + (message->lpOriginator ? "set" : "(null)") +
               "\nrecipients=" + Number(message->nRecipCount) + "\nfiles=" + Number(message->nFileCount) + "\n";
        // The files= line above shows the count as passed; with a null lpFiles no file entries
        // follow it, whatever that count says.
        for (ULONG i = 0; i < message->nFileCount && message->lpFiles; ++i)
        {
            const MapiFileDesc& f = message->lpFiles[i];
            out += "file.flags=" + Number(f.flFlags) + "\nfile.position=" + Number(f.nPosition) +
                   "\nfile.path=" + Text(f.lpszPathName) + "\nfile.name=" + Text(f.lpszFileName) +
                   "\nfile.type=" + (f.lpFileType ? "set" : "(null)") + "\n";
            DescribeFile(f.lpszPathName, out);
        }
    }
    // CREATE_ALWAYS replaces an earlier record, so the file holds the last call only.
    HANDLE h = CreateFileA(recordPath, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return MAPI_E_FAILURE;
    DWORD written = 0;
    WriteFile(h, out.data(), (DWORD)out.size(), &written, NULL);
    CloseHandle(h);
    char result[32];
    // The result is looked up after the record is written, so a test that asks for an error code
    // still gets the record. Text that is not a number becomes 0, which equals SUCCESS_SUCCESS.
    if (GetEnvironmentVariableA("VALDREX_TEST_MAIL_RESULT", result, sizeof(result)))
        return strtoul(result, NULL, 10);
    return SUCCESS_SUCCESS;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}

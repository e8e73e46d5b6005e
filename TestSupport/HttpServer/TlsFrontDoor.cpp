/*
 * Runs a helper process and follows it over a loopback control connection. Start opens a listener,
 * puts its port on the helper's command line, accepts the connection and reads lines until READY
 * or ERROR. A CERT line carries the certificate, which __Trust adds to the user's Root store and
 * keeps in m_strTrusted. The destructor closes the connection, waits for the helper and lets
 * __Untrust remove the certificate.
 */
#include <winsock2.h>

#include "TestSupport/HttpServer/TlsFrontDoor.h"
#include "TestSupport/HttpServer/SocketWait.h"

#include <stdio.h>

namespace {

// Reads one line from a socket within timeoutMs; false on close or time-out.
bool ReadLine(SOCKET s, std::string& line, DWORD timeoutMs)
{
    line.clear();
    // The time-out covers the whole line, not each byte.
    DWORD start = GetTickCount();
    char c;
    while (GetTickCount() - start < timeoutMs)
    {
        if (WaitReadable(s, 50) <= 0)
            continue;
        // One byte at a time, so nothing after the newline is taken from the next call's line.
        if (recv(s, &c, 1, 0) != 1)
            return false;
        if (c == '\n')
            return true;
        line += c;
    }
    return false;
}

// The current user's trusted roots (the registry part of the prefix's Root store).
HCERTSTORE OpenUserRoot()
{
    return CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
}

} // namespace

CTlsFrontDoor::CTlsFrontDoor(const char* python, const char* script)
    : m_strPython(python), m_strScript(script), m_control(INVALID_SOCKET), m_hProcess(NULL),
      m_bWsa(false)
{
    WSADATA data;
    m_bWsa = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

CTlsFrontDoor::~CTlsFrontDoor()
{
    // Closing the control connection ends the helper.
    if (m_control != INVALID_SOCKET)
        closesocket(m_control);
    if (m_hProcess)
    {
        WaitForSingleObject(m_hProcess, 5000);
        CloseHandle(m_hProcess);
    }
    // Also needed when Start failed after the certificate had been added.
    __Untrust();
    if (m_bWsa)
        WSACleanup();
}

bool CTlsFrontDoor::Start(USHORT port, USHORT target, LPCWSTR certFolder, bool bTrust)
{
    // The helper is a host process: it takes the folder's host path.
    typedef char*(CDECL * PFN_UNIX_NAME)(LPCWSTR);
    // Looked up at run time because only Wine's kernel32 exports it; on Windows the pointer is
    // null and Start fails.
    PFN_UNIX_NAME unixName =
        (PFN_UNIX_NAME)(void*)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    char* folder = unixName ? unixName(certFolder) : NULL;
    if (!folder)
    {
        m_strError = "no host path for the certificate folder";
        return false;
    }
    std::string hostFolder = folder;
    // The returned name lives on the process heap and is the caller's to free, hence the copy
    // first.
    HeapFree(GetProcessHeap(), 0, folder);
    // The port stays 0, so the system picks a free one and getsockname reads it back. Listening
    // begins before the helper starts, so it can connect at once.
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof(addr);
    if (listener == INVALID_SOCKET || bind(listener, (sockaddr*)&addr, sizeof(addr)) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, (sockaddr*)&addr, &len) != 0)
    {
        m_strError = "no control port";
        if (listener != INVALID_SOCKET)
            closesocket(listener);
        return false;
    }
    char command[1024];
    // With ports 443 and 8080 and control port 50000 the arguments after the script are 443 8080
    // 50000 and the quoted folder.
    snprintf(command, sizeof(command), "%s %s %u %u %u \"%s\"", m_strPython.c_str(), m_strScript.c_str(), port,
             target, ntohs(addr.sin_port), hostFolder.c_str());
    STARTUPINFOA si = {sizeof(si)};
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(NULL, command, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
    {
        m_strError = "the helper did not start";
        closesocket(listener);
        return false;
    }
    // Kept from here on, so the destructor waits for the helper even if a later step fails.
    m_hProcess = pi.hProcess;
    if (pi.hThread)
        CloseHandle(pi.hThread);
    if (WaitReadable(listener, 30000) > 0)
        m_control = accept(listener, NULL, NULL);
    // One connection is enough, and the accepted socket does not depend on the listener.
    closesocket(listener);
    if (m_control == INVALID_SOCKET)
    {
        m_strError = "the helper did not report";
        return false;
    }
    std::string line;
    while (ReadLine(m_control, line, 30000))
    {
        if (line.compare(0, 5, "CERT ") == 0 && bTrust && !__Trust(line.substr(5)))
            return false;
        // With bTrust the certificate must have come before READY, otherwise Start fails.
        if (line == "READY")
            return !bTrust || !m_strTrusted.empty();
        if (line.compare(0, 6, "ERROR ") == 0)
        {
            m_strError = line.substr(6);
            return false;
        }
    }
    m_strError = "the helper ended without a report";
    return false;
}

bool CTlsFrontDoor::__Trust(const std::string& base64)
{
    // The first call only asks for the decoded size, the second fills the buffer.
    DWORD cb = 0;
    if (!CryptStringToBinaryA(base64.c_str(), (DWORD)base64.size(), CRYPT_STRING_BASE64, NULL, &cb, NULL, NULL))
        return false;
    std::string der(cb, '\0');
    CryptStringToBinaryA(base64.c_str(), (DWORD)base64.size(), CRYPT_STRING_BASE64, (BYTE*)&der[0], &cb, NULL, NULL);
    HCERTSTORE root = OpenUserRoot();
    if (!root)
    {
        m_strError = "no root store";
        return false;
    }
    // No context is kept: the store writes the registry when it closes.
    BOOL ok = CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, (const BYTE*)der.data(), cb,
                                               CERT_STORE_ADD_REPLACE_EXISTING, NULL);
    CertCloseStore(root, 0);
    if (!ok)
    {
        m_strError = "the certificate was not trusted";
        return false;
    }
    // Set only after the store took the certificate: a non-empty value tells __Untrust that there
    // is something to remove.
    m_strTrusted = der;
    return true;
}

void CTlsFrontDoor::__Untrust()
{
    if (m_strTrusted.empty())
        return;
    HCERTSTORE root = OpenUserRoot();
    PCCERT_CONTEXT cert =
        CertCreateCertificateContext(X509_ASN_ENCODING, (const BYTE*)m_strTrusted.data(), (DWORD)m_strTrusted.size());
    if (root && cert)
    {
        // CERT_FIND_EXISTING looks for this exact certificate and needs a context to compare with,
        // hence the temporary one built from the kept bytes.
        PCCERT_CONTEXT found = CertFindCertificateInStore(root, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, cert, NULL);
        if (found)
            CertDeleteCertificateFromStore(found);  // frees the found context
    }
    if (cert)
        CertFreeCertificateContext(cert);
    if (root)
        CertCloseStore(root, 0);
    m_strTrusted.clear();
}

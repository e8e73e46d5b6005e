// HTTPS in front of a CLoopbackHttpServer for tests: a host helper
// (tls_front.py, Python's TLS with a throw-away certificate for 127.0.0.1)
// listens on 127.0.0.1 and relays each connection to the plain server. The
// certificate is trusted in the prefix's root store (the user's part) while
// the object lives. Wine 8's schannel has no server side, hence the host helper.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <string>

class CTlsFrontDoor
{
public:
    // script: the helper's host path; python: the host interpreter.
    CTlsFrontDoor(const char* python, const char* script);
    ~CTlsFrontDoor();

    // Listens on port (443 for the site's sign-in) and relays to target. The
    // certificate is made in certFolder, or taken from there when it was made
    // before; bTrust: it is trusted in the prefix meanwhile.
    bool Start(USHORT port, USHORT target, LPCWSTR certFolder, bool bTrust = true);
    const std::string& GetError() const { return m_strError; }

    CTlsFrontDoor(const CTlsFrontDoor&) = delete;
    CTlsFrontDoor& operator=(const CTlsFrontDoor&) = delete;

private:
    bool __Trust(const std::string& base64);
    void __Untrust();

    std::string m_strPython;
    std::string m_strScript;
    std::string m_strError;
    UINT_PTR m_control;  // the helper's control connection (a SOCKET)
    std::string m_strTrusted;  // the trusted certificate (DER) while it is trusted
    HANDLE m_hProcess;
    bool m_bWsa;
};

// An internet handle closed when the object goes.
#pragma once

#include <windows.h>
#include <wininet.h>

class CInternetHandle
{
public:
    explicit CInternetHandle(HINTERNET h = NULL) : m_h(h) {}
    ~CInternetHandle() { Close(); }
    CInternetHandle(const CInternetHandle&) = delete;
    CInternetHandle& operator=(const CInternetHandle&) = delete;

    void Close()
    {
        if (m_h)
            InternetCloseHandle(m_h);
        m_h = NULL;
    }
    CInternetHandle& operator=(HINTERNET h)
    {
        Close();
        m_h = h;
        return *this;
    }
    operator HINTERNET() const { return m_h; }
    // Gives the handle up without closing it (another thread closed it).
    HINTERNET Detach()
    {
        HINTERNET h = m_h;
        m_h = NULL;
        return h;
    }

private:
    HINTERNET m_h;
};

// Connect, send and receive time-outs of a handle (and of the handles made from it).
inline void SetInternetTimeouts(HINTERNET h, DWORD ms)
{
    InternetSetOptionW(h, INTERNET_OPTION_CONNECT_TIMEOUT, &ms, sizeof(ms));
    InternetSetOptionW(h, INTERNET_OPTION_SEND_TIMEOUT, &ms, sizeof(ms));
    InternetSetOptionW(h, INTERNET_OPTION_RECEIVE_TIMEOUT, &ms, sizeof(ms));
}

// Closes a handle that another thread may close too (the caller holds their
// common lock) and empties the field, so that it is closed once.
inline void CloseSharedInternetHandle(HINTERNET& h)
{
    if (h)
        InternetCloseHandle(h);
    h = NULL;
}

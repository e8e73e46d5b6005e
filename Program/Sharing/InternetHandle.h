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

private:
    HINTERNET m_h;
};

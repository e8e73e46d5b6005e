// One value under the product key, put back as it was (or removed) when the guard ends.
#pragma once

#include <windows.h>

#include <vector>

#include "Program/Common/Preference.h"

// Reads one registry value of the current user, with its type and bytes, on construction and
// writes it back on destruction. A value that was absent is deleted instead, so a test may set or
// remove it in between.
class CProductValueGuard
{
public:
    explicit CProductValueGuard(LPCWSTR name) : m_name(name)
    {
        BYTE buffer[1024];
        DWORD size = sizeof(buffer);
        m_bPresent = ::RegGetValueW(HKEY_CURRENT_USER, GetProductKeyPath(), name, RRF_RT_ANY, &m_dwType, buffer,
                                    &size) == ERROR_SUCCESS;
        if (m_bPresent)
            m_data.assign(buffer, buffer + size);
    }
    ~CProductValueGuard()
    {
        HKEY key = NULL;
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, GetProductKeyPath(), 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL) !=
            ERROR_SUCCESS)
            return;
        if (m_bPresent)
            ::RegSetValueExW(key, m_name, 0, m_dwType, m_data.data(), (DWORD)m_data.size());
        else
            ::RegDeleteValueW(key, m_name);
        ::RegCloseKey(key);
    }
    CProductValueGuard(const CProductValueGuard&) = delete;
    CProductValueGuard& operator=(const CProductValueGuard&) = delete;

private:
    // Only the pointer is kept, and the destructor uses it again, so the name must outlive the
    // guard, as a string literal does.
    LPCWSTR m_name;
    bool m_bPresent = false;
    DWORD m_dwType = 0;
    std::vector<BYTE> m_data;
};

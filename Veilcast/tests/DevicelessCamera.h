// Tests of the virtual camera's device-less path: the test exe's host key carries
// "NoCaptureDevice", so the filter lists no camera and shows its logo frames. Every process of the
// exe wants the same value, so it is written at start and left in place (it lives in the exe's
// own key under SOFTWARE\Norvane\Facetta).
#pragma once
#include <gtest/gtest.h>

#include <windows.h>
#include <string>

namespace VeilcastTest
{

class CDevicelessEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        WCHAR path[MAX_PATH] = L"";
        GetModuleFileNameW(NULL, path, MAX_PATH);
        std::wstring host = path;
        size_t slash = host.find_last_of(L"\\/");
        if (slash != std::wstring::npos)
            host = host.substr(slash + 1);
        size_t dot = host.find_last_of(L'.');
        if (dot != std::wstring::npos)
            host = host.substr(0, dot);
        std::wstring key = L"SOFTWARE\\Norvane\\Facetta\\" + host;
        HKEY h = NULL;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &h, NULL) == ERROR_SUCCESS) {
            DWORD one = 1;
            RegSetValueExW(h, L"NoCaptureDevice", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), sizeof(one));
            RegCloseKey(h);
        }
    }
};

} // namespace VeilcastTest

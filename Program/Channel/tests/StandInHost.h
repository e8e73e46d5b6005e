// The messenger stand-in's saved camera choice, shared by the stand-in and the tests.
#pragma once
#include <windows.h>
#include <string.h>

#include <string>

namespace ChannelTest
{

// The virtual camera keeps each host program's camera choice under its own key.
const wchar_t kStandInHostKey[] = L"SOFTWARE\\Norvane\\Facetta\\MessengerStandIn";

inline bool SaveHostChoice(const std::wstring& camera)
{
    HKEY key = NULL;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kStandInHostKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL) != ERROR_SUCCESS)
        return false;
    WCHAR value[128] = {};
    wcsncpy(value, camera.c_str(), 127);
    LONG rc = RegSetValueExW(key, L"DeviceName", 0, REG_BINARY, reinterpret_cast<BYTE*>(value), sizeof(value));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

inline void RemoveHostChoice()
{
    RegDeleteKeyW(HKEY_CURRENT_USER, kStandInHostKey);
}

}  // namespace ChannelTest

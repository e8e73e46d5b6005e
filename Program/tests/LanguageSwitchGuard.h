// The language-switch component of a program folder, bound for a test's time and released
// again, so that the folders it names (help, readme, profiles) are the ones that folder ships.
#pragma once

#include <windows.h>

#include "Program/Common/LanguageSwitch.h"

class CLanguageSwitchGuard
{
public:
    explicit CLanguageSwitchGuard(LPCWSTR programFolder) : m_hr(InitLingshiftFrom(programFolder, FALSE, L"ENU", FALSE)) {}
    ~CLanguageSwitchGuard() { ReleaseLingshiftObject(); }
    HRESULT Result() const { return m_hr; }

    CLanguageSwitchGuard(const CLanguageSwitchGuard&) = delete;
    CLanguageSwitchGuard& operator=(const CLanguageSwitchGuard&) = delete;

private:
    HRESULT m_hr;
};

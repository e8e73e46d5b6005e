// The description object: request parameters, the HTTP fetch and the parsed description.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Outside/Plaxor/Description.h"
#include "Outside/Plaxor/IUpgradeObj.h"

class CUpgradeObj : public IUpgradeObj
{
public:
    CUpgradeObj() : m_nLastResult(UPGRADE_RESULT_NONE) {}
    virtual ~CUpgradeObj() {}

    int SetParam(LPCWSTR name, LPCWSTR value) override;
    int GetParam(LPCWSTR name, LPWSTR buffer, int* length) override;
    int CheckUpdate(int force, int reserved, int wait) override;
    int GetLastResult() override { return m_nLastResult; }
    int GetCount(int section) override { return m_description.GetCount(section); }
    int GetField(int section, int index, int field, LPWSTR buffer, int* length) override;
    void Release() override { delete this; }

    // The request's address: the setting's address with the parameters as its query.
    std::wstring RequestUrl(int force) const;

private:
    std::vector<std::pair<std::wstring, std::wstring>> m_params;
    CDescription m_description;
    int m_nLastResult;
};

// The component's settings.
std::wstring PlaxorUpdateUrl();
DWORD PlaxorTimeoutMs();

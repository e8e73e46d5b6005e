// Machines listed in section "AVATAR" of black_list.ini, each by the three
// names that WMI reports for it.
#pragma once

#include <vector>

#include "Program/Helper/IniSection.h"

struct CStringTriple
{
    CString strBaseBoardProduct;
    CString strSystemProductName;
    CString strProcessorName;
};

class CMachineBlackList : public CIniSection
{
public:
    CMachineBlackList(LPCWSTR file, LPCWSTR section, BOOL create);
    ~CMachineBlackList() override {}

    void Load();
    // TRUE when some entry matches all three names exactly.
    BOOL IsBlackListed(const CString& baseBoard, const CString& systemProduct, const CString& processor) const;
    const std::vector<CStringTriple>& GetEntries() const { return m_vecEntries; }

private:
    std::vector<CStringTriple> m_vecEntries;
};

// The frame's check: FALSE without "black_list.ini" in folder; otherwise the
// machine's WMI names against the file's "AVATAR" section.
BOOL IsMachineBlackListed(LPCWSTR folder);

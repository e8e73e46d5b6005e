/*
 * Decides whether this computer appears in a list kept in an INI file. The base class reads the
 * section, Load regroups its flat keys into triples, and IsBlackListed looks for a triple equal to
 * the names given. IsMachineBlackListed runs the whole check and asks WMI for nothing when the
 * list file is absent.
 */
#include "Program/Helper/MachineBlackList.h"

#include "Program/Common/WmiQuery.h"

CMachineBlackList::CMachineBlackList(LPCWSTR file, LPCWSTR section, BOOL create)
    : CIniSection(file, section, create)
{
    // The base constructor has already filled the map that Load reads.
    Load();
}

void CMachineBlackList::Load()
{
    m_vecEntries.clear();
    // Three keys make one entry, and the division drops a remainder: 7 keys give 2 entries,
    // BLACK_0 and BLACK_1. Numbers must therefore run from 0 without gaps.
    int n = GetKeyCount() / 3;
    m_vecEntries.resize(n);
    for (int u = 0; u < n; ++u)
    {
        CString key;
        key.Format(L"BLACK_%u_BaseBoardProduct", (unsigned)u);
        m_vecEntries[u].strBaseBoardProduct = GetValue(key);
        key.Format(L"BLACK_%u_SystemProductName", (unsigned)u);
        m_vecEntries[u].strSystemProductName = GetValue(key);
        key.Format(L"BLACK_%u_ProcessorName", (unsigned)u);
        m_vecEntries[u].strProcessorName = GetValue(key);
    }
}

BOOL CMachineBlackList::IsBlackListed(const CString& baseBoard, const CString& systemProduct,
                                      const CString& processor) const
{
    for (const CStringTriple& e : m_vecEntries)
    {
        if (e.strBaseBoardProduct == baseBoard && e.strSystemProductName == systemProduct &&
            e.strProcessorName == processor)
            return TRUE;
    }
    return FALSE;
}

BOOL IsMachineBlackListed(LPCWSTR folder)
{
    CString path(folder ? folder : L"");
    // The empty check comes first because the index would otherwise be -1.
    if (!path.IsEmpty() && path[path.GetLength() - 1] != L'\\')
        path += L'\\';
    path += L"black_list.ini";
    DWORD attr = GetFileAttributesW(path);
    if (attr == INVALID_FILE_ATTRIBUTES || (attr & FILE_ATTRIBUTE_DIRECTORY))
        return FALSE;

    CString baseBoard, systemProduct, processor;
    {
        // Each query object lives in its own block, so it is destroyed before the next one is
        // built.
        CWmiBaseBoardQuery q;
        q.GetProduct(baseBoard);
    }
    {
        CWmiSystemProductQuery q;
        q.GetName(systemProduct);
    }
    {
        CWmiProcessorQuery q;
        q.GetName(processor);
    }
    CMachineBlackList list(path, L"AVATAR", FALSE);
    return list.IsBlackListed(baseBoard, systemProduct, processor);
}

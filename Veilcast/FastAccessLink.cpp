#include "Veilcast/FastAccessLink.h"

CFastAccessLink::CFastAccessLink()
    : m_uMessage(RegisterWindowMessageW(L"Global\\{D5864FD4-D8AD-4edd-8702-CE62CF60A8DF}")),
      m_hKey(NULL), m_bSwitched(FALSE), m_bRestore(1)
{
}

CFastAccessLink::~CFastAccessLink()
{
    if (m_hKey != NULL)
        RegCloseKey(m_hKey);
}

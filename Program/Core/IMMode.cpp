#include "Program/Core/IMMode.h"

CIM_Mode::CIM_Mode(CMainFrame* frame, CTessary* layout) : m_pFrame(frame), m_pLayout(layout), m_pVideoEffect(NULL)
{
}

CIM_Mode::~CIM_Mode()
{
    delete m_pVideoEffect;
}

BOOL CIM_Mode::Initialize(LPCWSTR infoPath, CMainFrame*)
{
    // The rendezvous file must exist for the channels to be opened.
    if (!infoPath || ::GetFileAttributesW(infoPath) == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    if (!m_pVideoEffect)
        m_pVideoEffect = new CVideoEffect();
    return TRUE;
}

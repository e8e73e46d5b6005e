/*
 * Builds one window's skinned look from a skin file. Init stores the inputs, LoadLayout builds the
 * layout, CreateControls builds the control factory on top of that layout, and Destroy releases
 * both. CreateControls returns FALSE until a layout has been loaded.
 */
#include "Program/Component/SkinLayout.h"

#include "Program/Common/SkinFolder.h"
#include "Program/Definition/DefFunction.h"

#include <wchar.h>

CSkinLayout::CSkinLayout()
    : m_pQuillon(NULL), m_pLayout(NULL), m_pRootLayout(NULL), m_pHost(NULL), m_nViewIndex(0)
{
}

CSkinLayout::~CSkinLayout() {}

void CSkinLayout::Init(CTessary* rootLayout, LPCWSTR skinFile, CWnd* host)
{
    m_pRootLayout = rootLayout;
    m_strSkinFile = skinFile ? skinFile : L"";
    m_pHost = host;
}

BOOL CSkinLayout::LoadLayout(const RECT* view)
{
    WCHAR skinPath[MAX_PATH] = {0};
    WCHAR folder[MAX_PATH] = {0};
    GetSkinFolder(skinPath);
    size_t n = wcslen(skinPath);
    if (n && n < MAX_PATH - 1 && skinPath[n - 1] != L'\\')
        wcscat(skinPath, L"\\");
    // A joined path that would not fit in MAX_PATH is left as the folder alone, which keeps wcscat
    // inside the buffer.
    if (wcslen(skinPath) + (size_t)m_strSkinFile.GetLength() < MAX_PATH)
        wcscat(skinPath, m_strSkinFile.GetString());
    GetSkinResolutionFolder(folder);
    delete m_pLayout;
    CRect rc(view);
    m_pLayout = new CTessary(folder, skinPath, m_pRootLayout ? m_pRootLayout->GetViewTag() : NULL, &rc);
    return TRUE;
}

BOOL CSkinLayout::CreateControls(const RECT* view)
{
    if (!m_pLayout)
        return FALSE;
    WCHAR folder[MAX_PATH] = {0};
    WCHAR header[MAX_PATH] = {0};
    GetSkinResolutionFolder(folder);
    GetResourceHeaderPath(header);
    delete m_pQuillon;
    m_pQuillon = new CQuillon(m_pHost, folder, m_pLayout, m_pRootLayout ? m_pRootLayout->GetViewTag() : NULL);
    CRect rc(view);
    m_pLayout->RefreshLayout(&rc, NULL, NULL, NULL, NULL, TRUE);
    HBITMAP background = NULL;
    m_pLayout->SDPaintView(NULL, &rc, m_nViewIndex, &background, NULL, 0);
    // The font description is static, so instances share it; a failed read leaves the flag FALSE
    // and the next call tries again.
    static LOGFONTW s_font;
    static BOOL s_haveFont = FALSE;
    if (!s_haveFont)
    {
        CFont* font = GetNormalFont();
        if (font && font->GetLogFont(&s_font))
            s_haveFont = TRUE;
    }
    m_pQuillon->CreateCtrl(s_haveFont ? &s_font : NULL, background, AfxGetResourceHandle(), header);
    if (background)
        ::DeleteObject(background);
    return TRUE;
}

BOOL CSkinLayout::Destroy()
{
    // The factory was built with a pointer to the layout, so it goes first.
    if (m_pQuillon)
    {
        m_pQuillon->DestroyCtrl();
        delete m_pQuillon;
        m_pQuillon = NULL;
    }
    delete m_pLayout;
    m_pLayout = NULL;
    return TRUE;
}

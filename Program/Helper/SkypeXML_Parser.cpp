/*
 * Points the video device entry of a messenger's XML configuration at another camera name. The
 * constructor fixes the path from the recent user; Load fills a DOM document,
 * SetDefaultSourceFilter edits it in memory only, and Save or the destructor writes it out. The
 * loaded and saved flags decide whether the destructor still writes, so a document that failed to
 * parse is not saved over its file.
 */
#include "Program/Helper/SkypeXML_Parser.h"

#include <shlobj.h>
#include <shlwapi.h>
#include <wchar.h>

#include "Platform/Com/ComBSTR.h"
#include "Platform/Com/ComPtr.h"
#include "Platform/Com/ComVariant.h"
#include "Program/Common/DumpMsg.h"
#include "Program/Common/Preference.h"
#include "Program/Helper/XML_Parser.h"

namespace {

// The messenger names its profile folders after the user: one folder name,
// never a path that leads elsewhere.
BOOL IsProfileFolderName(const CString& name)
{
    // Neither name contains a character from the set below, so both need their own test.
    if (name == L"." || name == L"..")
        return FALSE;
    return name.FindOneOf(L"\\/:") < 0;
}

BOOL IsFile(LPCWSTR path)
{
    DWORD attr = GetFileAttributesW(path);
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

CSkypeXML_Parser::CSkypeXML_Parser(BOOL bLog)
    : m_pDocument(NULL), m_bLoaded(FALSE), m_bSaved(FALSE), m_bLog(bLog)
{
    m_szPath[0] = 0;
    m_hrCoInit = CoInitialize(NULL);
    __BuildPath();
}

CSkypeXML_Parser::~CSkypeXML_Parser()
{
    // A loaded document is written even if nothing in it was changed, but not once its file has
    // gone.
    if (m_bLoaded && !m_bSaved && IsConfigExist())
        Save();
    if (m_pDocument)
        m_pDocument->Release();
    // CoInitialize fails on a thread that is already multithreaded; uninitialising then would take
    // away the caller's own count.
    if (SUCCEEDED(m_hrCoInit))
        CoUninitialize();
}

void CSkypeXML_Parser::__BuildPath()
{
    WCHAR path[MAX_PATH] = {0};
    if (!SHGetSpecialFolderPathW(NULL, path, CSIDL_APPDATA, FALSE) || !PathAppendW(path, L"Skype"))
        return;
    CString user;
    GetSkypeRecentUser(user);
    // Without a recent user the path stays at config.xml in the Skype folder itself.
    if (!user.IsEmpty())
    {
        if (!IsProfileFolderName(user))
        {
            if (m_bLog)
                DUMP_MSG(L"Skype recent user <%s> is no folder name\n", user.GetString());
            return;
        }
        if (!PathAppendW(path, user))
            return;
    }
    if (!PathAppendW(path, L"config.xml"))
        return;
    // Only a complete path gets here; each earlier return leaves m_szPath empty, which the other
    // methods treat as no file.
    wcscpy(m_szPath, path);
}

BOOL CSkypeXML_Parser::IsConfigExist() const
{
    return m_szPath[0] && PathFileExistsW(m_szPath);
}

HRESULT CSkypeXML_Parser::Load()
{
    m_bLoaded = FALSE;
    m_bSaved = FALSE;
    if (m_pDocument)
    {
        m_pDocument->Release();
        m_pDocument = NULL;
    }
    HRESULT hr = CreateXmlDomDocument(&m_pDocument);
    if (FAILED(hr))
        return hr;
    if (!m_szPath[0] || !IsFile(m_szPath))
        return E_FAIL;
    CComVariant source(m_szPath);
    VARIANT_BOOL ok = VARIANT_FALSE;
    hr = m_pDocument->load(source, &ok);
    // Malformed XML comes back from load as a success code, S_FALSE, so FAILED alone would miss
    // it.
    if (hr == S_OK && ok == VARIANT_TRUE)
        m_bLoaded = TRUE;
    else if (SUCCEEDED(hr))
        hr = S_FALSE;
    return hr;
}

HRESULT CSkypeXML_Parser::SetDefaultSourceFilter(LPCWSTR deviceName)
{
    if (!m_pDocument)
        return E_FAIL;
    CComPtr<IXMLDOMElement> root;
    HRESULT hr = m_pDocument->get_documentElement(&root);
    if (hr != S_OK || !root)
        return FAILED(hr) ? hr : S_FALSE;

    CComPtr<IXMLDOMNode> lib, video, device;
    // Attach takes over the reference FindChildNode returns, without adding another.
    lib.Attach(FindChildNode(root, L"Lib"));
    if (lib)
        video.Attach(FindChildNode(lib, L"Video"));
    if (video)
        device.Attach(FindChildNode(video, L"Device"));
    if (!device)
        return S_FALSE;

    CComBSTR text(deviceName ? deviceName : GetVirtualCameraFilterName());
    return device->put_text(text);
}

HRESULT CSkypeXML_Parser::Save()
{
    if (!m_pDocument || !m_bLoaded)
        return E_FAIL;
    // Set before the attempt, so the destructor does not repeat a save that failed.
    m_bSaved = TRUE;
    CComVariant target(m_szPath);
    HRESULT hr = m_pDocument->save(target);
    if (FAILED(hr) && m_bLog)
        DUMP_MSG(L"Can't save <%s> (0x%08lx)\n", m_szPath, hr);
    return hr;
}

IXMLDOMNode* CSkypeXML_Parser::FindChildNode(IXMLDOMNode* parent, LPCWSTR name)
{
    CComPtr<IXMLDOMNodeList> children;
    long count = 0;
    if (parent && name && SUCCEEDED(parent->get_childNodes(&children)) && children &&
        SUCCEEDED(children->get_length(&count)))
    {
        for (long i = 0; i < count; ++i)
        {
            CComPtr<IXMLDOMNode> child;
            if (FAILED(children->get_item(i, &child)) || !child)
                continue;
            if (_wcsicmp(XML_Parser::GetNodeName(child), name) == 0)
                return child.Detach();
        }
    }
    if (m_bLog)
        DUMP_MSG(L"Can't find tag<%s>\n", name ? name : L"");
    return NULL;
}

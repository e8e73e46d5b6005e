/*
 * Reads the XML file beside an effect through MSXML and looks up one translated text in it. The
 * reader walks the document depth first and asks a builder for an object per node; the builder
 * makes Resource and Trans objects, fills them from the attributes and hands them to their parent,
 * which owns them. What CreateNode returns becomes the parent for the next level, so a null drops
 * a whole subtree and an unknown element is transparent. The reader is shared by the process,
 * while each lookup builds and discards its own tree.
 */
#include "Program/Common/LanguageXml.h"

#include <shlwapi.h>

#include "Platform/Com/ComBSTR.h"
#include "Platform/Com/ComPtr.h"
#include "Platform/Com/ComVariant.h"
#include "Program/Common/PathAux.h"
#include "Program/Helper/XML_Parser.h"

namespace {

// Gives an empty string when the name cannot be read; that matches none of the names compared
// here.
CString NodeName(IXMLDOMNode* node)
{
    CString name;
    CComBSTR bstr;
    if (node && SUCCEEDED(node->get_nodeName(&bstr)) && bstr.m_str)
        name = bstr.m_str;
    return name;
}

CString Upper(LPCWSTR s)
{
    CString u(s ? s : L"");
    u.MakeUpper();
    return u;
}

} // namespace

CLanguageNode::CLanguageNode(LPCWSTR name) : m_strName(name), m_pChildren(NULL)
{
}

// Deletes the whole subtree, so a node may be added to one parent only and must have been made
// with new.
CLanguageNode::~CLanguageNode()
{
    if (m_pChildren)
    {
        for (CLanguageNode* child : *m_pChildren)
            delete child;
        delete m_pChildren;
    }
}

void CLanguageNode::SetAttribute(LPCWSTR, LPCWSTR)
{
}

HRESULT CLanguageNode::Finish(CLanguageXmlContext*)
{
    return S_OK;
}

void CLanguageNode::AddChild(CLanguageNode* child)
{
    if (!child)
        return;
    // The list is made with the first child; a null list means no children, as GetChild and
    // GetChildCount take it.
    if (!m_pChildren)
        m_pChildren = new std::vector<CLanguageNode*>;
    m_pChildren->push_back(child);
}

CLanguageNode* CLanguageNode::GetChild(int index) const
{
    if (!m_pChildren || index < 0 || index >= (int)m_pChildren->size())
        return NULL;
    return (*m_pChildren)[index];
}

void CResourceNode::SetAttribute(LPCWSTR name, LPCWSTR value)
{
    if (!name)
        return;
    if (_wcsicmp(name, L"Lang") == 0)
        Lang = Upper(value);
    else if (_wcsicmp(name, L"Path") == 0)
        Path = value ? value : L"";
}

// Runs after the attributes are set, because it needs the complete Path. A missing or empty Path
// fails, and CreateNode then drops the Resource. The check accepts a folder as well as a file.
HRESULT CResourceNode::Finish(CLanguageXmlContext* context)
{
    ExpandPathMacros(Path);
    // One pass may leave new pairs behind: four backslashes in a row become two, then one, and the
    // third pass replaces nothing and ends the loop.
    while (Path.Replace(L"\\\\", L"\\") > 0)
    {
    }
    CString full(Path);
    if (!full.IsEmpty() && PathIsRelativeW(full) && context && !context->strFolder.IsEmpty())
    {
        // With the folder "C:\Fx\" the Path "en\a.dll" becomes "C:\Fx\en\a.dll".
        full = context->strFolder;
        AppendPath(full, Path);
    }
    if (full.IsEmpty() || GetFileAttributesW(full) == INVALID_FILE_ATTRIBUTES)
        return E_FAIL;
    Path = full;
    return S_OK;
}

void CTransNode::SetAttribute(LPCWSTR name, LPCWSTR value)
{
    if (!name)
        return;
    if (_wcsicmp(name, L"Name") == 0)
        Name = Upper(value);
    else if (_wcsicmp(name, L"Desc") == 0)
        Desc = value ? value : L"";
}

CLanguageXml::CLanguageXml() : m_root(L"Root")
{
}

CLanguageXml::~CLanguageXml()
{
}

// The node handed out still belongs to the tree and is valid only as long as this object lives.
HRESULT CLanguageXml::GetAt(int index, CLanguageNode** out) const
{
    if (!out)
        return E_POINTER;
    *out = NULL;
    if (index < 0 || index >= GetCount())
        return E_FAIL;
    *out = m_root.GetChild(index);
    return S_OK;
}

// Sets the attributes, lets the node check itself, and only then adds it to the parent. This order
// lets CreateNode delete a rejected node without leaving a dangling pointer in the parent's list.
HRESULT CLanguageXml::__Parse(IXMLDOMNode* element, CLanguageNode* node, CLanguageNode* parent)
{
    CComPtr<IXMLDOMNamedNodeMap> attributes;
    long count = 0;
    if (SUCCEEDED(element->get_attributes(&attributes)) && attributes && SUCCEEDED(attributes->get_length(&count)))
    {
        for (long i = 0; i < count; ++i)
        {
            CComPtr<IXMLDOMNode> attribute;
            if (FAILED(attributes->get_item(i, &attribute)) || !attribute)
                continue;
            CComBSTR text;
            attribute->get_text(&text);
            node->SetAttribute(NodeName(attribute), text.m_str ? text.m_str : L"");
        }
    }
    // Also reached when the element has no attributes, so a Resource without any is rejected here.
    if (FAILED(node->Finish(&m_context)))
        return E_FAIL;
    if (parent)
        parent->AddChild(node);
    return S_OK;
}

// The returned pointer is borrowed: after success the parent owns the node. Element names match in
// any case.
CLanguageNode* CLanguageXml::CreateNode(IXMLDOMNode* element, CLanguageNode* parent)
{
    CString name = NodeName(element);
    if (name.CompareNoCase(L"Resource") == 0)
    {
        // A Resource below a dropped one is dropped with it.
        if (!parent)
            return NULL;
        CResourceNode* node = new CResourceNode;
        if (FAILED(__Parse(element, node, parent)))
        {
            delete node;
            return NULL;
        }
        // Recorded only for a Resource that passed its checks. Duplicates and an empty Lang are
        // kept.
        m_vecLanguages.push_back(node->Lang);
        return node;
    }
    if (name.CompareNoCase(L"Trans") == 0)
    {
        if (!parent)
            return NULL;
        CTransNode* node = new CTransNode;
        if (FAILED(__Parse(element, node, parent)))
        {
            delete node;
            return NULL;
        }
        return node;
    }
    // The document node, text and unknown elements end here. A Resource inside such a wrapper
    // element therefore becomes a direct child of the wrapper's parent.
    return parent;
}

CXmlTreeReader::CXmlTreeReader() : m_pDocument(NULL)
{
    // The result is kept because S_FALSE (COM already initialised on this thread) also needs a
    // matching CoUninitialize, while a failure must not have one.
    m_hrCoInit = CoInitialize(NULL);
}

CXmlTreeReader::~CXmlTreeReader()
{
    // The document is a COM object and has to be released before COM is shut down.
    if (m_pDocument)
        m_pDocument->Release();
    if (SUCCEEDED(m_hrCoInit))
        CoUninitialize();
}

HRESULT CXmlTreeReader::Load(LPCWSTR path, IXmlNodeBuilder* builder)
{
    if (!path || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES)
        return E_FAIL;
    if (m_pDocument)
    {
        m_pDocument->Release();
        m_pDocument = NULL;
    }
    if (FAILED(CreateXmlDomDocument(&m_pDocument)))
        return E_FAIL;
    CComVariant source(path);
    VARIANT_BOOL ok = VARIANT_FALSE;
    HRESULT hr = m_pDocument->load(source, &ok);
    if (FAILED(hr))
    {
        m_pDocument->Release();
        m_pDocument = NULL;
        return E_FAIL;
    }
    if (builder)
    {
        CLanguageNode* root = builder->CreateRoot();
        __Walk(m_pDocument, root, builder, 0);
    }
    // The document is not kept past the load: nothing of MSXML outlives its use.
    m_pDocument->Release();
    m_pDocument = NULL;
    return S_OK;
}

// The depth limit bounds the recursion. A node at depth 256 is still offered to the builder, but
// its children are not visited. Siblings come in document order, which the child lists keep.
void CXmlTreeReader::__Walk(IXMLDOMNode* node, CLanguageNode* parent, IXmlNodeBuilder* builder, int depth)
{
    CLanguageNode* object = builder->CreateNode(node, parent);
    if (depth >= kMaxDepth)
        return;
    CComPtr<IXMLDOMNodeList> children;
    long count = 0;
    if (FAILED(node->get_childNodes(&children)) || !children || FAILED(children->get_length(&count)))
        return;
    for (long i = 0; i < count; ++i)
    {
        CComPtr<IXMLDOMNode> child;
        if (SUCCEEDED(children->get_item(i, &child)) && child)
            __Walk(child, object, builder, depth + 1);
    }
}

CXmlTreeReader* GetXmlTreeReader()
{
    static CXmlTreeReader* s_reader = NULL;
    if (!s_reader)
    {
        // Constructed by the first call, so CoInitialize runs on the thread that makes it.
        static CXmlTreeReader s_instance;
        s_reader = &s_instance;
    }
    return s_reader;
}

void GetLanguageXmlText(CString& out, LPCWSTR effectPath, LPCWSTR defaultText, LPCWSTR key)
{
    out = defaultText ? defaultText : L"";
    if (!effectPath || !key)
        return;
    WCHAR folder[MAX_PATH] = {0};
    // The folder keeps its final backslash: "C:\Fx\Snow\a.dll" leads to "C:\Fx\Snow\Language.xml".
    // A folder passed without one loses its last part.
    GetDriveAndDir(effectPath, folder, MAX_PATH);
    CString path(folder);
    path += L"Language.xml";

    CLanguageXml xml;
    // Must be set before Load, because Resource nodes resolve their relative paths during the
    // walk.
    xml.GetContext().strFolder = folder;
    if (FAILED(GetXmlTreeReader()->Load(path, &xml)))
        return;
    for (int i = 0; i < xml.GetCount(); ++i)
    {
        CLanguageNode* node = NULL;
        if (FAILED(xml.GetAt(i, &node)) || !node)
            continue;
        if (CTransNode* trans = dynamic_cast<CTransNode*>(node))
        {
            if (trans->Name.CompareNoCase(key) == 0)
            {
                // A match wins even with an empty Desc, which then replaces the default text.
                out = trans->Desc;
                return;
            }
        }
        else if (CResourceNode* resource = dynamic_cast<CResourceNode*>(node))
        {
            if (resource->Lang.CompareNoCase(key) == 0)
            {
                for (int c = 0; c < resource->GetChildCount(); ++c)
                {
                    if (CTransNode* trans = dynamic_cast<CTransNode*>(resource->GetChild(c)))
                    {
                        out = trans->Desc;
                        return;
                    }
                }
                // A matching Resource without a Trans child ends the search with the default text;
                // later nodes with the same Lang are not tried.
                return;
            }
        }
    }
}

CString GetEffectDisplayName(LPCWSTR effectPath, LPCWSTR effectName, LPCWSTR key)
{
    CString name;
    GetLanguageXmlText(name, effectPath, effectName, key);
    return name;
}

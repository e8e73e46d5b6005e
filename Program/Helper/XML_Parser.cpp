/*
 * Wraps an MSXML DOM document for loading, building, searching and saving XML. Load checks the
 * file, makes a fresh document through Create and records the reason for a failure; CreateDocument
 * instead builds a declaration and a root, under which AddElement and AddElementUnderTag hang
 * further nodes. The parser owns the document and the kept root, while new elements and node lists
 * are returned with a reference the caller releases. Step lets an owner spread opening, reading
 * and closing over separate calls.
 */
#include "Program/Helper/XML_Parser.h"

#include <oleauto.h>
#include <shlwapi.h>
#include <wchar.h>

#include "Platform/Com/ComBSTR.h"
#include "Platform/Com/ComPtr.h"
#include "Platform/Com/ComVariant.h"
#include "Program/Common/DumpMsg.h"
#include "Program/Common/StringConvert.h"


namespace {

BOOL FileExists(LPCWSTR path)
{
    DWORD attr = GetFileAttributesW(path);
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

// Takes the size from the file's attributes without opening it; the two 32-bit halves are joined,
// so a high half of 1 adds 4294967296 bytes.
BOOL FileSize(LPCWSTR path, ULONGLONG* size)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data))
        return FALSE;
    *size = ((ULONGLONG)data.nFileSizeHigh << 32) | data.nFileSizeLow;
    return TRUE;
}

} // namespace

const CLSID CLSID_XmlDomDocument = {0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

HRESULT CreateXmlDomDocument(IXMLDOMDocument** out)
{
    if (!out)
        return E_POINTER;
    *out = NULL;
    IXMLDOMDocument* document = NULL;
    HRESULT hr = CoCreateInstance(CLSID_XmlDomDocument, NULL, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                  (void**)&document);
    if (FAILED(hr))
        return hr;
    if (!document)
        return E_FAIL;
    // Loads complete before load returns; no external entities are fetched.
    document->put_async(VARIANT_FALSE);
    document->put_resolveExternals(VARIANT_FALSE);
    *out = document;
    return S_OK;
}

BOOL CXmlFileHandlerBase::Open(XML_Parser* parser)
{
    return parser && parser->Load(m_strPath);
}

XML_Parser::XML_Parser()
    : m_pDocument(NULL), m_pRoot(NULL), m_nStep(0)
{
    // Raises this thread's COM count for the parser's lifetime, so a parser has to be destroyed on
    // the thread that made it.
    m_hrCoInit = CoInitialize(NULL);
}

XML_Parser::~XML_Parser()
{
    // The interfaces go first, because CoUninitialize can unload the library that implements them.
    __Release();
    if (SUCCEEDED(m_hrCoInit))
        CoUninitialize();
}

// Clears both pointers after releasing them, so Create and the destructor can call it in any
// state.
void XML_Parser::__Release()
{
    if (m_pRoot)
    {
        m_pRoot->Release();
        m_pRoot = NULL;
    }
    if (m_pDocument)
    {
        m_pDocument->Release();
        m_pDocument = NULL;
    }
}

HRESULT XML_Parser::Create()
{
    __Release();
    HRESULT hr = CreateXmlDomDocument(&m_pDocument);
    if (FAILED(hr))
        return hr;
    // Violations of a DTD do not fail a load; only well-formedness counts.
    m_pDocument->put_validateOnParse(VARIANT_FALSE);
    return S_OK;
}

BOOL XML_Parser::Load(LPCWSTR path)
{
    m_strLoadError.Empty();
    if (!path || !*path || !FileExists(path))
    {
        m_strLoadError.Format(L"file not found: %s", path ? path : L"(null)");
        DUMP_MSG(L"XML_Parser::Load %s\n", m_strLoadError.GetString());
        return FALSE;
    }
    ULONGLONG size = 0;
    // The limit is inclusive: a file of exactly 16777216 bytes still loads.
    if (!FileSize(path, &size) || size > kMaxFileBytes)
    {
        m_strLoadError.Format(L"file too large (%I64u bytes, at most %lu): %s", size, kMaxFileBytes, path);
        DUMP_MSG(L"XML_Parser::Load %s\n", m_strLoadError.GetString());
        return FALSE;
    }
    // Create drops the earlier document, so a missing or oversized file, refused above, leaves
    // that document in place.
    HRESULT hr = Create();
    if (FAILED(hr))
    {
        m_strLoadError.Format(L"cannot create the XML document (0x%08lx)", hr);
        DUMP_MSG(L"XML_Parser::Load %s\n", m_strLoadError.GetString());
        return FALSE;
    }
    CComVariant source(path);
    VARIANT_BOOL ok = VARIANT_FALSE;
    hr = m_pDocument->load(source, &ok);
    if (hr == S_OK && ok == VARIANT_TRUE)
        return TRUE;

    // Not well-formed: say where and why.
    long line = 0, column = 0, code = hr;
    CComBSTR reason;
    CComPtr<IXMLDOMParseError> error;
    if (SUCCEEDED(m_pDocument->get_parseError(&error)) && error)
    {
        error->get_errorCode(&code);
        error->get_line(&line);
        error->get_linepos(&column);
        error->get_reason(&reason);
    }
    CString why(reason.m_str ? reason.m_str : L"");
    // MSXML ends its reason texts with a line break, which would split the message.
    why.Trim();
    m_strLoadError.Format(L"not well-formed: %s (line %ld, column %ld, code 0x%08lx): %s",
                          path, line, column, code, why.GetString());
    DUMP_MSG(L"XML_Parser::Load %s\n", m_strLoadError.GetString());
    return FALSE;
}

BOOL XML_Parser::Load(LPCWSTR path, LPCWSTR rootName)
{
    if (!Load(path))
        return FALSE;
    if (!rootName)
        return TRUE;
    CComPtr<IXMLDOMElement> root;
    root.Attach(GetDocumentElement());
    // GetNodeName accepts a null root and gives an empty name. On a mismatch the result is FALSE,
    // but the document stays loaded.
    CString name = GetNodeName(root);
    if (root && name == rootName)
        return TRUE;
    m_strLoadError.Format(L"root element <%s> is not <%s>: %s", name.GetString(), rootName, path);
    DUMP_MSG(L"XML_Parser::Load %s\n", m_strLoadError.GetString());
    return FALSE;
}

BOOL XML_Parser::Save(LPCWSTR path)
{
    if (!m_pDocument || !path)
        return FALSE;
    CComVariant target(path);
    HRESULT hr = m_pDocument->save(target);
    if (FAILED(hr))
    {
        DUMP_MSG(L"XML_Parser::Save failed <%s> 0x%08lx\n", path, hr);
        return FALSE;
    }
    return TRUE;
}

BOOL XML_Parser::CreateDocument(LPCWSTR rootName)
{
    if (!rootName || !*rootName)
        return FALSE;
    // An existing document is kept with its content; Create is what empties it.
    if (!m_pDocument && FAILED(Create()))
        return FALSE;
    // The old root is let go before anything can fail, so after a failure GetRoot is null and not
    // a stale element.
    if (m_pRoot)
    {
        m_pRoot->Release();
        m_pRoot = NULL;
    }
    // The declaration has to be appended before the root, since XML allows it only at the very
    // start.
    CComPtr<IXMLDOMProcessingInstruction> pi;
    CComBSTR target(L"xml"), data(L"version='1.0' encoding='UTF-8'");
    if (FAILED(m_pDocument->createProcessingInstruction(target, data, &pi)) || !pi)
        return FALSE;
    CComPtr<IXMLDOMNode> added;
    if (FAILED(m_pDocument->appendChild(pi, &added)))
        return FALSE;

    CComPtr<IXMLDOMElement> root;
    CComBSTR name(rootName);
    if (FAILED(m_pDocument->createElement(name, &root)) || !root)
        return FALSE;
    CComPtr<IXMLDOMNode> addedRoot;
    if (FAILED(m_pDocument->appendChild(root, &addedRoot)))
        return FALSE;
    // The reference moves to m_pRoot and is given back by __Release or the next CreateDocument.
    m_pRoot = root.Detach();
    return TRUE;
}

IXMLDOMElement* XML_Parser::AddElement(IXMLDOMNode* parent, LPCWSTR name)
{
    if (!m_pDocument || !parent || !name || !*name)
        return NULL;
    CComPtr<IXMLDOMElement> element;
    CComBSTR bstrName(name);
    if (FAILED(m_pDocument->createElement(bstrName, &element)) || !element)
        return NULL;
    // createElement only makes a loose node; it joins the tree here. If that fails, the smart
    // pointer frees the element.
    CComPtr<IXMLDOMNode> added;
    if (FAILED(parent->appendChild(element, &added)))
        return NULL;
    return element.Detach();
}

IXMLDOMElement* XML_Parser::AddElementUnderTag(LPCWSTR parentTag, LPCWSTR name)
{
    // Only CreateDocument sets m_pRoot, and Load clears it through Create, so this works on built
    // documents and returns null on loaded ones.
    if (!m_pRoot || !parentTag)
        return NULL;
    CComPtr<IXMLDOMNode> node;
    if (GetNodeName(m_pRoot).CompareNoCase(parentTag) == 0)
        node = m_pRoot;
    else
    {
        CComPtr<IXMLDOMNodeList> list;
        list.Attach(FindTagUnderTag(parentTag, m_pRoot));
        if (list)
            list->get_item(0, &node);
    }
    if (!node)
        return NULL;
    return AddElement(node, name);
}

BOOL XML_Parser::SetAttribute(IXMLDOMElement* element, LPCWSTR name, LPCWSTR value)
{
    if (!element || !name)
        return FALSE;
    CComBSTR bstrName(name);
    CComVariant v(value ? value : L"");
    return SUCCEEDED(element->setAttribute(bstrName, v));
}

// Replaces the whole content of the node: child elements are lost along with the old text.
BOOL XML_Parser::SetText(IXMLDOMNode* node, LPCWSTR text)
{
    if (!node)
        return FALSE;
    CComBSTR bstrText(text ? text : L"");
    return SUCCEEDED(node->put_text(bstrText));
}

// A pattern that matches nothing gives an empty list, not null; null means a bad pattern, no
// document or another failure.
IXMLDOMNodeList* XML_Parser::SelectNodes(LPCWSTR pattern, IXMLDOMNode* node)
{
    if (!pattern)
        return NULL;
    IXMLDOMNode* target = node ? node : static_cast<IXMLDOMNode*>(m_pDocument);
    if (!target)
        return NULL;
    IXMLDOMNodeList* list = NULL;
    CComBSTR bstrPattern(pattern);
    if (FAILED(target->selectNodes(bstrPattern, &list)))
        return NULL;
    return list;
}

IXMLDOMNodeList* XML_Parser::FindTagUnderTag(LPCWSTR tag, IXMLDOMNode* parent)
{
    return __FindTagUnderTag(tag, parent, 0);
}

// Tries the children of parent first, then each child element's whole subtree in document order.
// For c in <a><b><d><c/></d></b><e><c/></e></a>, started at a, neither a nor b has a child c, so
// the one in d is returned and e is not visited.
IXMLDOMNodeList* XML_Parser::__FindTagUnderTag(LPCWSTR tag, IXMLDOMNode* parent, int depth)
{
    if (!tag)
        return NULL;
    IXMLDOMNode* node = parent ? parent : static_cast<IXMLDOMNode*>(m_pDocument);
    if (!node)
        return NULL;

    IXMLDOMNodeList* list = SelectNodes(tag, node);
    if (list)
    {
        long count = 0;
        if (SUCCEEDED(list->get_length(&count)) && count > 0)
            return list;
        // An empty list is no match and would leak if the search went on without releasing it.
        list->Release();
    }

    // The first call has depth 0, so nodes down to depth 256 are still queried but not descended
    // from.
    if (depth < kMaxSearchDepth)
    {
        CComPtr<IXMLDOMNodeList> children;
        long count = 0;
        if (SUCCEEDED(node->get_childNodes(&children)) && children &&
            SUCCEEDED(children->get_length(&count)))
        {
            for (long i = 0; i < count; ++i)
            {
                CComPtr<IXMLDOMNode> child;
                if (FAILED(children->get_item(i, &child)) || !child)
                    continue;
                DOMNodeType type = NODE_INVALID;
                child->get_nodeType(&type);
                // Text, comments and declarations hold no elements, so descending into them would
                // be wasted.
                if (type != NODE_ELEMENT)
                    continue;
                IXMLDOMNodeList* found = __FindTagUnderTag(tag, child, depth + 1);
                if (found)
                    return found;
            }
        }
    }
    // Logged for each node whose subtree has no match, so one search can write many lines, even
    // one that succeeds in a later branch.
    DUMP_MSG(L"Can't find tag<%s> under <%s>\n", tag, GetNodeName(node).GetString());
    return NULL;
}

BOOL XML_Parser::Step(IXmlFileHandler* handler)
{
    if (!handler)
        return FALSE;
    // The next step is stored before the handler runs. Three calls make Open, Read and Close; the
    // last resets to 0, so the parser can serve another handler.
    switch (m_nStep)
    {
    case 0:
        m_nStep = 1;
        return handler->Open(this);
    case 1:
        m_nStep = 2;
        return handler->Read(this);
    case 2:
        handler->Close(this);
        m_nStep = 0;
        return FALSE;
    default:
        return FALSE;
    }
}

IXMLDOMElement* XML_Parser::GetDocumentElement()
{
    if (!m_pDocument)
        return NULL;
    IXMLDOMElement* root = NULL;
    // An empty document gives S_FALSE and a null root, which passes through as null.
    if (FAILED(m_pDocument->get_documentElement(&root)))
        return NULL;
    return root;
}

BOOL XML_Parser::GetAttribute(IXMLDOMNode* node, LPCWSTR name, CString& out)
{
    out.Empty();
    if (!node || !name)
        return FALSE;
    CComPtr<IXMLDOMElement> element;
    // Turns away nodes that are not elements, such as text, which carry no attributes.
    if (FAILED(node->QueryInterface(IID_IXMLDOMElement, (void**)&element)) || !element)
        return FALSE;
    CComVariant value;
    CComBSTR bstrName(name);
    // An absent attribute yields S_FALSE, a success code, hence the comparison with S_OK. An
    // attribute with an empty value is present and returns TRUE.
    if (element->getAttribute(bstrName, &value) != S_OK || value.vt != VT_BSTR)
        return FALSE;
    out = value.bstrVal ? value.bstrVal : L"";
    return TRUE;
}

BOOL XML_Parser::GetAttributeNumber(IXMLDOMNode* node, LPCWSTR name, long minValue, long maxValue, long* out)
{
    CString text;
    if (!out || !GetAttribute(node, name, text))
        return FALSE;
    LPCWSTR p = text;
    long value = 0;
    // Both bounds are allowed: with 0 to 100, 100 passes and 101 fails. A failure leaves *out
    // untouched, so callers can preset a default.
    if (!ReadDecimalInt(p, &value) || value < minValue || value > maxValue)
        return FALSE;
    *out = value;
    return TRUE;
}

BOOL XML_Parser::GetText(IXMLDOMNode* node, CString& out)
{
    out.Empty();
    if (!node)
        return FALSE;
    CComBSTR text;
    // For an element this is the joined text of all its descendants, not just its own.
    if (FAILED(node->get_text(&text)))
        return FALSE;
    out = text.m_str ? text.m_str : L"";
    return TRUE;
}

// Nodes other than elements have names too, such as #text or #document; a null node gives an empty
// string.
CString XML_Parser::GetNodeName(IXMLDOMNode* node)
{
    CString name;
    if (!node)
        return name;
    CComBSTR bstr;
    if (SUCCEEDED(node->get_nodeName(&bstr)) && bstr.m_str)
        name = bstr.m_str;
    return name;
}

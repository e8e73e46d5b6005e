// The translated names of an effect package: its "Language.xml", read into a
// small tree of Resource and Trans nodes.
#pragma once

#include <windows.h>
#include <msxml2.h>
#include <vector>

#include "Platform/Afx/AfxString.h"

// Passed to every node's Finish: the folder of the file being read.
struct CLanguageXmlContext
{
    CString strFolder;
};

class CLanguageNode
{
public:
    explicit CLanguageNode(LPCWSTR name);
    virtual ~CLanguageNode();
    virtual void SetAttribute(LPCWSTR name, LPCWSTR value);
    virtual HRESULT Finish(CLanguageXmlContext* context);

    CLanguageNode(const CLanguageNode&) = delete;
    CLanguageNode& operator=(const CLanguageNode&) = delete;

    const CString& GetName() const { return m_strName; }
    // Takes ownership of child.
    void AddChild(CLanguageNode* child);
    int GetChildCount() const { return m_pChildren ? (int)m_pChildren->size() : 0; }
    CLanguageNode* GetChild(int index) const;

private:
    CString m_strName;
    std::vector<CLanguageNode*>* m_pChildren;
};

// "Resource": Lang (upper-cased) and Path, which must exist once its macros are
// expanded (a relative path is taken from the file's folder).
class CResourceNode : public CLanguageNode
{
public:
    CResourceNode() : CLanguageNode(L"Resource") {}
    void SetAttribute(LPCWSTR name, LPCWSTR value) override;
    HRESULT Finish(CLanguageXmlContext* context) override;

    CString Lang;
    CString Path;
};

// "Trans": Name (upper-cased) and Desc.
class CTransNode : public CLanguageNode
{
public:
    CTransNode() : CLanguageNode(L"Trans") {}
    void SetAttribute(LPCWSTR name, LPCWSTR value) override;
    HRESULT Finish(CLanguageXmlContext*) override { return S_OK; }

    CString Name;
    CString Desc;
};

class IXmlNodeBuilder
{
public:
    virtual ~IXmlNodeBuilder() {}
    // The node for element under parent; parent itself to pass the element
    // through; NULL to drop it with everything below it.
    virtual CLanguageNode* CreateNode(IXMLDOMNode* element, CLanguageNode* parent) = 0;
    virtual CLanguageNode* CreateRoot() = 0;
};

class CLanguageXml : public IXmlNodeBuilder
{
public:
    CLanguageXml();
    ~CLanguageXml() override;

    CLanguageNode* CreateNode(IXMLDOMNode* element, CLanguageNode* parent) override;
    CLanguageNode* CreateRoot() override { return &m_root; }
    virtual int GetCount() const { return m_root.GetChildCount(); }
    virtual HRESULT GetAt(int index, CLanguageNode** out) const;

    CLanguageXmlContext& GetContext() { return m_context; }
    const std::vector<CString>& GetLanguages() const { return m_vecLanguages; }

private:
    HRESULT __Parse(IXMLDOMNode* element, CLanguageNode* node, CLanguageNode* parent);

    CLanguageNode m_root;
    CLanguageXmlContext m_context;
    std::vector<CString> m_vecLanguages;
};

class CXmlTreeReader
{
public:
    // Deeper elements are not walked.
    static const int kMaxDepth = 256;

    CXmlTreeReader();
    ~CXmlTreeReader();

    CXmlTreeReader(const CXmlTreeReader&) = delete;
    CXmlTreeReader& operator=(const CXmlTreeReader&) = delete;

    // Loads the file and feeds builder with its nodes from the document node down.
    HRESULT Load(LPCWSTR path, IXmlNodeBuilder* builder);

private:
    void __Walk(IXMLDOMNode* node, CLanguageNode* parent, IXmlNodeBuilder* builder, int depth);

    IXMLDOMDocument* m_pDocument;
    HRESULT m_hrCoInit;
};

// The process-wide reader, made on first use.
CXmlTreeReader* GetXmlTreeReader();

// out = the text for key (ignoring case) of "Language.xml" beside effectPath: the
// Desc of the first matching Trans node (or of a matching Resource node's first
// Trans child) among the root's direct children; defaultText when there is none.
void GetLanguageXmlText(CString& out, LPCWSTR effectPath, LPCWSTR defaultText, LPCWSTR key);
// The effect's display name for key, or effectName.
CString GetEffectDisplayName(LPCWSTR effectPath, LPCWSTR effectName, LPCWSTR key);

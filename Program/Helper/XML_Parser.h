// XML documents over the MSXML DOM, and the handler through which an owner
// loads its file step by step.
#pragma once

#include <windows.h>
#include <msxml2.h>

#include "Platform/Afx/AfxString.h"

class XML_Parser;

// The version-independent MSXML DOM document class.
extern const CLSID CLSID_XmlDomDocument;
// A new in-process DOM document that loads synchronously and fetches no
// external entities; *out is NULL on failure.
HRESULT CreateXmlDomDocument(IXMLDOMDocument** out);

// Implemented by each owner of an XML file. XML_Parser::Step drives it:
// Open, then Read, then Close; a FALSE result ends the sequence.
class IXmlFileHandler
{
public:
    virtual ~IXmlFileHandler() {}
    virtual BOOL Open(XML_Parser* parser) = 0;
    virtual void Close(XML_Parser* parser) = 0;
    virtual BOOL Read(XML_Parser* parser) = 0;
};

// A handler whose open step loads one file path into the parser.
class CXmlFileHandlerBase : public IXmlFileHandler
{
public:
    explicit CXmlFileHandlerBase(LPCWSTR path) : m_strPath(path) {}
    BOOL Open(XML_Parser* parser) override;
    void Close(XML_Parser*) override {}
    const CString& GetPath() const { return m_strPath; }

protected:
    CString m_strPath;
};

class XML_Parser
{
public:
    // Files above this size are refused by Load.
    static const DWORD kMaxFileBytes = 16 * 1024 * 1024;
    // Nesting depth below which FindTagUnderTag stops searching.
    static const int kMaxSearchDepth = 256;

    XML_Parser();
    ~XML_Parser();

    XML_Parser(const XML_Parser&) = delete;
    XML_Parser& operator=(const XML_Parser&) = delete;

    // Creates the document object ("MSXML.DOMDocument"); drops any earlier document.
    HRESULT Create();
    // Loads a file synchronously; FALSE for a missing, oversized or malformed file.
    BOOL Load(LPCWSTR path);
    // As Load, and the document element must be named rootName (exact comparison).
    BOOL Load(LPCWSTR path, LPCWSTR rootName);
    // Saves the document to path; FALSE without a document or when saving fails.
    BOOL Save(LPCWSTR path);

    // Puts the "xml" declaration and a root element rootName into the document
    // (created when missing); the root is kept.
    BOOL CreateDocument(LPCWSTR rootName);
    // New element name appended as the last child of parent (caller releases it).
    IXMLDOMElement* AddElement(IXMLDOMNode* parent, LPCWSTR name);
    // New element appended under the root when its name is parentTag (ignoring case),
    // else under the first element parentTag found below the root; null when none.
    IXMLDOMElement* AddElementUnderTag(LPCWSTR parentTag, LPCWSTR name);
    BOOL SetAttribute(IXMLDOMElement* element, LPCWSTR name, LPCWSTR value);
    BOOL SetText(IXMLDOMNode* node, LPCWSTR text);
    // Node selection with pattern on node, or on the whole document when node is null.
    IXMLDOMNodeList* SelectNodes(LPCWSTR pattern, IXMLDOMNode* node = NULL);
    IXMLDOMNodeList* SelectNodes(IXMLDOMNode* node, LPCWSTR name) { return SelectNodes(name, node); }
    // Depth-first search for the children named tag at the first place they occur.
    IXMLDOMNodeList* FindTagUnderTag(LPCWSTR tag, IXMLDOMNode* parent);

    // One step of the load sequence: Open, Read, Close; FALSE when the sequence ends.
    BOOL Step(IXmlFileHandler* handler);

    // Reading helpers.
    static BOOL GetAttribute(IXMLDOMNode* node, LPCWSTR name, CString& out);
    // A decimal attribute (optional blanks and sign, then digits; the rest ignored)
    // within [minValue, maxValue]; FALSE when absent, not a number or out of range.
    static BOOL GetAttributeNumber(IXMLDOMNode* node, LPCWSTR name, long minValue, long maxValue, long* out);
    static BOOL GetText(IXMLDOMNode* node, CString& out);
    static CString GetNodeName(IXMLDOMNode* node);

    IXMLDOMDocument* GetDocument() const { return m_pDocument; }
    IXMLDOMElement* GetRoot() const { return m_pRoot; }
    // The document element of a loaded or created document (caller releases it).
    IXMLDOMElement* GetDocumentElement();
    // Why the last Load failed (empty after a successful one).
    const CString& GetLoadError() const { return m_strLoadError; }

private:
    IXMLDOMNodeList* __FindTagUnderTag(LPCWSTR tag, IXMLDOMNode* parent, int depth);
    void __Release();

    IXMLDOMDocument* m_pDocument;
    IXMLDOMElement* m_pRoot;
    int m_nStep;
    HRESULT m_hrCoInit;
    CString m_strLoadError;
};

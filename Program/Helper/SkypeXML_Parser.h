// The Skype messenger's per-user configuration file "config.xml" (in
// <application data>\Skype\<recent user>): writes the name of the video
// device that the messenger opens into its element Lib/Video/Device.
// One short-lived object per use: construct, Load, SetDefaultSourceFilter,
// then Save or destroy (which saves a loaded document).
#pragma once

#include <windows.h>
#include <msxml2.h>

class CSkypeXML_Parser
{
public:
    // bLog: missing elements, a recent user that names no folder and failed
    // saves go to the program log.
    explicit CSkypeXML_Parser(BOOL bLog = TRUE);
    ~CSkypeXML_Parser();

    CSkypeXML_Parser(const CSkypeXML_Parser&) = delete;
    CSkypeXML_Parser& operator=(const CSkypeXML_Parser&) = delete;

    // TRUE when the configuration file exists.
    BOOL IsConfigExist() const;
    // Loads the file: E_FAIL when it is missing, S_FALSE when it does not parse,
    // the creation error when no DOM document can be made.
    HRESULT Load();
    // Puts deviceName (NULL: the virtual camera's registered filter name) into
    // Lib/Video/Device below the document element, names compared ignoring
    // case: S_OK when written, S_FALSE when an element is missing (nothing
    // written), an error otherwise.
    HRESULT SetDefaultSourceFilter(LPCWSTR deviceName = NULL);
    // Writes the loaded document back to its file; E_FAIL when none was loaded.
    HRESULT Save();
    // The first child of parent named name (ignoring case), or NULL; the caller
    // releases it.
    IXMLDOMNode* FindChildNode(IXMLDOMNode* parent, LPCWSTR name);

    // Full path of the configuration file; empty when it cannot be named.
    LPCWSTR GetPath() const { return m_szPath; }

private:
    void __BuildPath();

    IXMLDOMDocument* m_pDocument;
    WCHAR m_szPath[MAX_PATH];
    HRESULT m_hrCoInit;
    BOOL m_bLoaded;
    BOOL m_bSaved;
    BOOL m_bLog;
};

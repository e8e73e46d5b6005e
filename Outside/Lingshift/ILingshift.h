// The language-switch object of Lingshift.dll and its two exports. The program
// calls the object by its table of virtual operations, in this slot order.
#pragma once

#include <windows.h>

// Characters of every text buffer the object fills, terminator included.
#define LINGSHIFT_TEXT_CHARS 260

class ILingshift
{
public:
    // slot 0: the version of this table (1).
    virtual int STDMETHODCALLTYPE GetInterfaceVersion() = 0;
    // slot 1: number of languages offered.
    virtual int STDMETHODCALLTYPE GetLanguageCount() = 0;
    // slot 2: code of the current language ("ENU", ...).
    virtual HRESULT STDMETHODCALLTYPE GetCurrentLanguage(WCHAR buffer[LINGSHIFT_TEXT_CHARS]) = 0;
    // slot 3: code and display name of language index.
    virtual HRESULT STDMETHODCALLTYPE GetLanguage(int index, WCHAR code[LINGSHIFT_TEXT_CHARS],
                                                  WCHAR name[LINGSHIFT_TEXT_CHARS]) = 0;
    // slot 4: makes the language of that code (ignoring case) current; E_INVALIDARG when not offered.
    virtual HRESULT STDMETHODCALLTYPE SetLanguage(LPCWSTR code) = 0;
    // slot 5: full path of the resource DLL of the current language.
    virtual HRESULT STDMETHODCALLTYPE GetResourceDllPath(WCHAR path[LINGSHIFT_TEXT_CHARS]) = 0;
    // slot 6: as slot 2, for the Vista family.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentLanguageVista(WCHAR buffer[LINGSHIFT_TEXT_CHARS]) = 0;
    // slot 7: number of named file entries of the current language.
    virtual int STDMETHODCALLTYPE GetEntryCount() = 0;
    // slot 8: name ("Help", "Tutorial", "Readme", "Profile") and full path of entry index.
    virtual HRESULT STDMETHODCALLTYPE GetEntry(int index, WCHAR name[LINGSHIFT_TEXT_CHARS],
                                               WCHAR path[LINGSHIFT_TEXT_CHARS]) = 0;
};

// Export "GetLingshift": the object over the three description files, or NULL.
// mui 1: the user's display language applies (NULL when it is not offered);
// mui 0: the default language applies until SetLanguage.
typedef ILingshift*(WINAPI* PFN_GETLINGSHIFT)(LPCWSTR resourceXml, LPCWSTR referenceXml, LPCWSTR startMenuXml,
                                              int mui, int isVista);
// Export "ReleaseLingshift": destroys an object of GetLingshift.
typedef void(WINAPI* PFN_RELEASELINGSHIFT)(ILingshift* object);

// Stand-in of the language-switch component: the languages, resource DLLs and
// per-language files that its three description files list.
#include <windows.h>
#include <msxml2.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "Outside/Lingshift/ILingshift.h"

namespace {

struct Language
{
    std::wstring code;
    std::wstring name;
    // Parsed as hexadecimal, so "0409" becomes 0x0409; a missing attribute gives 0.
    LANGID langId;
    std::wstring resource;
};

// A named file. An empty lang means it serves every language; path has already been through
// __FullPath.
struct Entry
{
    std::wstring name;
    std::wstring lang;
    std::wstring path;
};

bool SameText(const std::wstring& a, const std::wstring& b)
{
    // The invariant locale keeps the comparison independent of the user's settings, which matters
    // for letters such as the Turkish i.
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_EQUAL;
}

void CopyText(WCHAR* out, const std::wstring& text)
{
    if (!out)
        return;
    // Cuts longer text to 259 characters plus the terminator. The null test above lets callers of
    // GetLanguage and GetEntry pass NULL for a text they do not want.
    lstrcpynW(out, text.c_str(), LINGSHIFT_TEXT_CHARS);
}

bool FileExists(const std::wstring& path)
{
    // A folder counts as existing too, since only the presence of attributes is tested.
    return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsRelative(const std::wstring& path)
{
    // Anything with a drive letter counts as absolute, and so does a path with a leading slash or
    // backslash, which covers network paths.
    if (path.size() >= 2 && path[1] == L':')
        return false;
    if (path.size() >= 1 && (path[0] == L'\\' || path[0] == L'/'))
        return false;
    return true;
}

std::wstring FolderOf(const std::wstring& path)
{
    size_t slash = path.find_last_of(L"\\/");
    // Keeps the trailing separator, so a file name can be appended directly. A bare file name
    // gives an empty string.
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Reads one description file: the attributes of every element named tag.
class CDescription
{
public:
    CDescription() : m_pDocument(NULL), m_hrCoInit(CoInitialize(NULL)) {}
    ~CDescription()
    {
        // The document has to go before CoUninitialize, which may unload the library that
        // implements it.
        if (m_pDocument)
            m_pDocument->Release();
        // S_FALSE, COM already initialised on this thread, also counts as success and needs its
        // matching call. A failure, such as a different threading model, must not be balanced.
        if (SUCCEEDED(m_hrCoInit))
            CoUninitialize();
    }
    // Meant to be called once per object, because a second call would overwrite the document
    // pointer without releasing it.
    bool Load(LPCWSTR path)
    {
        if (!path || !FileExists(path))
            return false;
        CLSID clsid;
        if (FAILED(CLSIDFromProgID(L"Msxml2.DOMDocument", &clsid)) ||
            FAILED(CoCreateInstance(clsid, NULL, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument, (void**)&m_pDocument)))
        {
            m_pDocument = NULL;
            return false;
        }
        // Loading synchronously means the document is fully parsed when load returns, so ok is
        // final and elements can be read at once.
        m_pDocument->put_async(VARIANT_FALSE);
        m_pDocument->put_resolveExternals(VARIANT_FALSE);
        VARIANT source;
        VariantInit(&source);
        source.vt = VT_BSTR;
        // The variant owns this string, and VariantClear frees it after the load.
        source.bstrVal = SysAllocString(path);
        VARIANT_BOOL ok = VARIANT_FALSE;
        HRESULT hr = m_pDocument->load(source, &ok);
        VariantClear(&source);
        // Malformed XML is reported as S_FALSE with ok false, so testing SUCCEEDED alone would let
        // it through.
        return hr == S_OK && ok == VARIANT_TRUE;
    }
    // The document element's attribute name.
    std::wstring RootAttribute(LPCWSTR name)
    {
        std::wstring value;
        IXMLDOMElement* root = NULL;
        if (m_pDocument && SUCCEEDED(m_pDocument->get_documentElement(&root)) && root)
        {
            value = Attribute(root, name);
            root->Release();
        }
        return value;
    }
    // Calls visit(element) for every element named tag, in document order.
    template <class F>
    void ForEach(LPCWSTR tag, F visit)
    {
        if (!m_pDocument)
            return;
        // The leading "//" finds matching elements at any depth, not just below the root.
        BSTR pattern = SysAllocString((std::wstring(L"//") + tag).c_str());
        IXMLDOMNodeList* list = NULL;
        if (SUCCEEDED(m_pDocument->selectNodes(pattern, &list)) && list)
        {
            long count = 0;
            list->get_length(&count);
            for (long i = 0; i < count; ++i)
            {
                IXMLDOMNode* node = NULL;
                IXMLDOMElement* element = NULL;
                if (SUCCEEDED(list->get_item(i, &node)) && node &&
                    SUCCEEDED(node->QueryInterface(IID_IXMLDOMElement, (void**)&element)) && element)
                {
                    // The element is only lent to visit and released right afterwards; a visitor
                    // that keeps it must add its own reference.
                    visit(element);
                    element->Release();
                }
                if (node)
                    node->Release();
            }
            list->Release();
        }
        SysFreeString(pattern);
    }
    static std::wstring Attribute(IXMLDOMElement* element, LPCWSTR name)
    {
        std::wstring text;
        BSTR bstrName = SysAllocString(name);
        VARIANT value;
        VariantInit(&value);
        // A missing attribute returns S_FALSE and no string, so callers get the same empty text
        // for a missing and an empty attribute.
        if (element->getAttribute(bstrName, &value) == S_OK && value.vt == VT_BSTR && value.bstrVal)
            text = value.bstrVal;
        VariantClear(&value);
        SysFreeString(bstrName);
        return text;
    }

private:
    IXMLDOMDocument* m_pDocument;
    HRESULT m_hrCoInit;
};

// Init must succeed before any other method is used: it guarantees at least one language and a
// valid m_nCurrent, which the getters index without a check.
class CLingshift final : public ILingshift
{
public:
    CLingshift() : m_nCurrent(0), m_nDefault(0), m_bVista(FALSE) {}

    // Fails when any of the three files does not load, when no language has a code, or when mui is
    // set and the display language has no match.
    bool Init(LPCWSTR resourceXml, LPCWSTR referenceXml, LPCWSTR startMenuXml, int mui, int isVista)
    {
        m_bVista = isVista;
        // The description files lie in the "Lingshift" folder of the program folder.
        std::wstring own = FolderOf(resourceXml ? resourceXml : L"");
        // Dropping the trailing separator lets the second FolderOf climb one level:
        // "C:\App\Lingshift\a.xml" gives "C:\App\Lingshift\", then "C:\App\Lingshift", then
        // "C:\App\".
        if (!own.empty())
            own.resize(own.size() - 1);
        m_strProgramFolder = FolderOf(own);
        CDescription languages;
        if (!languages.Load(resourceXml))
            return false;
        std::wstring defaultCode = languages.RootAttribute(L"Default");
        languages.ForEach(L"Language", [this](IXMLDOMElement* e) {
            Language l;
            l.code = CDescription::Attribute(e, L"Code");
            l.name = CDescription::Attribute(e, L"Name");
            l.langId = (LANGID)wcstoul(CDescription::Attribute(e, L"LangID").c_str(), NULL, 16);
            l.resource = CDescription::Attribute(e, L"Resource");
            if (!l.code.empty())
                m_languages.push_back(l);
        });
        if (m_languages.empty())
            return false;
        // The first language stays the default when the root's Default attribute is missing or
        // names no listed code.
        m_nDefault = 0;
        for (size_t i = 0; i < m_languages.size(); ++i)
            if (SameText(m_languages[i].code, defaultCode))
                m_nDefault = (int)i;

        CDescription reference;
        if (!reference.Load(referenceXml))
            return false;
        reference.ForEach(L"Entry", [this](IXMLDOMElement* e) {
            Entry entry;
            entry.name = CDescription::Attribute(e, L"Name");
            entry.lang = CDescription::Attribute(e, L"Lang");
            // Needs m_strProgramFolder, which is why the folder is worked out before any file is
            // read.
            entry.path = __FullPath(CDescription::Attribute(e, L"Path"));
            if (!entry.name.empty() && !entry.path.empty())
                m_allEntries.push_back(entry);
        });
        CDescription startMenu;
        if (!startMenu.Load(startMenuXml))
            return false;

        if (mui)
        {
            // The user's display language, when it is offered.
            int found = __FindLanguageId(GetUserDefaultUILanguage());
            if (found < 0)
                return false;
            m_nCurrent = found;
        }
        else
            m_nCurrent = m_nDefault;
        // Must follow the choice of m_nCurrent, because the entries are filtered by its code.
        __SelectEntries();
        return true;
    }

    int STDMETHODCALLTYPE GetInterfaceVersion() override { return 1; }
    int STDMETHODCALLTYPE GetLanguageCount() override { return (int)m_languages.size(); }
    HRESULT STDMETHODCALLTYPE GetCurrentLanguage(WCHAR buffer[LINGSHIFT_TEXT_CHARS]) override
    {
        if (!buffer)
            return E_POINTER;
        CopyText(buffer, m_languages[m_nCurrent].code);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetLanguage(int index, WCHAR code[LINGSHIFT_TEXT_CHARS],
                                          WCHAR name[LINGSHIFT_TEXT_CHARS]) override
    {
        if (index < 0 || index >= (int)m_languages.size())
            return E_INVALIDARG;
        CopyText(code, m_languages[index].code);
        CopyText(name, m_languages[index].name);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetLanguage(LPCWSTR code) override
    {
        if (!code)
            return E_POINTER;
        for (size_t i = 0; i < m_languages.size(); ++i)
        {
            if (SameText(m_languages[i].code, code))
            {
                m_nCurrent = (int)i;
                // Rebuilds the entry list, so counts and indexes fetched before the switch no
                // longer apply. An unknown code leaves both the language and the list unchanged.
                __SelectEntries();
                return S_OK;
            }
        }
        return E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE GetResourceDllPath(WCHAR path[LINGSHIFT_TEXT_CHARS]) override
    {
        if (!path)
            return E_POINTER;
        std::wstring dll = __FullPath(m_languages[m_nCurrent].resource);
        // A path that would not fit with its terminator is refused and the buffer emptied, because
        // a shortened path would name another file. The longest accepted path has 259 characters.
        // Whether the file exists is not checked.
        if (dll.empty() || dll.size() >= LINGSHIFT_TEXT_CHARS)
        {
            path[0] = 0;
            return E_FAIL;
        }
        CopyText(path, dll);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentLanguageVista(WCHAR buffer[LINGSHIFT_TEXT_CHARS]) override
    {
        return GetCurrentLanguage(buffer);
    }
    int STDMETHODCALLTYPE GetEntryCount() override { return (int)m_entries.size(); }
    HRESULT STDMETHODCALLTYPE GetEntry(int index, WCHAR name[LINGSHIFT_TEXT_CHARS],
                                       WCHAR path[LINGSHIFT_TEXT_CHARS]) override
    {
        if (index < 0 || index >= (int)m_entries.size())
            return E_INVALIDARG;
        CopyText(name, m_entries[index].name);
        CopyText(path, m_entries[index].path);
        return S_OK;
    }

private:
    std::wstring __FullPath(const std::wstring& path) const
    {
        // Empty stays empty, so callers can still tell that no path was given instead of receiving
        // the bare program folder.
        if (path.empty() || !IsRelative(path))
            return path;
        return m_strProgramFolder + path;
    }
    int __FindLanguageId(LANGID id) const
    {
        // An exact match is tried over the whole list first, so a related language listed earlier
        // cannot win over it.
        for (size_t i = 0; i < m_languages.size(); ++i)
            if (m_languages[i].langId == id)
                return (int)i;
        // Falls back to the same primary language: for 0x0C07 an offered 0x0407 matches, since
        // both have primary id 0x07. Languages without an id are skipped, and the first match in
        // file order wins.
        for (size_t i = 0; i < m_languages.size(); ++i)
            if (m_languages[i].langId && PRIMARYLANGID(m_languages[i].langId) == PRIMARYLANGID(id))
                return (int)i;
        return -1;
    }
    // The entries of the current language (those without a language serve all;
    // a language's own entry wins), when their files exist.
    void __SelectEntries()
    {
        m_entries.clear();
        const std::wstring& code = m_languages[m_nCurrent].code;
        for (const Entry& e : m_allEntries)
        {
            if (!e.lang.empty() && !SameText(e.lang, code))
                continue;
            // Checked before names are compared, so a language's own entry whose file is missing
            // does not displace the general one.
            if (!FileExists(e.path))
                continue;
            bool replaced = false;
            for (Entry& kept : m_entries)
            {
                if (SameText(kept.name, e.name))
                {
                    // With a general "Help" and a "DEU" one, DEU ends up with its own whichever
                    // comes first: it overwrites the general entry, while a general entry arriving
                    // later is dropped. The replacement keeps the earlier position in the list.
                    if (!e.lang.empty())
                        kept = e;
                    replaced = true;
                    break;
                }
            }
            if (!replaced)
                m_entries.push_back(e);
        }
    }

    std::vector<Language> m_languages;
    // Everything read from the reference file, kept unfiltered so that each language switch can
    // select from it again.
    std::vector<Entry> m_allEntries;
    // The selection for the current language, which GetEntryCount and GetEntry expose.
    std::vector<Entry> m_entries;
    // Ends with a separator, or is empty when the resource file's path has no parent folder;
    // relative paths then stay relative.
    std::wstring m_strProgramFolder;
    int m_nCurrent;
    int m_nDefault;
    BOOL m_bVista;
};

} // namespace

extern "C" ILingshift* WINAPI GetLingshift(LPCWSTR resourceXml, LPCWSTR referenceXml, LPCWSTR startMenuXml, int mui,
                                           int isVista)
{
    CLingshift* object = new CLingshift;
    if (!object->Init(resourceXml, referenceXml, startMenuXml, mui, isVista))
    {
        // A partly filled object is not handed out. On success the caller owns the object and
        // returns it through ReleaseLingshift.
        delete object;
        return NULL;
    }
    return object;
}

extern "C" void WINAPI ReleaseLingshift(ILingshift* object)
{
    // ILingshift has no virtual destructor, so the cast to the real class is needed for its
    // strings and lists to be destroyed. NULL is accepted and does nothing.
    delete static_cast<CLingshift*>(object);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}

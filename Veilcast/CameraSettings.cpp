/*
 * Loads camera tuning values from an XML document through MSXML and answers lookups by product id
 * or device name. Load first resets the members to the built-in values, then walks the DOM with
 * the ForEach helpers, whose callbacks write straight into the members. Check turns a failed MSXML
 * call into a CReadStop exception that Load catches, so whatever was read before the failure stays
 * in effect. The calling thread must have COM initialized, because nothing here does that.
 */
#include "Veilcast/CameraSettings.h"

#include <msxml2.h>
#include <ole2.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "Platform/Com/ComPtr.h"

namespace {

// {2933BF90-7B36-11D2-B20E-00C04F983E60}
const CLSID kClsidDomDocument = { 0x2933bf90, 0x7b36, 0x11d2, { 0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60 } };

// Thrown inside the reader when an MSXML call fails; ends the reading.
struct CReadStop
{
    HRESULT hr;
};

void Check(HRESULT hr)
{
    // S_FALSE counts as success here, so callers that must tell "nothing found" apart look at the
    // code or the returned pointer themselves.
    if (FAILED(hr))
        throw CReadStop{ hr };
}

// Sole owner of one BSTR, which lets an exception from Check unwind without leaking it. Copying is
// deleted because two owners would free the same string.
class CBstr
{
public:
    CBstr() : m_b(NULL) {}
    explicit CBstr(LPCWSTR text) : m_b(SysAllocString(text)) {}
    ~CBstr() { SysFreeString(m_b); }
    CBstr(const CBstr&) = delete;
    CBstr& operator=(const CBstr&) = delete;
    // Frees the held string before handing out the slot, since the callee overwrites the pointer
    // without releasing it. Taking the address therefore always empties the object.
    BSTR* operator&() { SysFreeString(m_b); m_b = NULL; return &m_b; }
    operator BSTR() const { return m_b; }
    // A NULL BSTR stands for an empty string, so callers get a pointer they can read either way.
    LPCWSTR Text() const { return m_b != NULL ? m_b : L""; }

private:
    BSTR m_b;
};

// The node's text as a narrow string.
std::string NodeText(IXMLDOMNode* node)
{
    CBstr text;
    Check(node->get_text(&text));
    // The length -1 makes the size include the terminator: "10.5" needs 5 bytes, the second call
    // fills all 5, and the resize cuts the string back to 4. Empty text still gives 1, so 0 can
    // only mean failure.
    int bytes = WideCharToMultiByte(CP_ACP, 0, text.Text(), -1, NULL, 0, NULL, NULL);
    if (bytes <= 0)
        throw CReadStop{ E_FAIL };
    std::string narrow(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.Text(), -1, &narrow[0], bytes, NULL, NULL);
    narrow.resize(static_cast<size_t>(bytes - 1));
    return narrow;
}

float ReadFloat(IXMLDOMNode* node)
{
    // Text that does not start with a number gives 0 and raises no error.
    return static_cast<float>(atof(NodeText(node).c_str()));
}

int ReadInt(IXMLDOMNode* node)
{
    return atoi(NodeText(node).c_str());
}

// Ignores case, unlike getElementsByTagName, so the inner element names may vary in case while the
// table names must match exactly.
bool NameIs(IXMLDOMNode* node, LPCWSTR name)
{
    CBstr nodeName;
    Check(node->get_nodeName(&nodeName));
    return _wcsicmp(nodeName.Text(), name) == 0;
}

// Calls visit for every child node of node.
template <typename F>
void ForEachChild(IXMLDOMNode* node, F visit)
{
    // The list also holds comments and other non-element nodes, so visit has to filter by name.
    // The pointer it gets is borrowed and is released after the call.
    CComPtr<IXMLDOMNodeList> children;
    Check(node->get_childNodes(&children));
    long count = 0;
    Check(children->get_length(&count));
    for (long i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> child;
        Check(children->get_item(i, &child));
        if (child != NULL)
            visit(child.p);
    }
}

// Calls visit for every element of the document with this tag name.
template <typename F>
void ForEachElement(IXMLDOMElement* root, LPCWSTR tag, F visit)
{
    // Finds descendants at any depth. A table that appears twice is visited twice: list entries
    // add up, and for single values the later one wins.
    CBstr name(tag);
    CComPtr<IXMLDOMNodeList> list;
    Check(root->getElementsByTagName(name, &list));
    long count = 0;
    Check(list->get_length(&count));
    for (long i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> node;
        Check(list->get_item(i, &node));
        if (node != NULL)
            visit(node.p);
    }
}

// Sets the field of params that node names; other names are ignored.
void ReadDeviceParameter(IXMLDOMNode* node, DeviceParameters* params)
{
    if (NameIs(node, L"SyncWithOuterRC"))
        params->SyncWithOuterRC = ReadInt(node) != 0 ? 1 : 0;
    else if (NameIs(node, L"ExposureRatio"))
        params->ExposureRatio = ReadFloat(node);
    else if (NameIs(node, L"IrisRatio"))
        params->IrisRatio = ReadFloat(node);
    else if (NameIs(node, L"LeftShiftFrames"))
        params->LeftShiftFrames = ReadInt(node);
    else if (NameIs(node, L"ConnectWithVR"))
        params->ConnectWithVR = ReadInt(node) != 0 ? 1 : 0;
}

// The value of an attribute of node; false when it is missing.
bool ReadAttribute(IXMLDOMNode* node, LPCWSTR name, std::wstring* value)
{
    CComPtr<IXMLDOMNamedNodeMap> attributes;
    Check(node->get_attributes(&attributes));
    if (attributes == NULL)
        return false;
    CBstr attributeName(name);
    CComPtr<IXMLDOMNode> attribute;
    // A missing attribute comes back as S_FALSE, which Check lets through, hence the separate test
    // below.
    HRESULT hr = attributes->getNamedItem(attributeName, &attribute);
    Check(hr);
    if (hr != S_OK || attribute == NULL)
        return false;
    CBstr text;
    Check(attribute->get_text(&text));
    value->assign(text.Text());
    return true;
}

void DebugLog(LPCWSTR text)
{
    OutputDebugStringW(text);
}

}  // namespace

const GlobalParameters& CCameraSettings::BuiltInGlobals()
{
    // Filled by position, so the values must follow the field order of the struct.
    static const GlobalParameters globals = { 10.0f, 160, 8.0f };
    return globals;
}

const DeviceParameters& CCameraSettings::BuiltInDefaults()
{
    static const DeviceParameters defaults = { 1, 3.0f, 3.0f, 0, 0 };
    return defaults;
}

CCameraSettings::CCameraSettings()
    : m_globals(BuiltInGlobals()), m_defaults(BuiltInDefaults())
{
}

BOOL CCameraSettings::Load(LPCWSTR path)
{
    // Cleared before the first possible return, so a failed Load leaves the built-in values and
    // empty lists, not remains of an earlier file.
    m_specialDeviceNames.clear();
    m_globals = BuiltInGlobals();
    m_defaults = BuiltInDefaults();
    m_customizedDevices.clear();
    if (path == NULL)
        return FALSE;

    CComPtr<IUnknown> unknown;
    if (FAILED(CoCreateInstance(kClsidDomDocument, NULL, CLSCTX_ALL, IID_IUnknown,
                                reinterpret_cast<void**>(&unknown)))) {
        DebugLog(L"[Veilcast] Configuration.xml: no XML reader\n");
        return FALSE;
    }
    OleRun(unknown);
    CComPtr<IXMLDOMDocument> document;
    if (FAILED(unknown->QueryInterface(IID_IXMLDOMDocument, reinterpret_cast<void**>(&document))))
        return FALSE;
    // With asynchronous loading, load could return before the tree is complete. Validation is off,
    // so only well-formedness decides whether the file is accepted.
    document->put_async(VARIANT_FALSE);
    document->put_validateOnParse(VARIANT_FALSE);

    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    // The VARIANT owns this string; VariantClear frees it after the load.
    source.bstrVal = SysAllocString(path);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    HRESULT hr = document->load(source, &loaded);
    VariantClear(&source);
    if (FAILED(hr) || loaded != VARIANT_TRUE) {
        DebugLog(L"[Veilcast] Configuration.xml is not a well-formed XML document; the defaults apply\n");
        return FALSE;
    }

    try {
        CComPtr<IXMLDOMElement> root;
        Check(document->get_documentElement(&root));
        if (root == NULL)
            return TRUE;

        ForEachElement(root, L"SpecialDevicesTable", [this](IXMLDOMNode* table) {
            ForEachChild(table, [this](IXMLDOMNode* entry) {
                if (NameIs(entry, L"DeviceName")) {
                    CBstr text;
                    Check(entry->get_text(&text));
                    m_specialDeviceNames.push_back(text.Text());
                }
            });
        });

        // Has to run before the customized devices are read, because each record there starts as a
        // copy of m_defaults.
        ForEachElement(root, L"DefaultSettings", [this](IXMLDOMNode* table) {
            ForEachChild(table, [this](IXMLDOMNode* block) {
                if (NameIs(block, L"GlobalParameters")) {
                    ForEachChild(block, [this](IXMLDOMNode* value) {
                        if (NameIs(value, L"OutputFrameFPS"))
                            m_globals.OutputFrameFPS = ReadFloat(value);
                        else if (NameIs(value, L"RemapColorValue"))
                            m_globals.RemapColorValue = ReadInt(value);
                        else if (NameIs(value, L"LowAvatarFPSValue"))
                            m_globals.LowAvatarFPSValue = ReadFloat(value);
                    });
                } else if (NameIs(block, L"DeviceParameters")) {
                    ForEachChild(block, [this](IXMLDOMNode* value) { ReadDeviceParameter(value, &m_defaults); });
                }
            });
        });

        ForEachElement(root, L"CustomizedDevicesTable", [this](IXMLDOMNode* table) {
            ForEachChild(table, [this](IXMLDOMNode* device) {
                if (!NameIs(device, L"Device"))
                    return;
                std::wstring name;
                std::wstring pid;
                if (!ReadAttribute(device, L"name", &name) || !ReadAttribute(device, L"pid", &pid))
                    return;
                CDeviceRecord record;
                ZeroMemory(&record, sizeof(record));
                // A device needs to list only what differs: with an ExposureRatio default of 3 and
                // a device that gives just an IrisRatio of 2, the record holds 3 and 2.
                record.params = m_defaults;
                wcsncpy(record.name, name.c_str(), 64);
                // Characters after the fourth are dropped; a shorter id leaves the zeros from
                // ZeroMemory.
                for (size_t i = 0; i < 4 && i < pid.size(); ++i)
                    record.pid[i] = pid[i];
                ForEachChild(device, [&record](IXMLDOMNode* value) { ReadDeviceParameter(value, &record.params); });
                // Added only after all its values were read, so a stop in the middle leaves no
                // half-read device in the list.
                m_customizedDevices.push_back(record);
            });
        });
    } catch (const CReadStop&) {
        DebugLog(L"[Veilcast] Configuration.xml: reading stopped at a value that could not be read\n");
    }
    return TRUE;
}

// Compares exactly four characters, with regard to case, and the first matching record wins when
// ids repeat. The result points into this object: a later Load can invalidate it, so copy the
// values to keep them longer.
const DeviceParameters* CCameraSettings::GetDeviceParameters(const WCHAR* pid) const
{
    if (pid != NULL) {
        for (const CDeviceRecord& record : m_customizedDevices) {
            int i = 0;
            while (i < 4 && record.pid[i] == pid[i])
                ++i;
            if (i == 4)
                return &record.params;
        }
    }
    return &m_defaults;
}

BOOL CCameraSettings::IsSpecialDevice(LPCWSTR name) const
{
    if (name == NULL)
        return FALSE;
    for (const std::wstring& special : m_specialDeviceNames) {
        if (_wcsicmp(special.c_str(), name) == 0)
            return TRUE;
    }
    return FALSE;
}

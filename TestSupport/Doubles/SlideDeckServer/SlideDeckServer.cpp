// An automation server in the shape of PowerPoint's object model: Application,
// Presentations, Presentation, Slides and Slide, reached by name or dispatch id.
#include "Platform/Com/ComBase.h"
#include "Platform/Com/Module.h"
#include "Program/FileSharing/PowerPointDispIds.h"
#include "TestSupport/Lib/Picture.h"

#include <initguid.h>

#include "TestSupport/Doubles/SlideDeckServer/SlideDeckIds.h"

#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Presentation.Close, which callers look up by name.
const DISPID kClose = 2003;
// Caps an exported picture at 4096 x 4096, which is 16,777,216 pixels held in memory.
const int kMaxSide = 4096;

// One set of figures for the whole module, shared by all objects and applications it creates,
// until SlideDeckGetStats clears it.
SlideDeckStats g_stats = {};

// Filled once by ReadDeck and then shared by the presentation, its slide collections and its
// slides. Each holds a shared_ptr, so a slide stays usable after the presentation object is gone.
struct Deck
{
    std::vector<COLORREF> colours;
    // Slide numbers start at 1, so 0 means that no export fails. Of several fail-export lines the
    // last one counts.
    long failExport = 0;
};

struct NameId
{
    const wchar_t* name;
    DISPID id;
};

// Reads a test deck; false for anything else.
bool ReadDeck(const wchar_t* path, Deck* deck)
{
    FILE* file = _wfopen(path, L"rb");
    if (!file)
        return false;
    char line[256];
    // Only the length of the header is compared, so the line ending, whether CR LF or LF, does not
    // matter.
    bool ok = fgets(line, sizeof(line), file) && strncmp(line, SLIDE_DECK_HEADER, strlen(SLIDE_DECK_HEADER)) == 0;
    while (ok && fgets(line, sizeof(line), file))
    {
        unsigned rgb = 0;
        long n = 0;
        // "slide FF8000" reads as 0xFF8000 and splits into red 255, green 128 and blue 0; RGB() is
        // needed because COLORREF keeps red in the lowest byte. Lines that match neither directive
        // are skipped.
        if (sscanf(line, "slide %6x", &rgb) == 1)
            deck->colours.push_back(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
        else if (sscanf(line, "fail-export %ld", &n) == 1)
            deck->failExport = n;
    }
    fclose(file);
    return ok;
}

// Returns DISP_E_EXCEPTION even when the caller passed no EXCEPINFO. When it did, the two strings
// become the caller's to free.
HRESULT Raise(EXCEPINFO* exception, const wchar_t* text)
{
    if (exception)
    {
        ZeroMemory(exception, sizeof(*exception));
        exception->scode = E_FAIL;
        exception->bstrSource = SysAllocString(L"Slide deck server");
        exception->bstrDescription = SysAllocString(text);
    }
    return DISP_E_EXCEPTION;
}

// The argument at position i of the call (first argument 0), converted to vt.
bool Argument(DISPPARAMS* params, UINT i, VARTYPE vt, VARIANT* out)
{
    // Initialising first leaves a valid empty VARIANT in out when the argument is missing.
    VariantInit(out);
    if (!params || i >= params->cArgs)
        return false;
    // Automation passes arguments in reverse order: with cArgs = 4, argument 0 is rgvarg[3] and
    // argument 3 is rgvarg[0].
    return SUCCEEDED(VariantChangeType(out, &params->rgvarg[params->cArgs - 1 - i], 0, vt));
}

// Common base of the automation objects: it resolves names from a table and passes each Invoke to
// Call, which the derived class implements. Objects start with a reference count of zero, so a new
// one has to go through Out or ReturnObject, or to a class factory, to get its first reference.
class CDeckObject : public CUnknown, public IDispatch
{
public:
    // The table is kept by pointer, so it must outlive the object, and count must equal its number
    // of entries.
    CDeckObject(const NameId* names, int count) : CUnknown(NAME("Slide deck object"), NULL), m_names(names), m_count(count)
    {
    }
    DECLARE_IUNKNOWN

    // Hands out the object with one reference.
    IDispatch* Out()
    {
        IDispatch* d = this;
        d->AddRef();
        return d;
    }

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IDispatch))
            return GetInterface(static_cast<IDispatch*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override
    {
        // Zero tells clients that there is no type information, so they have to work through
        // GetIDsOfNames and Invoke.
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        if (info)
            *info = NULL;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        if (!names || !ids)
            return E_POINTER;
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i)
        {
            ids[i] = DISPID_UNKNOWN;
            // Only the first name is a member name; any further ones name parameters, which this
            // server does not know. They get DISPID_UNKNOWN and make the call return
            // DISP_E_UNKNOWNNAME, although ids[0] may be valid. Case is ignored, as automation
            // names require.
            for (int k = 0; k < m_count && i == 0; ++k)
                if (_wcsicmp(names[i], m_names[k].name) == 0)
                    ids[i] = m_names[k].id;
            if (ids[i] == DISPID_UNKNOWN)
                hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT*) override
    {
        // Members that return nothing, such as Close, thereby leave an empty result.
        if (result)
            VariantInit(result);
        return Call(id, flags, params, result, exception);
    }

protected:
    virtual HRESULT Call(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception) = 0;

    static HRESULT ReturnObject(VARIANT* result, CDeckObject* object)
    {
        if (!result)
        {
            // The caller wants no result, so taking the first reference and dropping it destroys
            // the new object.
            object->Out()->Release();
            return S_OK;
        }
        result->vt = VT_DISPATCH;
        result->pdispVal = object->Out();
        return S_OK;
    }

private:
    const NameId* m_names;
    int m_count;
};

// One slide of a deck. The number starts at 1 and has been range-checked by CSlides before the
// object is made.
class CSlide : public CDeckObject
{
public:
    CSlide(std::shared_ptr<Deck> deck, long number) : CDeckObject(kNames, 1), m_deck(deck), m_number(number) {}

protected:
    HRESULT Call(DISPID id, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO* exception) override
    {
        if (id != PPT_DISPID_EXPORT || !(flags & DISPATCH_METHOD))
            return DISP_E_MEMBERNOTFOUND;
        VARIANT name, filter, width, height;
        if (!params || params->cArgs < 2 || !Argument(params, 0, VT_BSTR, &name) ||
            !Argument(params, 1, VT_BSTR, &filter))
            return DISP_E_BADPARAMCOUNT;
        // The comparison and the copy of the path are made before VariantClear frees both strings.
        bool jpg = _wcsicmp(filter.bstrVal, L"jpg") == 0;
        std::wstring path(name.bstrVal ? name.bstrVal : L"");
        VariantClear(&name);
        VariantClear(&filter);
        // These sizes stand when width or height is left out or cannot be converted to a number.
        long cx = 720, cy = 540;
        if (params->cArgs >= 3 && Argument(params, 2, VT_I4, &width))
            cx = width.lVal;
        if (params->cArgs >= 4 && Argument(params, 3, VT_I4, &height))
            cy = height.lVal;
        // All refusals come before the picture is built, so a refused export leaves no file and is
        // not counted.
        if (!jpg)
            return Raise(exception, L"Unknown filter.");
        if (cx <= 0 || cy <= 0 || cx > kMaxSide || cy > kMaxSide)
            return Raise(exception, L"Bad picture size.");
        if (m_deck->failExport == m_number)
            return Raise(exception, L"The slide cannot be exported.");

        TestSupport::Picture picture;
        picture.width = cx;
        picture.height = cy;
        // Slide 1 is colours[0].
        COLORREF c = m_deck->colours[m_number - 1];
        TestSupport::Rgb rgb;
        rgb.r = GetRValue(c);
        rgb.g = GetGValue(c);
        rgb.b = GetBValue(c);
        // Widening cx before the multiplication makes the product a size_t. The default size gives
        // 720 x 540 = 388,800 pixels, all in the slide's colour.
        picture.pixels.assign((size_t)cx * cy, rgb);
        if (FAILED(TestSupport::SavePicture(picture, path.c_str())))
            return Raise(exception, L"The picture cannot be written.");
        InterlockedIncrement(&g_stats.exported);
        return S_OK;
    }

private:
    static const NameId kNames[];
    std::shared_ptr<Deck> m_deck;
    long m_number;
};
const NameId CSlide::kNames[] = {{L"Export", PPT_DISPID_EXPORT}};

class CSlides : public CDeckObject
{
public:
    explicit CSlides(std::shared_ptr<Deck> deck) : CDeckObject(kNames, 2), m_deck(deck) {}

protected:
    HRESULT Call(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception) override
    {
        long count = (long)m_deck->colours.size();
        if (id == PPT_DISPID_COUNT && (flags & DISPATCH_PROPERTYGET))
        {
            if (result)
            {
                result->vt = VT_I4;
                result->lVal = count;
            }
            return S_OK;
        }
        // Clients may reach an indexed property as a method, a property get or both at once, so
        // either flag is accepted.
        if (id == PPT_DISPID_ITEM && (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)))
        {
            VARIANT index;
            if (!Argument(params, 0, VT_I4, &index))
                return DISP_E_BADPARAMCOUNT;
            // With three slides, 1 to 3 are valid, while 0 and 4 raise an exception.
            if (index.lVal < 1 || index.lVal > count)
                return Raise(exception, L"Slide index out of range.");
            return ReturnObject(result, new CSlide(m_deck, index.lVal));
        }
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    static const NameId kNames[];
    std::shared_ptr<Deck> m_deck;
};
const NameId CSlides::kNames[] = {{L"Count", PPT_DISPID_COUNT}, {L"Item", PPT_DISPID_ITEM}};

class CPresentation : public CDeckObject
{
public:
    explicit CPresentation(std::shared_ptr<Deck> deck) : CDeckObject(kNames, 2), m_deck(deck), m_bClosed(false) {}

protected:
    HRESULT Call(DISPID id, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO* exception) override
    {
        if (id == PPT_DISPID_SLIDES && (flags & DISPATCH_PROPERTYGET))
        {
            // Closing blocks only this way in; slide collections and slides handed out earlier
            // hold the deck themselves and go on working.
            if (m_bClosed)
                return Raise(exception, L"The presentation is closed.");
            return ReturnObject(result, new CSlides(m_deck));
        }
        if (id == kClose && (flags & DISPATCH_METHOD))
        {
            // A second Close succeeds but is not counted again. Releasing a presentation without
            // Close is not counted either, so opened minus closed shows how many were left
            // unclosed.
            if (!m_bClosed)
                InterlockedIncrement(&g_stats.closed);
            m_bClosed = true;
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    static const NameId kNames[];
    std::shared_ptr<Deck> m_deck;
    bool m_bClosed;
};
const NameId CPresentation::kNames[] = {{L"Slides", PPT_DISPID_SLIDES}, {L"Close", kClose}};

class CPresentations : public CDeckObject
{
public:
    CPresentations() : CDeckObject(kNames, 1) {}

protected:
    HRESULT Call(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception) override
    {
        // Both dispatch ids of Open are accepted, but a lookup by name gives only PPT_DISPID_OPEN.
        // lastOpenId records which one was used.
        if ((id != PPT_DISPID_OPEN && id != PPT_DISPID_OPEN_OLD) || !(flags & DISPATCH_METHOD))
            return DISP_E_MEMBERNOTFOUND;
        VARIANT path, readOnly, untitled, withWindow;
        if (!Argument(params, 0, VT_BSTR, &path))
            return DISP_E_BADPARAMCOUNT;
        // The arguments are recorded before the file is read, so they can be checked after a
        // failed open too.
        g_stats.lastOpenId = id;
        // -100 marks an argument that was missing or not convertible, which keeps it apart from
        // false (0) and true (-1 once a VARIANT_BOOL is converted).
        g_stats.lastReadOnly = Argument(params, 1, VT_I4, &readOnly) ? readOnly.lVal : -100;
        g_stats.lastUntitled = Argument(params, 2, VT_I4, &untitled) ? untitled.lVal : -100;
        g_stats.lastWithWindow = Argument(params, 3, VT_I4, &withWindow) ? withWindow.lVal : -100;
        auto deck = std::make_shared<Deck>();
        bool ok = ReadDeck(path.bstrVal ? path.bstrVal : L"", deck.get());
        VariantClear(&path);
        if (!ok)
            return Raise(exception, L"The file is not a presentation.");
        // Only files that were read as a deck count as opened.
        InterlockedIncrement(&g_stats.opened);
        return ReturnObject(result, new CPresentation(deck));
    }

private:
    static const NameId kNames[];
};
const NameId CPresentations::kNames[] = {{L"Open", PPT_DISPID_OPEN}};

class CApplication : public CDeckObject
{
public:
    CApplication() : CDeckObject(kNames, 1) {}

protected:
    HRESULT Call(DISPID id, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*) override
    {
        if (id == PPT_DISPID_PRESENTATIONS && (flags & DISPATCH_PROPERTYGET))
            return ReturnObject(result, new CPresentations());
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    static const NameId kNames[];
};
const NameId CApplication::kNames[] = {{L"Presentations", PPT_DISPID_PRESENTATIONS}};

CUnknown* CALLBACK CreateApplication(LPUNKNOWN pUnk, HRESULT* phr)
{
    // The object cannot be part of an aggregate, so an outer unknown is refused.
    if (pUnk)
    {
        *phr = CLASS_E_NOAGGREGATION;
        return NULL;
    }
    return new CApplication();
}

}  // namespace

// The last entry is NULL because this class is no DirectShow filter and has no filter data to
// register.
CFactoryTemplate g_Templates[] = {
    {L"Slide deck application", &CLSID_SlideDeckApplication, CreateApplication, NULL, NULL},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

// Live objects of the module, class factories included.
extern "C" LONG WINAPI SlideDeckObjects()
{
    return CBaseObject::ObjectsActive();
}

extern "C" void WINAPI SlideDeckGetStats(SlideDeckStats* out, BOOL reset)
{
    // Copying comes before clearing, so a single call with reset set returns the figures and
    // starts a new count.
    if (out)
        *out = g_stats;
    if (reset)
        ZeroMemory(&g_stats, sizeof(g_stats));
}

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pv)
{
    return DllEntryPoint(hInstance, dwReason, pv);
}

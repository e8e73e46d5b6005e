/*
 * Walks a DirectShow filter's pins through its enumerator and picks one by category or direction,
 * or counts them. The category search asks the property-set query about each pin in turn, and a
 * pin that cannot answer is passed over. Separate from the searches, a graph can be emptied of its
 * filters.
 */
#include "TestSupport/Lib/PinHelpers.h"

#include "Platform/Com/ComPtr.h"

#include <dshow.h>
#include <vector>

namespace TestSupport
{

HRESULT GetPinCategory(IPin* pin, GUID* category)
{
    if (!pin || !category)
        return E_POINTER;
    CComQIPtr<IKsPropertySet> props(pin);
    if (!props)
        return E_NOINTERFACE;
    DWORD returned = 0;
    HRESULT hr = props->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, category, sizeof(GUID), &returned);
    // A property set may report success yet fill in less than a whole GUID, so the size is checked
    // before category is used.
    if (SUCCEEDED(hr) && returned != sizeof(GUID))
        return E_UNEXPECTED;
    return hr;
}

HRESULT FindPinByCategory(IBaseFilter* filter, const GUID& category, IPin** pin)
{
    if (!filter || !pin)
        return E_POINTER;
    *pin = nullptr;
    CComPtr<IEnumPins> pins;
    HRESULT hr = filter->EnumPins(&pins);
    if (FAILED(hr))
        return hr;
    IPin* p = nullptr;
    // Next hands over a reference with the pin: a match passes it on to the caller, who must
    // release it, and other pins are released here.
    while (pins->Next(1, &p, nullptr) == S_OK)
    {
        GUID g;
        if (SUCCEEDED(GetPinCategory(p, &g)) && IsEqualGUID(g, category))
        {
            *pin = p;
            return S_OK;
        }
        p->Release();
    }
    return VFW_E_NOT_FOUND;
}

HRESULT FindPinByDirection(IBaseFilter* filter, PIN_DIRECTION dir, IPin** pin)
{
    if (!filter || !pin)
        return E_POINTER;
    *pin = nullptr;
    CComPtr<IEnumPins> pins;
    HRESULT hr = filter->EnumPins(&pins);
    if (FAILED(hr))
        return hr;
    IPin* p = nullptr;
    while (pins->Next(1, &p, nullptr) == S_OK)
    {
        PIN_DIRECTION d;
        if (SUCCEEDED(p->QueryDirection(&d)) && d == dir)
        {
            *pin = p;
            return S_OK;
        }
        p->Release();
    }
    return VFW_E_NOT_FOUND;
}

CComPtr<IPin> FirstPinOf(IBaseFilter* filter, PIN_DIRECTION dir)
{
    CComPtr<IPin> pin;
    // The result can be ignored: on failure pin stays null.
    FindPinByDirection(filter, dir, &pin);
    return pin;
}

int CountPins(IBaseFilter* filter)
{
    if (!filter)
        return 0;
    CComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins)))
        return 0;
    int n = 0;
    IPin* p = nullptr;
    while (pins->Next(1, &p, nullptr) == S_OK)
    {
        ++n;
        p->Release();
    }
    return n;
}

void EmptyGraph(IFilterGraph* graph)
{
    if (!graph)
        return;
    CComPtr<IEnumFilters> filters;
    if (FAILED(graph->EnumFilters(&filters)))
        return;
    // Collects first and removes afterwards, because removing a filter changes the graph and puts
    // a running enumerator out of step.
    std::vector<CComPtr<IBaseFilter>> list;
    IBaseFilter* f = nullptr;
    while (filters->Next(1, &f, nullptr) == S_OK)
    {
        list.push_back(f);
        f->Release();
    }
    for (auto& filter : list)
        graph->RemoveFilter(filter);
}

} // namespace TestSupport

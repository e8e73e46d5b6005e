// Small pin helpers for tests.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "Platform/Com/ComPtr.h"

namespace TestSupport
{

// The pin's category (AMPROPSETID_Pin / AMPROPERTY_PIN_CATEGORY through IKsPropertySet).
HRESULT GetPinCategory(IPin* pin, GUID* category);

// The first pin of the filter with this category; VFW_E_NOT_FOUND when none.
HRESULT FindPinByCategory(IBaseFilter* filter, const GUID& category, IPin** pin);

// The first pin of the direction (connected or not); VFW_E_NOT_FOUND when none.
HRESULT FindPinByDirection(IBaseFilter* filter, PIN_DIRECTION dir, IPin** pin);

// The first pin of the direction, or null.
CComPtr<IPin> FirstPinOf(IBaseFilter* filter, PIN_DIRECTION dir);

// Number of pins of the filter.
int CountPins(IBaseFilter* filter);

// Takes every filter out of the graph, which disconnects them: once the graph goes, nothing it
// held keeps a filter alive.
void EmptyGraph(IFilterGraph* graph);

} // namespace TestSupport

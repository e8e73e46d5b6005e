/*
 * Checks how filters hand out their pins and pins their media types, and what a filter reports
 * about its name, state, clock and pins. The enumerator tests move an enumerator with Next, Skip
 * and Reset, copy it with Clone, then change the underlying list and expect refusals until Reset.
 * Filter reference counts, read through RefsOf, are compared at fixed points, so returned pins and
 * clones must be released exactly where they are. CTypesFilter and CTypesPin supply a type list
 * whose length can change while enumerators exist.
 */
#include <gtest/gtest.h>

#include "Platform/DShow/Streams.h"
#include "Platform/tests/Support/TestFilters.h"

using namespace testfilters;

namespace {

// A pin offering m_nTypes RGB24 types of growing width.
class CTypesPin : public CBasePin
{
public:
    CTypesPin(CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr)
        : CBasePin(NAME("Types pin"), pFilter, pLock, phr, L"Types", PINDIR_OUTPUT)
    {
    }
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override
    {
        if (iPosition < 0)
            return E_INVALIDARG;
        // Running off the end is a success code, not an error, so it must be told apart from S_OK.
        if (iPosition >= m_nTypes)
            return VFW_S_NO_MORE_ITEMS;
        // The width encodes the position: 0 gives 16, 1 gives 32, 2 gives 48. The tests read it
        // back to see which entry they got.
        MakeRgb24Type(pmt, 16 * (iPosition + 1), 8);
        return S_OK;
    }
    STDMETHODIMP BeginFlush() override { return S_OK; }
    STDMETHODIMP EndFlush() override { return S_OK; }
    // Public so that a test can change it. Pair a change with IncrementTypeVersion, which puts
    // existing enumerators out of sync.
    int m_nTypes = 3;
};

class CTypesFilter : public CBaseFilter
{
public:
    // The base gets the address of m_cs before m_cs is constructed, so it can only keep the
    // pointer at this point.
    explicit CTypesFilter(HRESULT* phr) : CBaseFilter(NAME("Types"), NULL, &m_cs, CLSID_NULL)
    {
        // Created in the body, when the base and m_cs already exist. Only the pin gets phr.
        m_pPin = new CTypesPin(this, &m_cs, phr);
    }
    // The filter owns its pin. The destructor body runs before m_cs and the base go, so the pin
    // never outlives the lock it points to.
    ~CTypesFilter() override { delete m_pPin; }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pPin : NULL; }
    CCritSec m_cs;
    CTypesPin* m_pPin;
};

// Precondition: the format block holds a VIDEOINFOHEADER. The format type is not checked.
LONG Width(const AM_MEDIA_TYPE* pmt)
{
    return reinterpret_cast<const VIDEOINFOHEADER*>(pmt->pbFormat)->bmiHeader.biWidth;
}

// Release returns the count after the decrement, so the pair leaves the count unchanged and
// reports it: 2 goes to 3 and back to 2.
ULONG RefsOf(IUnknown* p)
{
    p->AddRef();
    return p->Release();
}

}  // namespace

TEST(EnumPins, NextSkipResetClone)
{
    CTestSource* pSource = MakeFilter<CTestSource>(3);
    IBaseFilter* pFilter = pSource;
    CComPtr<IEnumPins> spEnum;
    ASSERT_EQ(pFilter->EnumPins(&spEnum), S_OK);
    // The enumerator holds the filter.
    EXPECT_EQ(RefsOf(pFilter), 2u);

    IPin* pins[5] = {};
    // A value no call here can produce, so a count left unwritten would show.
    ULONG fetched = 99;
    // Asking for more than one pin without a place for the count is refused, as the caller could
    // not tell how many references it got. The position does not move: the next fetch still gives
    // stream 0.
    EXPECT_EQ(spEnum->Next(2, pins, NULL), E_INVALIDARG);
    ASSERT_EQ(spEnum->Next(1, pins, &fetched), S_OK);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(pins[0], static_cast<IPin*>(pSource->Stream(0)));
    // A pin reference is a filter reference.
    EXPECT_EQ(RefsOf(pFilter), 3u);
    pins[0]->Release();

    // Five asked, two left: S_FALSE with a count of 2. Only the first two slots hold references to
    // release.
    ASSERT_EQ(spEnum->Next(5, pins, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(pins[0], static_cast<IPin*>(pSource->Stream(1)));
    pins[0]->Release();
    pins[1]->Release();
    EXPECT_EQ(spEnum->Next(1, pins, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);

    EXPECT_EQ(spEnum->Reset(), S_OK);
    EXPECT_EQ(spEnum->Skip(2), S_OK);
    // From position 2 of 3, skipping two more would pass the end. The position stays at 2, which
    // the clone below shows by returning stream 2.
    EXPECT_EQ(spEnum->Skip(2), S_FALSE);
    CComPtr<IEnumPins> spClone;
    ASSERT_EQ(spEnum->Clone(&spClone), S_OK);
    // One reference each for the creator, the enumerator and the clone.
    EXPECT_EQ(RefsOf(pFilter), 3u);
    ASSERT_EQ(spClone->Next(1, pins, NULL), S_OK);   // The clone starts where the original is.
    EXPECT_EQ(pins[0], static_cast<IPin*>(pSource->Stream(2)));
    pins[0]->Release();
    EXPECT_EQ(spEnum->Next(1, pins, NULL), S_OK);    // And moves on its own.
    pins[0]->Release();

    spClone.Release();
    spEnum.Release();
    EXPECT_EQ(RefsOf(pFilter), 1u);
    pFilter->Release();
}

TEST(EnumPins, PinChangesPutTheEnumeratorOutOfSync)
{
    CTestSource* pSource = MakeFilter<CTestSource>(1);
    CComPtr<IEnumPins> spEnum;
    ASSERT_EQ(pSource->EnumPins(&spEnum), S_OK);
    // Changes the pin list under a live enumerator. Next, Skip and Clone must then all refuse
    // instead of working from a stale list.
    pSource->AddStream(L"Extra");
    IPin* pin = NULL;
    EXPECT_EQ(spEnum->Next(1, &pin, NULL), VFW_E_ENUM_OUT_OF_SYNC);
    EXPECT_EQ(spEnum->Skip(1), VFW_E_ENUM_OUT_OF_SYNC);
    CComPtr<IEnumPins> spClone;
    EXPECT_EQ(spEnum->Clone(&spClone), VFW_E_ENUM_OUT_OF_SYNC);
    EXPECT_EQ(spEnum->Reset(), S_OK);
    IPin* pins[3] = {};
    ULONG fetched = 0;
    // Reset adopted the new list, so both pins come back. It is still S_FALSE because three were
    // asked for.
    EXPECT_EQ(spEnum->Next(3, pins, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    for (ULONG i = 0; i < fetched; i++)
        pins[i]->Release();
    spEnum.Release();
    static_cast<IBaseFilter*>(pSource)->Release();
}

TEST(EnumMediaTypes, NextSkipResetCloneAndSync)
{
    HRESULT hr = S_OK;
    CTypesFilter* pFilter = new CTypesFilter(&hr);
    // The object starts with a count of zero. This adds the one reference that the last line of
    // the test drops.
    pFilter->NonDelegatingAddRef();
    CComPtr<IEnumMediaTypes> spEnum;
    ASSERT_EQ(pFilter->m_pPin->EnumMediaTypes(&spEnum), S_OK);
    // An enumerator made by the pin counts on the filter, since the pin lives only as long as its
    // filter.
    EXPECT_EQ(RefsOf(static_cast<IBaseFilter*>(pFilter)), 2u);

    AM_MEDIA_TYPE* types[4] = {};
    ULONG fetched = 0;
    ASSERT_EQ(spEnum->Next(2, types, &fetched), S_OK);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(Width(types[0]), 16);
    EXPECT_EQ(Width(types[1]), 32);
    // Next hands out allocated types that the caller owns, so each one fetched is deleted.
    DeleteMediaType(types[0]);
    DeleteMediaType(types[1]);
    ASSERT_EQ(spEnum->Next(4, types, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(Width(types[0]), 48);
    DeleteMediaType(types[0]);

    EXPECT_EQ(spEnum->Reset(), S_OK);
    EXPECT_EQ(spEnum->Skip(0), S_OK);
    EXPECT_EQ(spEnum->Skip(4), S_FALSE);   // Past the end: the position stays.
    EXPECT_EQ(spEnum->Skip(2), S_OK);
    CComPtr<IEnumMediaTypes> spClone;
    ASSERT_EQ(spEnum->Clone(&spClone), S_OK);
    ASSERT_EQ(spClone->Next(1, types, NULL), S_OK);
    // Skip(2) from the start leads to position 2, whose width is 16 * 3 = 48.
    EXPECT_EQ(Width(types[0]), 48);
    DeleteMediaType(types[0]);

    pFilter->m_pPin->m_nTypes = 4;
    pFilter->m_pPin->IncrementTypeVersion();
    EXPECT_EQ(spEnum->Next(1, types, NULL), VFW_E_ENUM_OUT_OF_SYNC);
    spEnum->Reset();
    // Exactly four types were asked for and four exist, hence S_OK and not S_FALSE.
    ASSERT_EQ(spEnum->Next(4, types, &fetched), S_OK);
    EXPECT_EQ(fetched, 4u);
    for (ULONG i = 0; i < fetched; i++)
        DeleteMediaType(types[i]);

    spEnum.Release();
    spClone.Release();
    EXPECT_EQ(RefsOf(static_cast<IBaseFilter*>(pFilter)), 1u);
    static_cast<IBaseFilter*>(pFilter)->Release();
}

TEST(BaseFilter, InfoStateAndPinLookup)
{
    CTestSource* pSource = MakeFilter<CTestSource>(2);
    IBaseFilter* pFilter = pSource;
    CLSID clsid;
    EXPECT_EQ(pFilter->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_PlatformTestSource));
    EXPECT_EQ(pFilter->GetClassID(NULL), E_POINTER);

    FILTER_INFO info;
    EXPECT_EQ(pFilter->QueryFilterInfo(&info), S_OK);
    EXPECT_STREQ(info.achName, L"");
    // With no graph there is no graph reference to release after the query.
    EXPECT_EQ(info.pGraph, nullptr);
    EXPECT_EQ(pFilter->JoinFilterGraph(NULL, L"Named"), S_OK);
    EXPECT_EQ(pFilter->QueryFilterInfo(&info), S_OK);
    EXPECT_STREQ(info.achName, L"Named");

    FILTER_STATE fs;
    EXPECT_EQ(pFilter->GetState(0, &fs), S_OK);
    EXPECT_EQ(fs, State_Stopped);
    // Unconnected pins are not activated: the state changes alone.
    EXPECT_EQ(pFilter->Pause(), S_OK);
    EXPECT_EQ(pFilter->GetState(0, &fs), S_OK);
    EXPECT_EQ(fs, State_Paused);
    EXPECT_EQ(pFilter->Run(0), S_OK);
    EXPECT_EQ(pFilter->GetState(0, &fs), S_OK);
    EXPECT_EQ(fs, State_Running);
    EXPECT_EQ(pFilter->Stop(), S_OK);
    // No streaming thread was left by the run, as the pins are not connected.
    EXPECT_FALSE(pSource->Stream(0)->ThreadExists());

    CComPtr<IPin> spPin;
    // FindPin accepts the pin's name as well as its id; both lookups must give stream 1.
    EXPECT_EQ(pFilter->FindPin(L"Out2", &spPin), S_OK);
    EXPECT_EQ(spPin.p, static_cast<IPin*>(pSource->Stream(1)));
    spPin.Release();
    // The source's ids are the pin numbers.
    LPWSTR id = NULL;
    ASSERT_EQ(pSource->Stream(1)->QueryId(&id), S_OK);
    // Ids count from one while Stream counts from zero, so stream 1 has id "2".
    EXPECT_STREQ(id, L"2");
    EXPECT_EQ(pFilter->FindPin(id, &spPin), S_OK);
    EXPECT_EQ(spPin.p, static_cast<IPin*>(pSource->Stream(1)));
    CoTaskMemFree(id);
    spPin.Release();
    EXPECT_EQ(pFilter->FindPin(L"Nothing", &spPin), VFW_E_NOT_FOUND);

    PIN_INFO pi;
    ASSERT_EQ(pSource->Stream(0)->QueryPinInfo(&pi), S_OK);
    EXPECT_EQ(pi.pFilter, pFilter);
    EXPECT_EQ(pi.dir, PINDIR_OUTPUT);
    EXPECT_STREQ(pi.achName, L"Out");
    // QueryPinInfo returns the filter with a reference added. Without this Release the count check
    // at the end would see 2.
    pi.pFilter->Release();

    CComPtr<IReferenceClock> spClock;
    EXPECT_EQ(pFilter->GetSyncSource(&spClock), S_OK);
    EXPECT_EQ(spClock.p, nullptr);
    CRefTime rt;
    // No sync source was set, so there is no clock to compute a stream time from.
    EXPECT_EQ(pSource->StreamTime(rt), VFW_E_NO_CLOCK);
    EXPECT_EQ(pSource->NotifyEvent(EC_COMPLETE, 0, 0), E_NOTIMPL);

    EXPECT_EQ(RefsOf(pFilter), 1u);
    pFilter->Release();
}

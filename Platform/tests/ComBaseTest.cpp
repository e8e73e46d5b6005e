/*
 * Tests the COM foundations: reference counting, aggregation, the smart pointers, the BSTR and
 * VARIANT wrappers, and the lock, event and time classes. CInner is a small object that reports
 * its own destruction through a flag, and COuter aggregates it. The tests follow the counts step
 * by step, because a new CInner starts at zero and lives only from its first reference to its
 * last.
 */
#include <gtest/gtest.h>

#include "Platform/DShow/Streams.h"

namespace {

// {0C7A2E31-5B66-4E0A-9D3F-7A1B2C3D4E01}
const IID IID_ITestValue = {0x0c7a2e31, 0x5b66, 0x4e0a, {0x9d, 0x3f, 0x7a, 0x1b, 0x2c, 0x3d, 0x4e, 0x01}};

struct ITestValue : public IUnknown
{
    virtual LONG STDMETHODCALLTYPE Value() = 0;
};

class CInner : public CUnknown, public ITestValue
{
public:
    CInner(LPUNKNOWN pUnk, bool* pDeleted) : CUnknown(NAME("Inner"), pUnk), m_pDeleted(pDeleted) {}
    // The flag belongs to the test, so it can still be read once the object is gone.
    ~CInner() override { *m_pDeleted = true; }
    // Supplies the public IUnknown methods, which forward to the owner: the object itself, or the
    // outer object when aggregated.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        // The own interface is answered here, and other ids go on to the base class.
        if (IsEqualIID(riid, IID_ITestValue))
            return GetInterface(static_cast<ITestValue*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    LONG STDMETHODCALLTYPE Value() override { return 7; }
    // Returns the object's own count, which differs from the owner's when aggregated.
    LONG Refs() const { return m_cRef; }

private:
    bool* m_pDeleted;
};

// An outer object that aggregates a CInner.
class COuter : public IUnknown
{
public:
    COuter()
    {
        // The inner object gets this one as its owner. The non-delegating reference taken next
        // belongs to COuter and is returned in its destructor; a plain AddRef would count on the
        // outer object itself.
        m_pInner = new CInner(this, &m_bInnerDeleted);
        m_pInner->NonDelegatingAddRef();
    }
    ~COuter() { m_pInner->NonDelegatingRelease(); }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        // IUnknown must be the outer object's own pointer, since COM identity rests on it. Other
        // ids go to the inner object's non-delegating query, because its public one would lead
        // back here.
        if (IsEqualIID(riid, IID_IUnknown)) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return m_pInner->NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_cRef; }
    // Doesn't delete at zero, as the test keeps the outer object on the stack.
    STDMETHODIMP_(ULONG) Release() override { return --m_cRef; }

    ULONG m_cRef = 1;
    CInner* m_pInner;
    bool m_bInnerDeleted = false;
};

}  // namespace

TEST(ComBase, NonDelegatingReferencesAndObjectCount)
{
    // Other objects may already be alive, so the test compares with a starting value.
    const LONG before = CBaseObject::ObjectsActive();
    bool bDeleted = false;
    CInner* p = new CInner(NULL, &bDeleted);
    EXPECT_EQ(CBaseObject::ObjectsActive(), before + 1);
    EXPECT_EQ(p->Refs(), 0);
    // Without an outer object, the owner is the object's own non-delegating interface viewed as
    // IUnknown.
    EXPECT_EQ(p->GetOwner(), reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(p)));

    ITestValue* pValue = NULL;
    ASSERT_EQ(p->NonDelegatingQueryInterface(IID_ITestValue, reinterpret_cast<void**>(&pValue)), S_OK);
    EXPECT_EQ(pValue->Value(), 7);
    EXPECT_EQ(p->Refs(), 1);
    EXPECT_EQ(pValue->AddRef(), 2u);

    IUnknown* pUnk = NULL;
    ASSERT_EQ(pValue->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pUnk)), S_OK);
    EXPECT_EQ(pUnk, p->GetOwner());
    // Starts as a non-null value, so the check shows that a failed query clears it.
    void* pNone = reinterpret_cast<void*>(1);
    EXPECT_EQ(pValue->QueryInterface(IID_IPin, &pNone), E_NOINTERFACE);
    EXPECT_EQ(pNone, nullptr);
    EXPECT_EQ(pValue->QueryInterface(IID_IUnknown, NULL), E_POINTER);

    // Three references are held at this point: two through pValue and one through pUnk. The third
    // release below reaches zero and deletes the object.
    pUnk->Release();
    pValue->Release();
    EXPECT_FALSE(bDeleted);
    EXPECT_EQ(pValue->Release(), 0u);
    EXPECT_TRUE(bDeleted);
    EXPECT_EQ(CBaseObject::ObjectsActive(), before);
}

TEST(ComBase, AggregatedObjectDelegatesToItsOwner)
{
    COuter outer;
    EXPECT_EQ(outer.m_pInner->GetOwner(), static_cast<IUnknown*>(&outer));

    ITestValue* pValue = NULL;
    ASSERT_EQ(outer.QueryInterface(IID_ITestValue, reinterpret_cast<void**>(&pValue)), S_OK);
    // The interface's references are the outer object's.
    EXPECT_EQ(outer.m_cRef, 2u);
    // The query counted on the outer object, from 1 to 2, so the inner count stays at the one
    // reference that COuter holds.
    EXPECT_EQ(outer.m_pInner->Refs(), 1);
    IUnknown* pUnk = NULL;
    ASSERT_EQ(pValue->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pUnk)), S_OK);
    EXPECT_EQ(pUnk, static_cast<IUnknown*>(&outer));
    EXPECT_EQ(outer.m_cRef, 3u);
    pUnk->Release();
    pValue->Release();
    EXPECT_EQ(outer.m_cRef, 1u);
    EXPECT_FALSE(outer.m_bInnerDeleted);
}

TEST(ComBase, GetInterfaceAndIsEqualObject)
{
    bool bDeleted = false;
    CInner* p = new CInner(NULL, &bDeleted);
    ITestValue* pValue = NULL;
    p->NonDelegatingQueryInterface(IID_ITestValue, reinterpret_cast<void**>(&pValue));
    EXPECT_EQ(GetInterface(pValue, NULL), E_POINTER);
    // Two interface pointers belong to the same object when their IUnknown pointers match.
    EXPECT_TRUE(IsEqualObject(pValue, p->GetOwner()));
    EXPECT_FALSE(IsEqualObject(pValue, NULL));
    bool bDeleted2 = false;
    CInner* q = new CInner(NULL, &bDeleted2);
    // q begins at zero, so it gets a reference before it is compared; the matching release then
    // destroys it.
    q->NonDelegatingAddRef();
    EXPECT_FALSE(IsEqualObject(pValue, q->GetOwner()));
    q->NonDelegatingRelease();
    pValue->Release();
    EXPECT_TRUE(bDeleted);
    EXPECT_TRUE(bDeleted2);
}

TEST(ComBase, ComPtrCountsReferences)
{
    bool bDeleted = false;
    CInner* p = new CInner(NULL, &bDeleted);
    {
        CComPtr<IUnknown> sp1;
        EXPECT_TRUE(!sp1);
        p->NonDelegatingQueryInterface(IID_IUnknown, reinterpret_cast<void**>(&sp1));
        EXPECT_EQ(p->Refs(), 1);
        {
            // A copy adds a reference, whereas the move below hands over the existing one and
            // leaves sp2 null.
            CComPtr<IUnknown> sp2 = sp1;
            EXPECT_EQ(p->Refs(), 2);
            CComPtr<IUnknown> sp3(std::move(sp2));
            EXPECT_EQ(p->Refs(), 2);
            EXPECT_TRUE(sp2 == NULL);
            // Queries for the interface and so adds the third reference; CopyTo adds a fourth,
            // which the caller has to release.
            CComQIPtr<ITestValue, &IID_ITestValue> spValue(sp1.p);
            ASSERT_TRUE(spValue != NULL);
            EXPECT_EQ(spValue->Value(), 7);
            EXPECT_EQ(p->Refs(), 3);
            ITestValue* pRaw = NULL;
            EXPECT_EQ(spValue.CopyTo(&pRaw), S_OK);
            EXPECT_EQ(p->Refs(), 4);
            pRaw->Release();
        }
        // The end of the scope released sp3 and spValue, so only sp1 is left.
        EXPECT_EQ(p->Refs(), 1);
        // Taking the address for an out parameter releases what was held.
        IUnknown* pDetached = sp1.Detach();
        EXPECT_TRUE(sp1 == NULL);
        // Detach and Attach pass on ownership without touching the count.
        sp1.Attach(pDetached);
        EXPECT_EQ(p->Refs(), 1);
        IUnknown** pp = &sp1;
        EXPECT_EQ(*pp, nullptr);
        EXPECT_TRUE(bDeleted);
    }
}

TEST(ComBase, BstrAndVariantHelpers)
{
    CComBSTR s(L"abc");
    EXPECT_EQ(s.Length(), 3u);
    EXPECT_EQ(s.Append(L"de"), S_OK);
    EXPECT_STREQ(s, L"abcde");
    EXPECT_EQ(s.Length(), 5u);
    CComBSTR t = s;
    // The copy has its own allocation, so each string can free its own.
    EXPECT_NE(static_cast<BSTR>(t), static_cast<BSTR>(s));
    EXPECT_STREQ(t, L"abcde");
    // After Detach the caller owns the string and must free it.
    BSTR b = t.Detach();
    EXPECT_TRUE(!t);
    SysFreeString(b);
    CComBSTR e;
    // A wrapper without a string counts as length 0 and can still be appended to.
    EXPECT_EQ(e.Length(), 0u);
    EXPECT_EQ(e.Append(L"x"), S_OK);
    EXPECT_STREQ(e, L"x");

    CComVariant v(L"123");
    EXPECT_EQ(v.vt, VT_BSTR);
    // Converts in place: the text "123" is replaced by the integer.
    EXPECT_EQ(v.ChangeType(VT_I4), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 123);
    CComVariant w(v);
    EXPECT_EQ(w.lVal, 123);
    w = L"text";
    EXPECT_EQ(w.vt, VT_BSTR);
    EXPECT_STREQ(w.bstrVal, L"text");
    VARIANT out;
    VariantInit(&out);
    // The string moves to out and w becomes empty, so VariantClear on out is what frees it.
    EXPECT_EQ(w.Detach(&out), S_OK);
    EXPECT_EQ(w.vt, VT_EMPTY);
    EXPECT_STREQ(out.bstrVal, L"text");
    VariantClear(&out);
}

TEST(ComBase, LocksAndEvents)
{
    CCritSec cs;
    EXPECT_TRUE(CritCheckOut(&cs));
    {
        CAutoLock lock(&cs);
        EXPECT_TRUE(CritCheckIn(&cs));
        CAutoLock again(&cs);   // Recursive.
    }
    // Both guards have left their scope by now, so the two nested entries are undone.
    EXPECT_TRUE(CritCheckOut(&cs));

    CAMEvent ev;
    EXPECT_FALSE(ev.Check());
    EXPECT_FALSE(ev.Wait(10));
    ev.Set();
    // A successful wait uses up the signal, which is why the next check finds the event unset.
    EXPECT_TRUE(ev.Wait(0));
    EXPECT_FALSE(ev.Check());   // Auto-reset.
    CAMEvent manual(TRUE);
    manual.Set();
    // A manual-reset event stays set through repeated checks until Reset is called.
    EXPECT_TRUE(manual.Check());
    EXPECT_TRUE(manual.Check());
    manual.Reset();
    EXPECT_FALSE(manual.Check());

    // The long argument is in milliseconds and the units are 100 ns, so 25 becomes 250000. Adding
    // 10000 units is one more millisecond.
    CRefTime t(25L);
    EXPECT_EQ(t.GetUnits(), 250000);
    EXPECT_EQ(t.Millisecs(), 25);
    t += CRefTime(REFERENCE_TIME(10000));
    EXPECT_EQ(t.Millisecs(), 26);
}

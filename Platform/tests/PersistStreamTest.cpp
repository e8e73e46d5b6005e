/*
 * Saves a value through CPersistStream into a memory stream and loads it into a second object,
 * checking the dirty flag, the announced size and the version stamp. CPersistValue supplies only
 * the value; the base writes the version ahead of it.
 */
#include <gtest/gtest.h>

#include "Platform/DShow/Streams.h"

namespace {

class CPersistValue : public CUnknown, public CPersistStream
{
public:
    CPersistValue() : CUnknown(NAME("Persist"), NULL), CPersistStream(NULL, NULL) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP GetClassID(CLSID* p) override
    {
        *p = CLSID_NULL;
        return S_OK;
    }
    HRESULT WriteToStream(IStream* pStream) override { return WriteInt(pStream, m_nValue); }
    HRESULT ReadFromStream(IStream* pStream) override
    {
        HRESULT hr = S_OK;
        // ReadInt reports failure through hr. The member is assigned either way, so its value
        // counts only if hr is a success.
        m_nValue = ReadInt(pStream, hr);
        return hr;
    }
    // Must equal what WriteInt writes, 12 wide characters or 24 bytes, because the test compares
    // the announced size with the stream position.
    int SizeMax() override { return 12 * sizeof(WCHAR); }
    DWORD GetSoftwareVersion() override { return m_dwVersion; }

    int m_nValue = 0;
    DWORD m_dwVersion = 3;
};

}  // namespace

TEST(PersistStream, SaveLoadRoundTripWithVersion)
{
    CComPtr<IStream> spStream;
    ASSERT_EQ(CreateStreamOnHGlobal(NULL, TRUE, &spStream), S_OK);

    CPersistValue a;
    a.m_nValue = -12345;
    a.SetDirty(TRUE);
    EXPECT_EQ(a.IsDirty(), S_OK);
    // TRUE asks Save to clear the dirty flag.
    ASSERT_EQ(a.Save(spStream, TRUE), S_OK);
    EXPECT_EQ(a.IsDirty(), S_FALSE);

    ULARGE_INTEGER size;
    ASSERT_EQ(a.GetSizeMax(&size), S_OK);
    LARGE_INTEGER zero = {};
    ULARGE_INTEGER pos;
    // Moving by zero from the current position only reads how far Save has written.
    ASSERT_EQ(spStream->Seek(zero, STREAM_SEEK_CUR, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, size.QuadPart);   // Version stamp and value, as announced.

    spStream->Seek(zero, STREAM_SEEK_SET, NULL);
    CPersistValue b;
    // Differs from the saved 3, so GetFileVersion must answer from the stream and not from the
    // object.
    b.m_dwVersion = 9;
    ASSERT_EQ(b.Load(spStream), S_OK);
    EXPECT_EQ(b.m_nValue, -12345);
    EXPECT_EQ(b.GetFileVersion(), 3u);

    // A truncated stream fails to load.
    CComPtr<IStream> spEmpty;
    ASSERT_EQ(CreateStreamOnHGlobal(NULL, TRUE, &spEmpty), S_OK);
    CPersistValue c;
    EXPECT_TRUE(FAILED(c.Load(spEmpty)));
}

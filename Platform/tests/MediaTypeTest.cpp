/*
 * Tests CMediaType and the free functions that create, copy, free and build media types. The
 * common thread is ownership: a type owns its format block and a reference to pUnk, so copies must
 * duplicate the block and count the interface, and freeing must undo both. Other tests fix which
 * fields take part in equality and in partial matching, and how audio and bitmap headers turn into
 * types. Most start from VideoType, an RGB24 type, and change one thing at a time.
 */
#include <gtest/gtest.h>

#include "Platform/DShow/Streams.h"
#include "Platform/tests/Support/TestFilters.h"

namespace {

// An IUnknown that counts its references.
class CCounted : public IUnknown
{
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown)) {
            *ppv = this;
            // A successful query hands out a counted reference, so the caller owes a Release.
            AddRef();
            return S_OK;
        }
        *ppv = NULL;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_cRef; }
    // Reaching zero does not delete the object, so it can live on the stack and its count can be
    // read afterwards.
    STDMETHODIMP_(ULONG) Release() override { return --m_cRef; }
    // Starts with the test's own reference, so a balanced test ends at 1 and not at 0.
    ULONG m_cRef = 1;
};

// The default size matters to the callers: one test expects a width of 32, another compares
// against 64 by 48.
CMediaType VideoType(LONG w = 32, LONG h = 24)
{
    CMediaType mt;
    testfilters::MakeRgb24Type(&mt, w, h);
    return mt;
}

}  // namespace

TEST(MediaType, IsAnAmMediaTypeAndStartsEmpty)
{
    // Three GUIDs of 16 bytes and six 4-byte fields: 48 + 24 = 72. A virtual method or an extra
    // field in CMediaType would break this, and with it the use of one as an AM_MEDIA_TYPE.
    static_assert(sizeof(CMediaType) == 72, "AM_MEDIA_TYPE is 72 bytes on 32-bit Windows");
    CMediaType mt;
    EXPECT_FALSE(mt.IsValid());
    EXPECT_TRUE(mt.IsFixedSize());
    EXPECT_EQ(mt.lSampleSize, 1u);
    EXPECT_EQ(mt.Format(), nullptr);
    EXPECT_EQ(mt.FormatLength(), 0u);
    EXPECT_TRUE(mt.IsPartiallySpecified());
}

TEST(MediaType, CopyIsDeepAndEqual)
{
    CMediaType a = VideoType();
    CMediaType b(a);
    ASSERT_NE(a.Format(), nullptr);
    // Different blocks that still compare equal: operator== looks at the bytes, not at the
    // pointers.
    EXPECT_NE(a.Format(), b.Format());
    EXPECT_EQ(a.FormatLength(), b.FormatLength());
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);

    // Changing the copy's format block does not change the original.
    reinterpret_cast<VIDEOINFOHEADER*>(b.Format())->bmiHeader.biWidth = 64;
    EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER*>(a.Format())->bmiHeader.biWidth, 32);
    EXPECT_TRUE(a != b);

    CMediaType c;
    c = a;
    EXPECT_TRUE(c == a);
    c = c;   // Self-assignment keeps the block.
    EXPECT_TRUE(c == a);
    EXPECT_NE(c.Format(), nullptr);
}

TEST(MediaType, ComparisonTable)
{
    // One row: a change made to one of two equal types, and whether they should still be equal
    // after it.
    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*change)(CMediaType*);
        bool equal;
    };
    // Equality covers the three GUIDs and the length and bytes of the format block. Sample size
    // and temporal compression do not count. The one-byte row flips a bit in the last byte, so a
    // comparison that stops early fails.
    const Case cases[] = {
        {"identical", [](CMediaType*) {}, true},
        {"major type", [](CMediaType* p) { p->SetType(&MEDIATYPE_Audio); }, false},
        {"subtype", [](CMediaType* p) { p->SetSubtype(&MEDIASUBTYPE_YUY2); }, false},
        {"format type", [](CMediaType* p) { p->SetFormatType(&FORMAT_VideoInfo2); }, false},
        {"one format byte", [](CMediaType* p) { p->Format()[p->FormatLength() - 1] ^= 1; }, false},
        {"format length", [](CMediaType* p) { p->ReallocFormatBuffer(p->FormatLength() + 4); }, false},
        {"sample size only", [](CMediaType* p) { p->SetSampleSize(7); }, true},
        {"temporal compression only", [](CMediaType* p) { p->SetTemporalCompression(TRUE); }, true},
    };
    for (const Case& c : cases) {
        // Both types are built anew for each row, so no change carries over to the next.
        CMediaType a = VideoType();
        CMediaType b = VideoType();
        c.change(&b);
        EXPECT_EQ(a == b, c.equal) << c.what;
    }
}

TEST(MediaType, HeldInterfaceIsCountedByCopiesAndFreed)
{
    // Declared outside the block so that it outlives the types that release it.
    CCounted unk;
    {
        CMediaType a = VideoType();
        a.pUnk = &unk;
        // pUnk was assigned directly, which counts nothing. The reference is added by hand because
        // the destructor of a will release it.
        unk.AddRef();
        EXPECT_EQ(unk.m_cRef, 2u);
        {
            CMediaType b(a);
            EXPECT_EQ(unk.m_cRef, 3u);
        }
        EXPECT_EQ(unk.m_cRef, 2u);
        AM_MEDIA_TYPE* p = CreateMediaType(&a);
        ASSERT_NE(p, nullptr);
        // CreateMediaType makes a full copy on the heap, so it takes a reference of its own, which
        // DeleteMediaType gives back.
        EXPECT_EQ(unk.m_cRef, 3u);
        DeleteMediaType(p);
        EXPECT_EQ(unk.m_cRef, 2u);
    }
    EXPECT_EQ(unk.m_cRef, 1u);
}

TEST(MediaType, FreeMediaTypeEmptiesTheFormat)
{
    // Left uninitialised: CopyMediaType must fill the target without reading or freeing what was
    // in it.
    AM_MEDIA_TYPE mt;
    CMediaType src = VideoType();
    ASSERT_EQ(CopyMediaType(&mt, &src), S_OK);
    EXPECT_NE(mt.pbFormat, src.pbFormat);
    FreeMediaType(mt);
    // The cleared pointer and length are what make a second FreeMediaType find nothing to free.
    EXPECT_EQ(mt.pbFormat, nullptr);
    EXPECT_EQ(mt.cbFormat, 0u);
    FreeMediaType(mt);   // Twice is harmless.
    DeleteMediaType(NULL);
}

TEST(MediaType, FormatBufferHelpers)
{
    CMediaType mt;
    BYTE* p = mt.AllocFormatBuffer(8);
    ASSERT_NE(p, nullptr);
    // Fills the block with 1 to 8 so that the bytes can be recognised after it is resized.
    for (int i = 0; i < 8; i++)
        p[i] = static_cast<BYTE>(i + 1);
    EXPECT_EQ(mt.AllocFormatBuffer(8), p);   // Same size: same block.

    // Growing from 8 to 12 bytes keeps the first eight and zeroes the four new ones. The old
    // pointer p must not be used from here on.
    BYTE* q = mt.ReallocFormatBuffer(12);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(mt.FormatLength(), 12u);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(q[i], i + 1);
    for (int i = 8; i < 12; i++)
        EXPECT_EQ(q[i], 0);
    // Shrinking keeps the front part: byte 3 still holds 4.
    q = mt.ReallocFormatBuffer(4);
    EXPECT_EQ(mt.FormatLength(), 4u);
    EXPECT_EQ(q[3], 4);

    BYTE fmt[3] = {9, 8, 7};
    EXPECT_TRUE(mt.SetFormat(fmt, 3));
    EXPECT_EQ(mt.FormatLength(), 3u);
    EXPECT_EQ(mt.Format()[2], 7);
    // An empty format leaves no block at all, not a block of length zero.
    EXPECT_TRUE(mt.SetFormat(NULL, 0));
    EXPECT_EQ(mt.Format(), nullptr);

    // Zero stands for samples of varying size, so this one value also turns the fixed-size flag
    // off; 100 turns it on again.
    mt.SetSampleSize(0);
    EXPECT_FALSE(mt.IsFixedSize());
    EXPECT_EQ(mt.GetSampleSize(), 0u);
    mt.SetSampleSize(100);
    EXPECT_TRUE(mt.IsFixedSize());
    EXPECT_EQ(mt.GetSampleSize(), 100u);
}

TEST(MediaType, MatchesPartial)
{
    CMediaType full = VideoType();
    CMediaType partial;
    EXPECT_TRUE(full.MatchesPartial(&partial));   // Nothing specified: anything matches.
    partial.SetType(&MEDIATYPE_Video);
    EXPECT_TRUE(full.MatchesPartial(&partial));
    partial.SetSubtype(&MEDIASUBTYPE_YUY2);
    // Each field that is set narrows the match: the major type agrees, but YUY2 is not RGB24.
    EXPECT_FALSE(full.MatchesPartial(&partial));
    partial.SetSubtype(&MEDIASUBTYPE_RGB24);
    EXPECT_TRUE(full.MatchesPartial(&partial));
    // A format type given means the format block must match too.
    partial.SetFormatType(&FORMAT_VideoInfo);
    // All three GUIDs agree now, but partial has no format block while full has one.
    EXPECT_FALSE(full.MatchesPartial(&partial));
    CMediaType other = VideoType(64, 48);
    // The same GUIDs with a different size: only the format bytes differ, and that is enough.
    EXPECT_FALSE(full.MatchesPartial(&other));
    EXPECT_TRUE(full.MatchesPartial(&full));
    EXPECT_FALSE(full.IsPartiallySpecified());
}

TEST(MediaType, AudioTypeFromPcm)
{
    WAVEFORMATEX wfx = {};
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = 2;
    wfx.nSamplesPerSec = 44100;
    wfx.wBitsPerSample = 16;
    // Two channels of 16 bits make 2 * 16 / 8 = 4 bytes per block. It reappears below as the
    // sample size.
    wfx.nBlockAlign = 4;
    wfx.nAvgBytesPerSec = 44100 * 4;
    wfx.cbSize = 1234;   // Ignored for PCM.
    CMediaType mt;
    ASSERT_EQ(CreateAudioMediaType(&wfx, &mt, TRUE), S_OK);
    EXPECT_TRUE(IsEqualGUID(mt.majortype, MEDIATYPE_Audio));
    EXPECT_TRUE(IsEqualGUID(mt.subtype, MEDIASUBTYPE_PCM));
    EXPECT_TRUE(IsEqualGUID(mt.formattype, FORMAT_WaveFormatEx));
    // The block is exactly the structure. Had cbSize been honoured, 1234 bytes beyond wfx would
    // have been read.
    EXPECT_EQ(mt.cbFormat, sizeof(WAVEFORMATEX));
    EXPECT_EQ(mt.lSampleSize, 4u);
    EXPECT_EQ(reinterpret_cast<WAVEFORMATEX*>(mt.pbFormat)->cbSize, 0);
    EXPECT_EQ(reinterpret_cast<WAVEFORMATEX*>(mt.pbFormat)->nSamplesPerSec, 44100u);
}

TEST(MediaType, BitmapSubtypes)
{
    struct Case
    {
        DWORD compression;
        WORD bits;
        const GUID* subtype;
    };
    // For BI_RGB the bit count picks the subtype, and 16 bits means 555. With a FOURCC the
    // compression code decides.
    const Case cases[] = {
        {BI_RGB, 24, &MEDIASUBTYPE_RGB24},
        {BI_RGB, 32, &MEDIASUBTYPE_RGB32},
        {BI_RGB, 16, &MEDIASUBTYPE_RGB555},
        {BI_RGB, 8, &MEDIASUBTYPE_RGB8},
        {MAKEFOURCC('Y', 'U', 'Y', '2'), 16, &MEDIASUBTYPE_YUY2},
        {MAKEFOURCC('M', 'J', 'P', 'G'), 24, &MEDIASUBTYPE_MJPG},
    };
    for (const Case& c : cases) {
        BITMAPINFOHEADER bih = {};
        bih.biSize = sizeof(bih);
        bih.biCompression = c.compression;
        bih.biBitCount = c.bits;
        EXPECT_TRUE(IsEqualGUID(GetBitmapSubtype(&bih), *c.subtype)) << c.bits;
    }
    BITMAPINFOHEADER bih = {};
    bih.biSize = sizeof(bih);
    bih.biWidth = 33;
    bih.biHeight = -10;
    bih.biBitCount = 24;
    EXPECT_EQ(DIBWIDTHBYTES(bih), 100u);   // 99 bytes rounded to a DWORD.
    EXPECT_EQ(DIBSIZE(bih), 1000u);        // Top-down height counts positive.
    // A 24-bit RGB bitmap has no palette or colour masks, so nothing is added to the plain header.
    EXPECT_EQ(GetBitmapFormatSize(&bih), static_cast<LONG>(sizeof(VIDEOINFOHEADER)));
}

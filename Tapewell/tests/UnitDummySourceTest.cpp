// The dummy sources: media types, buffer sizes and the pin category.
#include <gtest/gtest.h>

#include "Tapewell/DummySource.h"

#include <mmreg.h>

namespace
{

// An allocator that grants the requested size plus a set amount.
class CFakeAllocator : public IMemAllocator
{
public:
    // Added to the size handed back, not to the recorded request. A negative value makes the grant
    // smaller than what was asked.
    long extra = 0;
    ALLOCATOR_PROPERTIES asked = {};
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The counts are constants because the test owns the object on its stack, so no Release may
    // ever delete it.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // The request is stored before the answer is changed, so a test can check what the pin asked
    // for apart from what it was granted.
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* req, ALLOCATOR_PROPERTIES* actual) override
    {
        asked = *req;
        *actual = *req;
        actual->cbBuffer += extra;
        return S_OK;
    }
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* p) override { *p = asked; return S_OK; }
    STDMETHODIMP Commit() override { return S_OK; }
    STDMETHODIMP Decommit() override { return S_OK; }
    STDMETHODIMP GetBuffer(IMediaSample**, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP ReleaseBuffer(IMediaSample*) override { return E_NOTIMPL; }
};

// Owns one reference to a dummy source for the length of a scope. Index 0 gives the video source
// and 1 the audio source.
struct Source
{
    CZVWMVDummySrc* src;
    explicit Source(int index)
    {
        HRESULT hr = S_OK;
        src = new CZVWMVDummySrc(&hr, index);
        // A base-class COM object starts with a count of zero. This takes the first reference, and
        // the release in the destructor gives it back, which deletes the object.
        src->NonDelegatingAddRef();
    }
    ~Source() { src->NonDelegatingRelease(); }
    DummySrcOutputPin* Pin() { return src->OutputPin(); }
};

CMediaType AudioType(DWORD rate, WORD channels, WORD bits)
{
    WAVEFORMATEX wfx = {};
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = channels;
    wfx.nSamplesPerSec = rate;
    wfx.wBitsPerSample = bits;
    // The later fields build on this one: 2 channels of 16 bits give 4 bytes per block, and at
    // 48000 blocks per second that is 192000 bytes per second.
    wfx.nBlockAlign = (WORD)(channels * bits / 8);
    wfx.nAvgBytesPerSec = rate * wfx.nBlockAlign;
    CMediaType mt;
    CreateAudioMediaType(&wfx, &mt, TRUE);
    return mt;
}

// Builds an uncompressed RGB type. The image size goes in exactly as passed, zero included, so a
// test can offer a header that leaves it out. Any depth other than 32 is labelled RGB24.
CMediaType VideoType(int w, int h, WORD bits, DWORD sizeImage)
{
    VIDEOINFOHEADER vih = {};
    vih.AvgTimePerFrame = 333333;
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = w;
    vih.bmiHeader.biHeight = h;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = bits;
    vih.bmiHeader.biCompression = BI_RGB;
    vih.bmiHeader.biSizeImage = sizeImage;
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(bits == 32 ? &MEDIASUBTYPE_RGB32 : &MEDIASUBTYPE_RGB24);
    mt.SetFormatType(&FORMAT_VideoInfo);
    mt.SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof(vih));
    return mt;
}

} // namespace

TEST(DummySource, DefaultTypesAndOnlyOnePosition)
{
    Source v(0), a(1);
    CMediaType mt;
    ASSERT_EQ(S_OK, v.Pin()->GetMediaType(0, &mt));
    EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_RGB24, *mt.Subtype()));
    const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.Format());
    EXPECT_EQ(320, vih->bmiHeader.biWidth);
    // 320 x 240 pixels of 3 bytes each.
    EXPECT_EQ(230400u, vih->bmiHeader.biSizeImage);
    EXPECT_EQ(333333, vih->AvgTimePerFrame);
    // This is a success code, so a caller that only tests for failure would not notice the end of
    // the list. The test therefore compares the exact value.
    EXPECT_EQ(VFW_S_NO_MORE_ITEMS, v.Pin()->GetMediaType(1, &mt));

    ASSERT_EQ(S_OK, a.Pin()->GetMediaType(0, &mt));
    const WAVEFORMATEX* wfx = reinterpret_cast<const WAVEFORMATEX*>(mt.Format());
    EXPECT_EQ(44100u, wfx->nSamplesPerSec);
    EXPECT_EQ(4, wfx->nBlockAlign);
    EXPECT_EQ(4u, mt.GetSampleSize());
    EXPECT_EQ(VFW_S_NO_MORE_ITEMS, a.Pin()->GetMediaType(1, &mt));
}

TEST(DummySource, BufferSizesFollowTheType)
{
    struct Case { int pin; CMediaType mt; long size; };
    const Case cases[] = {
        // One second of every channel: 48 kHz stereo 16-bit is 192,000 bytes.
        {1, AudioType(48000, 2, 16), 192000},
        {1, AudioType(8000, 1, 8), 8000},
        {0, VideoType(640, 480, 32, 640 * 480 * 4), 640 * 480 * 4},
        // An RGB header without a size gets the size of its bitmap.
        {0, VideoType(320, 240, 24, 0), 230400},
    };
    for (const Case& c : cases) {
        Source s(c.pin);
        // The type must be set before the buffer size is asked for, because the size is worked out
        // from it.
        ASSERT_HRESULT_SUCCEEDED(s.Pin()->SetDummyMediaType(&c.mt));
        CFakeAllocator alloc;
        // The request starts out all zero, so the count, alignment and prefix checked below must
        // come from the pin.
        ALLOCATOR_PROPERTIES req = {};
        EXPECT_HRESULT_SUCCEEDED(s.Pin()->DecideBufferSize(&alloc, &req));
        EXPECT_EQ(c.size, alloc.asked.cbBuffer);
        EXPECT_EQ(30, alloc.asked.cBuffers);
        EXPECT_EQ(1, alloc.asked.cbAlign);
        EXPECT_EQ(0, alloc.asked.cbPrefix);
    }
}

TEST(DummySource, GrantedSizeSmallerIsRefusedLargerAccepted)
{
    Source s(0);
    CFakeAllocator smaller, larger;
    // One byte less than requested is already too little; the limit is exact.
    smaller.extra = -1;
    larger.extra = 4096;
    ALLOCATOR_PROPERTIES req = {};
    EXPECT_EQ(E_UNEXPECTED, s.Pin()->DecideBufferSize(&smaller, &req));
    EXPECT_EQ(S_OK, s.Pin()->DecideBufferSize(&larger, &req));

    // A format the pin cannot size.
    CMediaType odd;
    odd.SetType(&MEDIATYPE_Video);
    odd.SetFormatType(&FORMAT_MPEGVideo);
    s.Pin()->SetDummyMediaType(&odd);
    // The same allocator was accepted a moment ago, so this refusal can only come from the media
    // type.
    EXPECT_EQ(E_UNEXPECTED, s.Pin()->DecideBufferSize(&larger, &req));
}

TEST(DummySource, PinCategoryIsCapture)
{
    Source s(0);
    IKsPropertySet* ks = static_cast<IKsPropertySet*>(s.Pin());
    GUID category = GUID_NULL;
    DWORD returned = 0;
    // The first two calls each get one thing wrong, first the property set and then the property
    // id, and each mistake has its own error code.
    EXPECT_EQ(E_PROP_SET_UNSUPPORTED, ks->Get(PIN_CATEGORY_PREVIEW, AMPROPERTY_PIN_CATEGORY, NULL, 0, &category, sizeof(category), &returned));
    EXPECT_EQ(E_PROP_ID_UNSUPPORTED, ks->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_MEDIUM, NULL, 0, &category, 16, &returned));
    // A null buffer is a question about the size: the call succeeds and reports the 16 bytes of a
    // GUID.
    EXPECT_EQ(S_OK, ks->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, NULL, 0, NULL, 0, &returned));
    EXPECT_EQ(16u, returned);
    // One byte short of a GUID is refused rather than filled in part.
    EXPECT_EQ(E_UNEXPECTED, ks->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, NULL, 0, &category, 15, &returned));
    EXPECT_EQ(S_OK, ks->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, NULL, 0, &category, 16, &returned));
    EXPECT_TRUE(IsEqualGUID(PIN_CATEGORY_CAPTURE, category));
    DWORD support = 0;
    EXPECT_EQ(S_OK, ks->QuerySupported(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, &support));
    EXPECT_EQ((DWORD)KSPROPERTY_SUPPORT_GET, support);
    // The category can only be read, which matches the support flags reported above.
    EXPECT_EQ(E_NOTIMPL, ks->Set(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, NULL, 0, &category, 16));

    // The private marker interface.
    IUnknown* marker = NULL;
    EXPECT_EQ(S_OK, s.src->QueryInterface(IID_IZVWMVDummySrc, reinterpret_cast<void**>(&marker)));
    // A successful query adds a reference. It has to go back here, or the release in the
    // destructor of Source would not be the last one.
    if (marker)
        marker->Release();
}

// The video regulator: a transform that converts and scales uncompressed video to the size set
// through IZVVideoRegulator (the input size by default), and, on the same object, the RGB32
// block scaler IZVFrameRegulator.
#pragma once

#include <windows.h>

#include "Outside/MediaKit/PixelFormats.h"
#include "Platform/DShow/Streams.h"
#include "Tapewell/OutsideInterfaces/VideoRegulator.h"
#include "Veilcast/ZVFrameRegulator.h"

// The object serves two kinds of caller and keeps separate state for each. As a filter, it settles
// types and buffers on its pins through the CTransformFilter overrides before Transform is handed
// samples. As a block scaler, it is called directly with raw pointers: Configure describes both
// pictures, the setters hold modes and offsets, and Process takes only source and target
// addresses. That side has its own critical section and its own members.
class CVideoRegulator : public CTransformFilter, public IZVVideoRegulator, public IZVFrameRegulator
{
public:
    // The constructor is private, so other code gets an object only here; the signature is the one
    // a CFactoryTemplate entry takes.
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);

    // Sends the IUnknown calls of every base to the owner, which keeps reference counting right
    // when the object is aggregated.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // CTransformFilter
    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override;
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) override;

    // IZVVideoRegulator
    STDMETHODIMP SetOutputSize(int width, int height) override;

    // IZVFrameRegulator
    STDMETHODIMP Configure(int inFormat, int inWidth, int inHeight, int inStride, int inTopDown, int outFormat,
                           int outWidth, int outHeight, int outStride, int outTopDown) override;
    STDMETHODIMP SetCropMode(int mode) override;
    STDMETHODIMP GetCropMode(int* mode) override;
    STDMETHODIMP SetScaleMode(int mode) override;
    STDMETHODIMP GetScaleMode(int* mode) override;
    STDMETHODIMP SetHorizontalFlip(int on) override;
    STDMETHODIMP GetHorizontalFlip(int* on) override;
    STDMETHODIMP SetVerticalFlip(int on) override;
    STDMETHODIMP GetVerticalFlip(int* on) override;
    STDMETHODIMP SetSourceOffset(int x, int y) override;
    STDMETHODIMP GetSourceOffset(int* x, int* y) override;
    STDMETHODIMP SetTargetOffset(int x, int y) override;
    STDMETHODIMP GetTargetOffset(int* x, int* y) override;
    STDMETHODIMP Process(const BYTE* src, BYTE* dst) override;

private:
    CVideoRegulator(LPUNKNOWN pUnk, HRESULT* phr);
    void __OutputSize(int* width, int* height) const;

    // Filter side.
    int m_nOutWidth, m_nOutHeight;   // 0: the input size
    CPictureConverter m_conv;
    CMediaType m_mtOut;

    // Block scaler side.
    struct Side { int width, height, stride, topDown; };
    // Windows critical sections are recursive, so a thread already holding this one can take it
    // again.
    CCritSec m_csBlock;
    Side m_in, m_out;
    bool m_bConfigured;
    int m_nCropMode, m_nScaleMode, m_bHFlip, m_bVFlip;
    POINT m_ptSource, m_ptTarget;
};

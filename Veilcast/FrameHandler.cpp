#include "Veilcast/FrameHandler.h"

#include <new>

#include "Outside/FrameRenderer/IFrameRendererControl.h"
#include "Veilcast/PixelConvert.h"
#include "Veilcast/PixelOps.h"
#include "Veilcast/VideoOutputPin.h"
#include "Veilcast/WebCamSourceFilter.h"

namespace {

bool IsLarge(int width, int height)
{
    return width >= 641 || height >= 481;
}

}  // namespace

CFrameHandler* CreateInPlaceFrameHandler(CWebCamSourceFilter* filter)
{
    if (IsLarge(filter->OutputWidth(), filter->OutputHeight()))
        return new (std::nothrow) CInPlaceLargeFrameHandler(filter);
    return new (std::nothrow) CInPlaceFrameHandler(filter);
}

CFrameHandler* CreateCopyFrameHandler(CWebCamSourceFilter* filter)
{
    if (IsLarge(filter->OutputWidth(), filter->OutputHeight()))
        return new (std::nothrow) CCopyLargeFrameHandler(filter);
    return new (std::nothrow) CCopyFrameHandler(filter);
}

BOOL CFrameHandler::NeedsEffects(BOOL inPlace, REFERENCE_TIME start)
{
    (void)start;
    CWebCamSourceFilter* f = m_pFilter;
    CAutoLock lock(&f->m_csEffect);
    freeHand = f->m_faceTracker.m_bFreeHandEnabled;
    overlay = f->m_faceTracker.m_bOverlayEnabled;
    effectsMode = f->m_faceTracker.m_nEffectsDisabled;
    (void)inPlace;
    // The host's composition joins the pipeline with the face-tracking host; frames take the
    // plain path until then.
    return FALSE;
}

BYTE CFrameHandler::DrawStamp(BYTE* bits, int width, int height, Gdiplus::PixelFormat format)
{
    CTimeStampMaker& maker = m_pFilter->m_timeStamp;
    BYTE enabled = maker.IsEnabled();
    if (enabled) {
        maker.UpdateText();
        maker.Draw(bits, width, height, format, 1, 0);
    }
    return enabled;
}

void CFrameHandler::Finish(IMediaSample* sample, BYTE* bits, REFERENCE_TIME start, REFERENCE_TIME stop)
{
    CWebCamSourceFilter* f = m_pFilter;
    if (f->m_nColourFactor != 256)
        DesaturateRGB24(bits, f->m_nOutputWidth, f->m_nOutputHeight, f->m_nOutputStride, f->m_nColourFactor);
    f->__DeliverFrame(sample, start, stop);
}

int CFrameHandler::DeliverScaled(const ZVFrameRecord* record, int bytesPerPixel, REFERENCE_TIME start,
                                 REFERENCE_TIME stop, BOOL stamp)
{
    CWebCamSourceFilter* f = m_pFilter;
    IMediaSample* sample = NULL;
    int size = 0;
    BYTE* bits = NULL;
    if (FAILED(f->__GetOutputBuffer(&sample, &size, &bits)))
        return 0;
    int width = f->m_nOutputWidth;
    int height = f->m_nOutputHeight;
    int stride = f->m_nOutputStride;
    int srcStride = bytesPerPixel == 4 ? record->width * 4 : Rgb24Stride(record->width);
    if (static_cast<long long>(stride) * height <= size
        && static_cast<long long>(srcStride) * record->height <= record->size) {
        m_scaler.Convert(record->bits, record->width, record->height, bytesPerPixel, srcStride, bits, width, height, 3,
                         stride);
        sample->SetActualDataLength(stride * height);
        if (stamp)
            DrawStamp(bits, width, height, PixelFormat24bppRGB);
        Finish(sample, bits, start, stop);
    }
    sample->Release();
    return 1;
}

int CInPlaceFrameHandler::Process(ZVFrameRecord* record, REFERENCE_TIME start, REFERENCE_TIME stop)
{
    CWebCamSourceFilter* f = m_pFilter;
    if (record->width != f->m_nOutputWidth || record->height != f->m_nOutputHeight)
        return DeliverScaled(record, 3, start, stop, TRUE);
    NeedsEffects(TRUE, start);
    DrawStamp(record->bits, record->width, record->height, PixelFormat24bppRGB);
    Finish(record->sample, record->bits, start, stop);
    return 1;
}

int CInPlaceLargeFrameHandler::Process(ZVFrameRecord* record, REFERENCE_TIME start, REFERENCE_TIME stop)
{
    CWebCamSourceFilter* f = m_pFilter;
    if (record->width != f->m_nOutputWidth || record->height != f->m_nOutputHeight)
        return DeliverScaled(record, 3, start, stop, FALSE);
    Finish(record->sample, record->bits, start, stop);
    return 1;
}

int CCopyFrameHandler::Process(ZVFrameRecord* record, REFERENCE_TIME start, REFERENCE_TIME stop)
{
    CWebCamSourceFilter* f = m_pFilter;
    if (record->width != f->m_nOutputWidth || record->height != f->m_nOutputHeight)
        return DeliverScaled(record, 4, start, stop, TRUE);
    NeedsEffects(FALSE, start);
    IMediaSample* sample = NULL;
    int size = 0;
    BYTE* bits = NULL;
    if (FAILED(f->__GetOutputBuffer(&sample, &size, &bits)))
        return 0;
    int width = record->width;
    int height = record->height;
    if (static_cast<long long>(f->m_nOutputStride) * height <= size && width * 4 * height <= record->size) {
        if (overlay) {
            if (m_pFilter->m_timeStamp.IsEnabled())
                DrawStamp(record->bits, width, height, PixelFormat32bppRGB);
            PackRGB32ToRGB24(record->bits, width, height, width * 4, bits, width, height, f->m_nOutputStride);
        } else {
            PackRGB32ToRGB24(record->bits, width, height, width * 4, bits, width, height, f->m_nOutputStride);
            DrawStamp(bits, width, height, PixelFormat24bppRGB);
        }
        sample->SetActualDataLength(f->m_nOutputStride * height);
        Finish(sample, bits, start, stop);
    }
    sample->Release();
    return 1;
}

int CCopyLargeFrameHandler::Process(ZVFrameRecord* record, REFERENCE_TIME start, REFERENCE_TIME stop)
{
    CWebCamSourceFilter* f = m_pFilter;
    if (record->width != f->m_nOutputWidth || record->height != f->m_nOutputHeight)
        return DeliverScaled(record, 4, start, stop, FALSE);
    IMediaSample* sample = NULL;
    int size = 0;
    BYTE* bits = NULL;
    if (FAILED(f->__GetOutputBuffer(&sample, &size, &bits)))
        return 0;
    int width = record->width;
    int height = record->height;
    if (static_cast<long long>(f->m_nOutputStride) * height <= size && width * 4 * height <= record->size) {
        PackRGB32ToRGB24(record->bits, width, height, width * 4, bits, width, height, f->m_nOutputStride);
        sample->SetActualDataLength(f->m_nOutputStride * height);
        Finish(sample, bits, start, stop);
    }
    sample->Release();
    return 1;
}

#include "Veilcast/FrameHandler.h"

#include <new>

#include "Outside/FrameRenderer/IFrameRendererControl.h"
#include "Veilcast/PixelConvert.h"
#include "Veilcast/PixelOps.h"
#include "Veilcast/VgaLimit.h"
#include "Veilcast/VideoOutputPin.h"
#include "Veilcast/WebCamSourceFilter.h"

CFrameHandler* CreateInPlaceFrameHandler(CWebCamSourceFilter* filter)
{
    if (IsAboveVga(filter->OutputWidth(), filter->OutputHeight()))
        return new (std::nothrow) CInPlaceLargeFrameHandler(filter);
    return new (std::nothrow) CInPlaceFrameHandler(filter);
}

CFrameHandler* CreateCopyFrameHandler(CWebCamSourceFilter* filter)
{
    if (IsAboveVga(filter->OutputWidth(), filter->OutputHeight()))
        return new (std::nothrow) CCopyLargeFrameHandler(filter);
    return new (std::nothrow) CCopyFrameHandler(filter);
}

BOOL CFrameHandler::NeedsEffects(BOOL inPlace, REFERENCE_TIME start)
{
    CWebCamSourceFilter* f = m_pFilter;
    CFaceTracker& t = f->m_faceTracker;
    CAutoLock lock(&f->m_csEffect);
    freeHand = t.m_bFreeHandEnabled;
    overlay = t.m_bOverlayEnabled && t.m_overlayImage.HasPixels() ? 1 : 0;
    effectsMode = t.m_nEffectsDisabled;
    INightpawHost* host = t.HasHost() ? t.Host() : NULL;
    if (host == NULL || t.m_cameraImage.Width() != f->OutputWidth() || t.m_cameraImage.Height() != f->OutputHeight()
        || !t.m_cameraImage.HasPixels())
        return FALSE;
    if (effectsMode != 0 || (inPlace && (freeHand || overlay)))
        return TRUE;
    int flag = 0;
    host->QueryEffectFrame(start / 10000, &flag);
    return flag == 1;
}

void CFrameHandler::__CopyCanvas()
{
    CWebCamSourceFilter* f = m_pFilter;
    CLayerImage& layer = f->m_faceTracker.m_layerImage;
    if (FAILED(f->m_drawer.CopyCanvasTo(layer.Pixels(), layer.Width(), layer.Height(), layer.Stride())))
        memset(layer.Pixels(), 0, static_cast<size_t>(layer.Stride()) * layer.Height());
    f->m_bCanvasRedraw = 0;
    layer.m_bCanvasCopied = 1;
    layer.m_bStampDrawn = 0;
    layer.m_szText[0] = L'\0';
}

void CFrameHandler::__ClearLayer()
{
    CLayerImage& layer = m_pFilter->m_faceTracker.m_layerImage;
    memset(layer.Pixels(), 0, static_cast<size_t>(layer.Stride()) * layer.Height());
    layer.m_bCanvasCopied = 0;
    layer.m_bStampDrawn = 0;
    layer.m_szText[0] = L'\0';
}

BYTE CFrameHandler::UpdateLayer(BOOL draw)
{
    CWebCamSourceFilter* f = m_pFilter;
    CFaceTracker& t = f->m_faceTracker;
    CLayerImage& layer = t.m_layerImage;
    CTimeStampMaker& maker = f->m_timeStamp;
    BYTE stamp = maker.IsEnabled();
    if ((!freeHand && !stamp) || !layer.HasPixels())
        return stamp;
    WCHAR text[128] = L"";
    bool drawStamp = false;
    if (freeHand) {
        if (f->m_bCanvasRedraw) {
            __CopyCanvas();
            drawStamp = stamp != 0;
        } else if (stamp) {
            maker.UpdateText();
            maker.GetText(text);
            text[127] = L'\0';
            if (f->m_bTimeStampChanged || wcscmp(text, layer.m_szText) != 0) {
                __CopyCanvas();
                f->m_bTimeStampChanged = 0;
                drawStamp = true;
            }
        } else if (layer.m_bStampDrawn) {
            __CopyCanvas();
        }
    } else {
        if (layer.m_bCanvasCopied || f->m_bTimeStampChanged) {
            __ClearLayer();
            f->m_bTimeStampChanged = 0;
            drawStamp = true;
        } else if (layer.m_bStampDrawn) {
            maker.UpdateText();
            maker.GetText(text);
            text[127] = L'\0';
            if (wcscmp(text, layer.m_szText) != 0) {
                __ClearLayer();
                drawStamp = true;
            }
        } else {
            drawStamp = true;
        }
    }
    INightpawHost* host = t.Host();
    if (draw && host != NULL)
        host->DrawImage(layer.m_nHandle, 0.0f, 1.0f, 0.0f, 1.0f);
    if (drawStamp) {
        maker.UpdateText();
        if (SUCCEEDED(maker.Draw(layer.Pixels(), layer.Width(), layer.Height(), layer.Format(), 0, 0))) {
            maker.GetText(layer.m_szText);
            layer.m_szText[127] = L'\0';
            layer.m_bStampDrawn = 1;
        }
    }
    return stamp;
}

BYTE CFrameHandler::BlendLayers(BYTE* frame, int width, int height)
{
    CWebCamSourceFilter* f = m_pFilter;
    CFaceTracker& t = f->m_faceTracker;
    const int w4 = width * 4;
    BYTE* lastRow = frame + static_cast<size_t>(height - 1) * w4;
    BYTE stamp = 0;
    if (freeHand) {
        CLayerImage& layer = t.m_layerImage;
        if (layer.HasPixels() && layer.Width() == width && layer.Height() == height) {
            stamp = UpdateLayer(FALSE);
            AlphaBlendRGB32(lastRow, layer.Pixels(), width, height, -w4, layer.Stride());
        } else {
            // No layer without the host: the canvas and the stamp go straight onto the frame.
            f->m_drawer.CompositeOnto(frame, width, height, w4, 4, TRUE);
            stamp = DrawStamp(frame, width, height, PixelFormat32bppRGB);
        }
    }
    CHostImage& picture = t.m_overlayImage;
    if (overlay && picture.HasPixels() && picture.Width() == width && picture.Height() == height)
        AlphaBlendRGB32(lastRow, picture.Pixels(), width, height, -w4, picture.Stride());
    return stamp;
}

BYTE* CFrameHandler::__Composition(int bytes)
{
    if (m_pComposition == NULL || m_nCompositionSize < bytes) {
        delete[] m_pComposition;
        m_nCompositionSize = 0;
        m_pComposition = new (std::nothrow) BYTE[bytes];
        if (m_pComposition != NULL)
            m_nCompositionSize = bytes;
    }
    return m_pComposition;
}

BYTE* CFrameHandler::__ConvertCamera(BYTE* frame, int bytesPerPixel, int width, int height, CHostImage** lent)
{
    CFaceTracker& t = m_pFilter->m_faceTracker;
    CHostImage& camera = t.m_cameraImage;
    if (bytesPerPixel == 3) {
        int stride = Rgb24Stride(width);
        ExpandRGB24ToRGB32(width, height, -stride, frame + static_cast<size_t>(height - 1) * stride, camera.Stride(),
                           camera.Pixels());
        return camera.Pixels();
    }
    if (*lent == NULL) {
        FlipRowsInPlace(height, width * 4, frame);
        t.Host()->SetImageBits(camera.m_nHandle, frame);
        *lent = &camera;
    }
    return frame;
}

BYTE CFrameHandler::Compose(BYTE* frame, int bytesPerPixel, int width, int height, BYTE* out, REFERENCE_TIME start)
{
    CWebCamSourceFilter* f = m_pFilter;
    CFaceTracker& t = f->m_faceTracker;
    const int w4 = width * 4;
    const int srcStride = bytesPerPixel == 3 ? Rgb24Stride(width) : w4;
    CAutoLock lock(&f->m_csEffect);
    INightpawHost* host = t.HasHost() ? t.Host() : NULL;
    BYTE* buffer = __Composition(w4 * height);
    if (host == NULL || buffer == NULL || t.m_cameraImage.Width() != width || t.m_cameraImage.Height() != height) {
        // The tracker went away since the decision: the frame passes as it is.
        if (bytesPerPixel == 4)
            PackRGB32ToRGB24(frame, width, height, w4, out, width, height, f->OutputStride());
        return DrawStamp(out, width, height, PixelFormat24bppRGB);
    }
    const LONGLONG ms = start / 10000;
    auto draw = [host](const CHostImage& image, const LayoutRect& r) {
        host->DrawImage(image.m_nHandle, r.left, r.right, r.top, r.bottom);
    };
    CHostImage* lent = NULL;
    BYTE* result = NULL;
    bool inBuffer = false;
    const bool shared = t.m_bFileSharingEnabled && t.m_sharedImage.HasPixels();
    if (effectsMode == 0 || (effectsMode == 1 && !shared)) {
        result = __ConvertCamera(frame, bytesPerPixel, width, height, &lent);
        draw(t.m_cameraImage, t.m_videoRect);
    } else if (effectsMode == 1) {
        t.SyncImage(&t.m_sharedImage);
        int mode = t.m_nFileSharingMode;
        if (mode == 1) {
            __ConvertCamera(frame, bytesPerPixel, width, height, &lent);
            draw(t.m_sharedImage, t.m_sharingImageRect);
            draw(t.m_cameraImage, t.m_sharingVideoRect);
            inBuffer = true;
        } else if (mode == 0) {
            draw(t.m_sharedImage, t.m_sharingImageRect);
            inBuffer = true;
        } else {
            result = __ConvertCamera(frame, bytesPerPixel, width, height, &lent);
            draw(t.m_cameraImage, t.m_videoRect);
            draw(t.m_sharedImage, t.m_sharingExtraRect);
        }
    } else {
        CHostImage& scaled = t.m_avatarImage;
        if (scaled.Width() == width && scaled.Height() == height) {
            if (bytesPerPixel == 3) {
                ExpandRGB24ToRGB32(width, height, -srcStride, frame + static_cast<size_t>(height - 1) * srcStride,
                                   scaled.Stride(), scaled.Pixels());
                result = scaled.Pixels();
            } else {
                FlipRowsInPlace(height, w4, frame);
                host->SetImageBits(scaled.m_nHandle, frame);
                lent = &scaled;
                result = frame;
            }
        } else {
            if (scaled.HasPixels())
                m_scaler.Convert(frame + static_cast<size_t>(height - 1) * srcStride, width, height, bytesPerPixel,
                                 -srcStride, scaled.Pixels(), scaled.Width(), scaled.Height(), 4, scaled.Stride());
            inBuffer = true;
        }
        host->DrawImage(scaled.m_nHandle, 0.0f, 1.0f, 0.0f, 1.0f);
    }
    BYTE stamp = UpdateLayer(TRUE);
    if (overlay && t.m_overlayImage.HasPixels()) {
        t.SyncImage(&t.m_overlayImage);
        host->DrawImage(t.m_overlayImage.m_nHandle, 0.0f, 1.0f, 0.0f, 1.0f);
    }
    if (inBuffer) {
        memset(buffer, 0, static_cast<size_t>(w4) * height);
        result = buffer;
    }
    host->RenderFrame(ms, inBuffer ? buffer : NULL);
    PackRGB32ToRGB24(result + static_cast<size_t>(height - 1) * w4, width, height, -w4, out, width, height,
                     f->OutputStride());
    host->EndFrame();
    if (lent != NULL)
        host->SetImageBits(lent->m_nHandle, lent->Pixels());
    return stamp;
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
    BOOL flashed = f->__ApplyFlash(bits, f->OutputWidth(), f->OutputHeight(), f->OutputStride());
    if (f->ColourFactor() != 256)
        DesaturateRGB24(bits, f->OutputWidth(), f->OutputHeight(), f->OutputStride(), f->ColourFactor());
    f->__DeliverFrame(sample, start, stop);
    // A frame that carries the flash is no snapshot; the next one without it is handed over.
    if (!flashed) {
        BYTE stamp = IsAboveVga(f->OutputWidth(), f->OutputHeight()) ? 0 : f->m_timeStamp.IsEnabled();
        f->__HandOverFrame(bits, f->OutputStride() * f->OutputHeight(), stamp);
    }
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
    int width = f->OutputWidth();
    int height = f->OutputHeight();
    int stride = f->OutputStride();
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
    if (record->width != f->OutputWidth() || record->height != f->OutputHeight())
        return DeliverScaled(record, 3, start, stop, TRUE);
    if (NeedsEffects(TRUE, start))
        Compose(record->bits, 3, record->width, record->height, record->bits, start);
    else
        DrawStamp(record->bits, record->width, record->height, PixelFormat24bppRGB);
    Finish(record->sample, record->bits, start, stop);
    return 1;
}

int CInPlaceLargeFrameHandler::Process(ZVFrameRecord* record, REFERENCE_TIME start, REFERENCE_TIME stop)
{
    CWebCamSourceFilter* f = m_pFilter;
    if (record->width != f->OutputWidth() || record->height != f->OutputHeight())
        return DeliverScaled(record, 3, start, stop, FALSE);
    Finish(record->sample, record->bits, start, stop);
    return 1;
}

int CCopyFrameHandler::Process(ZVFrameRecord* record, REFERENCE_TIME start, REFERENCE_TIME stop)
{
    CWebCamSourceFilter* f = m_pFilter;
    if (record->width != f->OutputWidth() || record->height != f->OutputHeight())
        return DeliverScaled(record, 4, start, stop, TRUE);
    BOOL full = NeedsEffects(FALSE, start);
    IMediaSample* sample = NULL;
    int size = 0;
    BYTE* bits = NULL;
    if (FAILED(f->__GetOutputBuffer(&sample, &size, &bits)))
        return 0;
    int width = record->width;
    int height = record->height;
    if (static_cast<long long>(f->OutputStride()) * height <= size && width * 4 * height <= record->size) {
        if (full) {
            Compose(record->bits, 4, width, height, bits, start);
        } else if (freeHand) {
            {
                CAutoLock lock(&f->m_csEffect);
                BlendLayers(record->bits, width, height);
            }
            PackRGB32ToRGB24(record->bits, width, height, width * 4, bits, width, height, f->OutputStride());
        } else if (overlay) {
            DrawStamp(record->bits, width, height, PixelFormat32bppRGB);
            {
                CAutoLock lock(&f->m_csEffect);
                BlendLayers(record->bits, width, height);
            }
            PackRGB32ToRGB24(record->bits, width, height, width * 4, bits, width, height, f->OutputStride());
        } else {
            PackRGB32ToRGB24(record->bits, width, height, width * 4, bits, width, height, f->OutputStride());
            DrawStamp(bits, width, height, PixelFormat24bppRGB);
        }
        sample->SetActualDataLength(f->OutputStride() * height);
        Finish(sample, bits, start, stop);
    }
    sample->Release();
    return 1;
}

int CCopyLargeFrameHandler::Process(ZVFrameRecord* record, REFERENCE_TIME start, REFERENCE_TIME stop)
{
    CWebCamSourceFilter* f = m_pFilter;
    if (record->width != f->OutputWidth() || record->height != f->OutputHeight())
        return DeliverScaled(record, 4, start, stop, FALSE);
    IMediaSample* sample = NULL;
    int size = 0;
    BYTE* bits = NULL;
    if (FAILED(f->__GetOutputBuffer(&sample, &size, &bits)))
        return 0;
    int width = record->width;
    int height = record->height;
    if (static_cast<long long>(f->OutputStride()) * height <= size && width * 4 * height <= record->size) {
        PackRGB32ToRGB24(record->bits, width, height, width * 4, bits, width, height, f->OutputStride());
        sample->SetActualDataLength(f->OutputStride() * height);
        Finish(sample, bits, start, stop);
    }
    sample->Release();
    return 1;
}

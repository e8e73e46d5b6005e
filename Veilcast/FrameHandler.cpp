/*
 * Takes a camera frame through scaling or effects, the time stamp, flash and colour change to
 * delivery, and offers frames without flash to the snapshot side. A Process call first reads the
 * output format with BeginFrame, then sends a frame of another size to DeliverScaled. The two
 * handlers for small output call NeedsEffects, which fills freeHand, overlay and effectsMode;
 * Compose, UpdateLayer and BlendLayers rely on these, so it has to run before them. The large
 * handlers leave out effects and stamp. Each path that delivers a frame ends in Finish.
 */
#include "Veilcast/FrameHandler.h"

#include <new>

#include "Outside/FrameRenderer/IFrameRendererControl.h"
#include "Veilcast/BitmapStride.h"
#include "Veilcast/FaceTracker.h"
#include "Veilcast/FreeHandDrawer.h"
#include "Veilcast/PixelConvert.h"
#include "Veilcast/PixelOps.h"
#include "Veilcast/TimeStampMaker.h"
#include "Veilcast/VgaLimit.h"

namespace {

// The class is picked once, from the output size at creation. BeginFrame later rereads the format
// but cannot change the class, so a switch across the VGA limit needs a new handler.
template <class Small, class Large>
CFrameHandler* CreateHandler(IFrameHost* host)
{
    const OutputFrameSize out = host->OutputFormat();
    if (IsAboveVga(out.width, out.height))
        return new (std::nothrow) Large(host);
    return new (std::nothrow) Small(host);
}

}  // namespace

CFrameHandler* CreateInPlaceFrameHandler(IFrameHost* host)
{
    return CreateHandler<CInPlaceFrameHandler, CInPlaceLargeFrameHandler>(host);
}

CFrameHandler* CreateCopyFrameHandler(IFrameHost* host)
{
    return CreateHandler<CCopyFrameHandler, CCopyLargeFrameHandler>(host);
}

// The three state fields are copied under the effect lock before any early return, so the copy
// handler can still blend the canvas and overlay itself when this returns FALSE. The lock is
// released on return, which is why Compose checks the host and the image size again.
BOOL CFrameHandler::NeedsEffects(BOOL inPlace, REFERENCE_TIME start)
{
    CFaceTracker& t = m_pHost->Tracker();
    CAutoLock lock(&m_pHost->EffectLock());
    freeHand = t.IsFreeHandEnabled();
    overlay = t.IsOverlayEnabled() && t.m_overlayImage.HasPixels() ? 1 : 0;
    effectsMode = t.EffectsDisabled();
    INightpawHost* host = t.HasHost() ? t.Host() : NULL;
    // Composition needs a camera image of exactly the output size, because the frame's rows are
    // written into it or lent to it without scaling.
    if (host == NULL || t.m_cameraImage.Width() != m_out.width || t.m_cameraImage.Height() != m_out.height
        || !t.m_cameraImage.HasPixels())
        return FALSE;
    // An in-place RGB24 frame with drawing or overlay has to go through the host, as BlendLayers
    // works on RGB32 frames only.
    if (effectsMode != 0 || (inPlace && (freeHand || overlay)))
        return TRUE;
    int flag = 0;
    // Stream times count 100 ns units, so dividing by 10000 gives milliseconds: 333333 becomes 33.
    host->QueryEffectFrame(start / 10000, &flag);
    return flag == 1;
}

// The redraw request is cleared whether or not the copy succeeds; the layer is told the outcome
// through ShowCanvas.
void CFrameHandler::__CopyCanvas()
{
    CLayerImage& layer = m_pHost->Tracker().m_layerImage;
    const HRESULT hr = m_pHost->Drawer().CopyCanvasTo(layer.Pixels(), layer.Width(), layer.Height(), layer.Stride());
    m_pHost->CanvasRedraw() = 0;
    layer.ShowCanvas(SUCCEEDED(hr));
}

// Redraws the layer only when its content is out of date. With drawing on, the canvas is copied
// again before a new stamp goes on top; with the stamp alone, the layer is cleared instead. With
// neither, or without layer pixels, the layer stays untouched. The returned flag is the stamp
// state read at the start, even if it is switched during the call.
BYTE CFrameHandler::UpdateLayer(BOOL draw)
{
    CFaceTracker& t = m_pHost->Tracker();
    CLayerImage& layer = t.m_layerImage;
    CTimeStampMaker& maker = m_pHost->TimeStamp();
    std::atomic<BYTE>& stampChanged = m_pHost->TimeStampChanged();
    BYTE stamp = maker.IsEnabled();
    if ((!freeHand && !stamp) || !layer.HasPixels())
        return stamp;
    WCHAR text[128] = L"";
    bool drawStamp = false;
    if (freeHand) {
        if (m_pHost->CanvasRedraw()) {
            __CopyCanvas();
            drawStamp = stamp != 0;
        } else if (stamp) {
            maker.UpdateText();
            maker.GetText(text);
            text[127] = L'\0';
            // A stamp cannot be replaced on its own, since the canvas lies beneath it: a changed
            // text means copying the canvas again and then drawing the new text.
            if (stampChanged || !layer.ShowsStampText(text)) {
                __CopyCanvas();
                stampChanged = 0;
                drawStamp = true;
            }
        } else if (layer.HasStamp()) {
            // The stamp was switched off while the layer still shows it; the fresh canvas copy
            // takes it away.
            __CopyCanvas();
        }
    } else {
        // Drawing was switched off, or the stamp's settings changed, so everything on the layer is
        // stale.
        if (layer.HasCanvas() || stampChanged) {
            layer.Clear();
            stampChanged = 0;
            drawStamp = true;
        } else if (layer.HasStamp()) {
            maker.UpdateText();
            maker.GetText(text);
            text[127] = L'\0';
            if (!layer.ShowsStampText(text)) {
                layer.Clear();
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
        // The text is recorded only after a successful draw, so the layer does not claim a stamp
        // it failed to get.
        if (SUCCEEDED(maker.Draw(layer.Pixels(), layer.Width(), layer.Height(), layer.Format(), 0, 0))) {
            maker.GetText(text);
            layer.ShowStamp(text);
        }
    }
    return stamp;
}

// The overlay is blended last and so covers both canvas and stamp. A layer or overlay of another
// size is not blended, because the blend walks both pictures with one width and height.
BYTE CFrameHandler::BlendLayers(BYTE* frame, int width, int height)
{
    CFaceTracker& t = m_pHost->Tracker();
    const int w4 = width * 4;
    // The frame is bottom-up and the layers are top-down, so the blend starts at the frame's last
    // stored row and steps back. At 640 x 480 that is 479 * 2560 = 1226240 bytes in.
    BYTE* lastRow = frame + static_cast<size_t>(height - 1) * w4;
    BYTE stamp = 0;
    if (freeHand) {
        CLayerImage& layer = t.m_layerImage;
        if (layer.HasPixels() && layer.Width() == width && layer.Height() == height) {
            stamp = UpdateLayer(FALSE);
            AlphaBlendRGB32(lastRow, layer.Pixels(), width, height, -w4, layer.Stride());
        } else {
            // No layer without the host: the canvas and the stamp go straight onto the frame.
            m_pHost->Drawer().CompositeOnto(frame, width, height, w4, 4, TRUE);
            stamp = DrawStamp(frame, width, height, PixelFormat32bppRGB);
        }
    }
    CHostImage& picture = t.m_overlayImage;
    if (overlay && picture.HasPixels() && picture.Width() == width && picture.Height() == height)
        AlphaBlendRGB32(lastRow, picture.Pixels(), width, height, -w4, picture.Stride());
    return stamp;
}

// The buffer only grows, and its old content is not kept. The size is zeroed before allocating, so
// after a failure the next call tries again.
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

// For RGB24 the rows are read backwards from the last one, which turns them top-down during the
// expansion. For RGB32 no pixels are copied: the frame is flipped and the host's camera image is
// pointed at it.
BYTE* CFrameHandler::__ConvertCamera(BYTE* frame, int bytesPerPixel, int width, int height, CHostImage** lent)
{
    CFaceTracker& t = m_pHost->Tracker();
    CHostImage& camera = t.m_cameraImage;
    if (bytesPerPixel == 3) {
        int stride = Rgb24Stride(width);
        ExpandRGB24ToRGB32(width, height, -stride, frame + static_cast<size_t>(height - 1) * stride, camera.Stride(),
                           camera.Pixels());
        return camera.Pixels();
    }
    // A set lent means that the frame is already flipped and lent; a second flip would turn it
    // upside down again.
    if (*lent == NULL) {
        FlipRowsInPlace(height, width * 4, frame);
        t.Host()->SetImageBits(camera.m_nHandle, frame);
        *lent = &camera;
    }
    return frame;
}

// Queues the pictures with the host in back-to-front order, renders, then packs the result into
// out. The effect lock is held throughout, so the images cannot change under it. The in-place
// handler passes one buffer as both frame and out; this works because the frame is read into an
// image before out is written.
BYTE CFrameHandler::Compose(BYTE* frame, int bytesPerPixel, int width, int height, BYTE* out, REFERENCE_TIME start)
{
    CFaceTracker& t = m_pHost->Tracker();
    const int w4 = width * 4;
    const int srcStride = bytesPerPixel == 3 ? Rgb24Stride(width) : w4;
    CAutoLock lock(&m_pHost->EffectLock());
    INightpawHost* host = t.HasHost() ? t.Host() : NULL;
    BYTE* buffer = __Composition(w4 * height);
    // An RGB24 frame needs no copy here, since its caller passes the same buffer as out.
    if (host == NULL || buffer == NULL || t.m_cameraImage.Width() != width || t.m_cameraImage.Height() != height) {
        // The tracker went away since the decision: the frame passes as it is.
        if (bytesPerPixel == 4)
            PackRGB32ToRGB24(frame, width, height, w4, out, width, height, m_out.stride);
        return DrawStamp(out, width, height, PixelFormat24bppRGB);
    }
    const LONGLONG ms = start / 10000;
    auto draw = [host](const CHostImage& image, const LayoutRect& r) {
        host->DrawImage(image.m_nHandle, r.left, r.right, r.top, r.bottom);
    };
    CHostImage* lent = NULL;
    BYTE* result = NULL;
    bool inBuffer = false;
    const bool shared = t.IsFileSharingEnabled() && t.m_sharedImage.HasPixels();
    // Decides where the picture ends up. If the camera picture is the full background, result
    // points at its pixels; otherwise inBuffer sends the rendering to the separate composition
    // buffer. Sharing without a shared picture counts as plain camera.
    if (effectsMode == 0 || (effectsMode == 1 && !shared)) {
        result = __ConvertCamera(frame, bytesPerPixel, width, height, &lent);
        draw(t.m_cameraImage, t.m_videoRect);
    } else if (effectsMode == 1) {
        t.SyncImage(&t.m_sharedImage);
        int mode = t.FileSharingMode();
        if (mode == 1) {
            __ConvertCamera(frame, bytesPerPixel, width, height, &lent);
            draw(t.m_sharedImage, t.m_sharingImageRect);
            draw(t.m_cameraImage, t.m_sharingVideoRect);
            inBuffer = true;
        } else if (mode == 0) {
            // Only the shared picture is shown, so the camera frame is not converted at all.
            draw(t.m_sharedImage, t.m_sharingImageRect);
            inBuffer = true;
        } else {
            result = __ConvertCamera(frame, bytesPerPixel, width, height, &lent);
            draw(t.m_cameraImage, t.m_videoRect);
            draw(t.m_sharedImage, t.m_sharingExtraRect);
        }
    } else {
        CHostImage& scaled = t.m_avatarImage;
        // An image of the frame's size can hold the picture directly and serve as the result. Any
        // other size is filled by the scaler, and the rendering goes to the composition buffer,
        // which has the output size.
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
        // The drawn rectangles need not cover the whole picture, so leftovers of the previous
        // frame are wiped first.
        memset(buffer, 0, static_cast<size_t>(w4) * height);
        result = buffer;
    }
    host->RenderFrame(ms, inBuffer ? buffer : NULL);
    // The result is top-down and the output bottom-up, so packing starts at the last row with a
    // negative stride. It runs before EndFrame, while the frame is still open.
    PackRGB32ToRGB24(result + static_cast<size_t>(height - 1) * w4, width, height, -w4, out, width, height,
                     m_out.stride);
    host->EndFrame();
    // The lent pixels belong to the caller's frame, so the host image gets its own pixels back
    // before that frame is let go.
    if (lent != NULL)
        host->SetImageBits(lent->m_nHandle, lent->Pixels());
    return stamp;
}

BYTE CFrameHandler::DrawStamp(BYTE* bits, int width, int height, Gdiplus::PixelFormat format)
{
    CTimeStampMaker& maker = m_pHost->TimeStamp();
    BYTE enabled = maker.IsEnabled();
    if (enabled) {
        maker.UpdateText();
        maker.Draw(bits, width, height, format, 1, 0);
    }
    return enabled;
}

// Flash and colour change are written into the sample before delivery, so a frame handed over
// afterwards carries the same colours as the output. The caller must hold the sample until this
// returns, because bits is read again after DeliverFrame.
void CFrameHandler::Finish(IMediaSample* sample, BYTE* bits, REFERENCE_TIME start, REFERENCE_TIME stop)
{
    const OutputFrameSize& o = m_out;
    BOOL flashed = m_pHost->ApplyFlash(bits, o.width, o.height, o.stride);
    if (o.colourFactor != 256)
        DesaturateRGB24(bits, o.width, o.height, o.stride, o.colourFactor);
    m_pHost->DeliverFrame(sample, start, stop);
    // A frame that carries the flash is no snapshot; the next one without it is handed over.
    if (!flashed) {
        // Above VGA size no stamp is drawn, so the flag is 0 there even when the stamp is enabled.
        BYTE stamp = IsAboveVga(o.width, o.height) ? 0 : m_pHost->TimeStamp().IsEnabled();
        m_pHost->HandOverFrame(bits, o.stride * o.height, stamp);
    }
}

// A failed size check drops the frame but still returns 1; 0 is kept for a missing output sample.
// The sample obtained here is released on both paths.
template <typename Fill>
int CFrameHandler::DeliverInNewSample(const ZVFrameRecord* record, int srcStride, REFERENCE_TIME start,
                                      REFERENCE_TIME stop, Fill fill)
{
    IMediaSample* sample = NULL;
    int size = 0;
    BYTE* bits = NULL;
    if (FAILED(m_pHost->GetOutputBuffer(&sample, &size, &bits)))
        return 0;
    const int bytes = m_out.stride * m_out.height;
    // The products are formed in 64 bits so that a large size cannot wrap and pass the check. A
    // 640 x 480 RGB24 output needs 1920 * 480 = 921600 bytes.
    if (static_cast<long long>(m_out.stride) * m_out.height <= size
        && static_cast<long long>(srcStride) * record->height <= record->size) {
        fill(bits);
        sample->SetActualDataLength(bytes);
        Finish(sample, bits, start, stop);
    }
    sample->Release();
    return 1;
}

// The stamp is drawn after scaling, so its text keeps its size whatever the camera's resolution.
// Canvas, overlay and host effects are not applied on this path.
int CFrameHandler::DeliverScaled(const ZVFrameRecord* record, int bytesPerPixel, REFERENCE_TIME start,
                                 REFERENCE_TIME stop, BOOL stamp)
{
    const int srcStride = bytesPerPixel == 4 ? record->width * 4 : Rgb24Stride(record->width);
    return DeliverInNewSample(record, srcStride, start, stop, [&](BYTE* bits) {
        m_scaler.Convert(record->bits, record->width, record->height, bytesPerPixel, srcStride, bits, m_out.width,
                         m_out.height, 3, m_out.stride);
        if (stamp)
            DrawStamp(bits, m_out.width, m_out.height, PixelFormat24bppRGB);
    });
}

BOOL CFrameHandler::IsOutputSize(const ZVFrameRecord* record) const
{
    return record->width == m_out.width && record->height == m_out.height;
}

void CFrameHandler::PackToOutput(const BYTE* frame, BYTE* bits) const
{
    PackRGB32ToRGB24(frame, m_out.width, m_out.height, m_out.width * 4, bits, m_out.width, m_out.height,
                     m_out.stride);
}

// Works inside the renderer's own sample; a new one is taken only when the frame has to be scaled.
int CInPlaceFrameHandler::Process(ZVFrameRecord* record, REFERENCE_TIME start, REFERENCE_TIME stop)
{
    BeginFrame();
    if (!IsOutputSize(record))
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
    BeginFrame();
    if (!IsOutputSize(record))
        return DeliverScaled(record, 3, start, stop, FALSE);
    Finish(record->sample, record->bits, start, stop);
    return 1;
}

int CCopyFrameHandler::Process(ZVFrameRecord* record, REFERENCE_TIME start, REFERENCE_TIME stop)
{
    BeginFrame();
    if (!IsOutputSize(record))
        return DeliverScaled(record, 4, start, stop, TRUE);
    // Decided before the output sample is requested; the fill function below relies on this result
    // and on the state fields set with it.
    BOOL full = NeedsEffects(FALSE, start);
    const int width = record->width;
    const int height = record->height;
    return DeliverInNewSample(record, width * 4, start, stop, [&](BYTE* bits) {
        if (full) {
            Compose(record->bits, 4, width, height, bits, start);
        } else if (freeHand || overlay) {
            // The overlay alone goes over the stamp; with drawing the layer holds the stamp.
            if (!freeHand)
                DrawStamp(record->bits, width, height, PixelFormat32bppRGB);
            {
                // BlendLayers needs the effect lock, but packing does not, so the lock ends with
                // this block.
                CAutoLock lock(&m_pHost->EffectLock());
                BlendLayers(record->bits, width, height);
            }
            PackToOutput(record->bits, bits);
        } else {
            PackToOutput(record->bits, bits);
            DrawStamp(bits, width, height, PixelFormat24bppRGB);
        }
    });
}

// NeedsEffects is not called, so the effect fields keep their zeros from construction and the
// frame is only packed or scaled.
int CCopyLargeFrameHandler::Process(ZVFrameRecord* record, REFERENCE_TIME start, REFERENCE_TIME stop)
{
    BeginFrame();
    if (!IsOutputSize(record))
        return DeliverScaled(record, 4, start, stop, FALSE);
    return DeliverInNewSample(record, record->width * 4, start, stop,
                              [&](BYTE* bits) { PackToOutput(record->bits, bits); });
}

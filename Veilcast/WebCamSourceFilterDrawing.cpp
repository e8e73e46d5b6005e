// ITimeStampMaker and IFreeHandDrawer of the virtual camera filter: forwarders to the embedded
// objects that mark what the frame pipeline must draw again.
#include "Veilcast/WebCamSourceFilter.h"

// Forwards time stamp calls to m_timeStamp and drawing calls to m_drawer. Calls that change the
// stamp's state, format, font or position first raise m_bTimeStampChanged, and calls that change
// the canvas first raise m_bCanvasRedraw. The two flags are separate, so a pen stroke does not
// mark the time stamp as changed. Getters and the pen, eraser and stamp settings raise neither. A
// new forwarder that alters visible content must raise the matching flag as well.
STDMETHODIMP_(void) CWebCamSourceFilter::Enable(BOOL enable)
{
    m_bTimeStampChanged = 1;
    m_timeStamp.Enable(enable);
}

STDMETHODIMP_(BYTE) CWebCamSourceFilter::IsEnabled()
{
    return m_timeStamp.IsEnabled();
}

STDMETHODIMP_(void) CWebCamSourceFilter::SetFormat(const TimeStampFormat* format)
{
    m_bTimeStampChanged = 1;
    m_timeStamp.SetFormat(format);
}

STDMETHODIMP_(void) CWebCamSourceFilter::GetFormat(TimeStampFormat* format)
{
    m_timeStamp.GetFormat(format);
}

STDMETHODIMP CWebCamSourceFilter::SetFont(const TimeStampFont* font)
{
    // The flag goes up whatever the result, so a refused font still marks the stamp as changed.
    m_bTimeStampChanged = 1;
    return m_timeStamp.SetFont(font);
}

STDMETHODIMP_(void) CWebCamSourceFilter::GetFont(TimeStampFont* font)
{
    m_timeStamp.GetFont(font);
}

STDMETHODIMP_(float*) CWebCamSourceFilter::GetPosition(float pos[2])
{
    return m_timeStamp.GetPosition(pos);
}

STDMETHODIMP CWebCamSourceFilter::SetPosition(const float pos[2])
{
    m_bTimeStampChanged = 1;
    return m_timeStamp.SetPosition(pos);
}

STDMETHODIMP CWebCamSourceFilter::Draw(BYTE* bits, int width, int height, Gdiplus::PixelFormat format, DWORD flags,
                                       BYTE force)
{
    // Draw and UpdateText leave m_bTimeStampChanged alone, as they change none of the settings it
    // stands for.
    return m_timeStamp.Draw(bits, width, height, format, flags, force);
}

STDMETHODIMP CWebCamSourceFilter::UpdateText()
{
    return m_timeStamp.UpdateText();
}

STDMETHODIMP_(void) CWebCamSourceFilter::GetText(WCHAR* dst)
{
    m_timeStamp.GetText(dst);
}

STDMETHODIMP CWebCamSourceFilter::CreateCanvas(int width, int height)
{
    // A new canvas replaces the drawn content, so it counts as a change just as a stroke does.
    m_bCanvasRedraw = 1;
    return m_drawer.CreateCanvas(width, height);
}

STDMETHODIMP CWebCamSourceFilter::GetCanvasSize(int* width, int* height)
{
    return m_drawer.GetCanvasSize(width, height);
}

STDMETHODIMP CWebCamSourceFilter::ClearCanvas()
{
    m_bCanvasRedraw = 1;
    return m_drawer.ClearCanvas();
}

STDMETHODIMP CWebCamSourceFilter::GetCanvasBufferSize(DWORD* bytes)
{
    return m_drawer.GetCanvasBufferSize(bytes);
}

STDMETHODIMP CWebCamSourceFilter::GetCanvasBits(BYTE* dst)
{
    return m_drawer.GetCanvasBits(dst);
}

STDMETHODIMP CWebCamSourceFilter::SaveCanvas(LPCWSTR path)
{
    return m_drawer.SaveCanvas(path);
}

STDMETHODIMP CWebCamSourceFilter::SetPenWidth(float width)
{
    return m_drawer.SetPenWidth(width);
}

STDMETHODIMP CWebCamSourceFilter::GetPenWidth(float* width)
{
    return m_drawer.GetPenWidth(width);
}

STDMETHODIMP CWebCamSourceFilter::SetPenColor(const Gdiplus::ARGB* colour)
{
    // NULL cannot be remapped, so it is passed on for the drawer to answer.
    if (colour == NULL)
        return m_drawer.SetPenColor(NULL);
    // The remapping goes into a local copy, leaving the caller's colour untouched. It uses the
    // output format in force at this moment.
    Gdiplus::ARGB remapped = m_outputFormat.RemapColour(*colour);
    return m_drawer.SetPenColor(&remapped);
}

STDMETHODIMP CWebCamSourceFilter::GetPenColor(Gdiplus::ARGB* colour)
{
    // Gives the drawer's own colour without undoing the remapping, so it can differ from the one
    // passed to SetPenColor.
    return m_drawer.GetPenColor(colour);
}

STDMETHODIMP CWebCamSourceFilter::SetEraserWidth(float width)
{
    return m_drawer.SetEraserWidth(width);
}

STDMETHODIMP CWebCamSourceFilter::GetEraserWidth(float* width)
{
    return m_drawer.GetEraserWidth(width);
}

STDMETHODIMP CWebCamSourceFilter::PenDown(float x, float y)
{
    m_bCanvasRedraw = 1;
    return m_drawer.PenDown(x, y);
}

STDMETHODIMP CWebCamSourceFilter::PenUp(float x, float y)
{
    m_bCanvasRedraw = 1;
    return m_drawer.PenUp(x, y);
}

STDMETHODIMP CWebCamSourceFilter::EraserDown(float x, float y)
{
    m_bCanvasRedraw = 1;
    return m_drawer.EraserDown(x, y);
}

STDMETHODIMP CWebCamSourceFilter::EraserUp(float x, float y)
{
    m_bCanvasRedraw = 1;
    return m_drawer.EraserUp(x, y);
}

STDMETHODIMP CWebCamSourceFilter::MoveTo(float x, float y)
{
    // No pen state is checked here, so each move asks for a redraw, whether or not it draws
    // anything.
    m_bCanvasRedraw = 1;
    return m_drawer.MoveTo(x, y);
}

STDMETHODIMP CWebCamSourceFilter::SetStampImage(LPCWSTR path)
{
    return m_drawer.SetStampImage(path);
}

STDMETHODIMP CWebCamSourceFilter::SetStampSize(float widthFactor, float heightFactor)
{
    return m_drawer.SetStampSize(widthFactor, heightFactor);
}

STDMETHODIMP CWebCamSourceFilter::DrawStamp(float x, float y, const Gdiplus::ARGB* colour)
{
    m_bCanvasRedraw = 1;
    if (colour == NULL)
        return m_drawer.DrawStamp(x, y, NULL);
    // Same remapping as in SetPenColor, so stamps and strokes of one colour match in the output.
    Gdiplus::ARGB remapped = m_outputFormat.RemapColour(*colour);
    return m_drawer.DrawStamp(x, y, &remapped);
}

/*
 * Keeps the picture geometry, frame times, requested size and colour remap that the pins and other
 * threads share. A connected type or the camera's format overwrites the geometry, while a
 * requested size is only stored for comparison and changes nothing else. Each public method that
 * touches the members takes m_csFormat, so values that belong together should be fetched in one
 * call, as Frame does, rather than through several getters.
 */
#include "Veilcast/OutputFormat.h"

#include <dvdmedia.h>
#include <stdlib.h>

#include "Veilcast/BitmapStride.h"

const BITMAPINFOHEADER* VideoHeader(const AM_MEDIA_TYPE& type)
{
    if (type.pbFormat == NULL)
        return NULL;
    // The length is checked before the cast, since a format block may be shorter than its format
    // type implies.
    if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER))
        return &reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
    if (type.formattype == FORMAT_VideoInfo2 && type.cbFormat >= sizeof(VIDEOINFOHEADER2))
        return &reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader;
    return NULL;
}

// The defaults describe a 320 x 240 picture: 320 pixels of 3 bytes give a stride of 960. Durations
// are in units of 100 ns, so 333333 is about 30 frames a second.
COutputFormat::COutputFormat()
    : m_nWidth(320),
      m_nHeight(240),
      m_nStride(960),
      m_nAspectX(4),
      m_nAspectY(3),
      m_rtOutputFrameDuration(333333),
      m_rtConnectedFrameDuration(333333),
      m_rtSampleFrameDuration(333333),
      m_nRequestedWidth(320),
      m_nRequestedHeight(240),
      m_bSizeRequested(FALSE),
      m_nColourFactor(256),
      m_fColourScale(160.0f / 180.0f)
{
}

// The caller must hold m_csFormat. Width, height and stride change together here so that the
// stride always belongs to the width.
void COutputFormat::__SetSize(int width, int height)
{
    m_nWidth = width;
    m_nHeight = height;
    m_nStride = Rgb24Stride(width);
}

void COutputFormat::TakeConnectedType(const CMediaType& type, BOOL fixedRate)
{
    const BITMAPINFOHEADER* header = VideoHeader(type);
    if (header == NULL)
        return;
    CAutoLock lock(&m_csFormat);
    // biHeight is stored with its sign, unlike in TakeCameraFormat, which takes the absolute
    // value.
    __SetSize(header->biWidth, header->biHeight);
    REFERENCE_TIME duration;
    if (type.formattype == FORMAT_VideoInfo) {
        m_nAspectX = header->biWidth;
        m_nAspectY = header->biHeight;
        duration = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame;
    } else {
        // VideoHeader accepts just two format types, so this branch can only be FORMAT_VideoInfo2,
        // which carries an aspect ratio of its own.
        const auto* info2 = reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat);
        m_nAspectX = static_cast<int>(info2->dwPictAspectRatioX);
        m_nAspectY = static_cast<int>(info2->dwPictAspectRatioY);
        duration = info2->AvgTimePerFrame;
    }
    m_rtConnectedFrameDuration = duration;
    // With fixedRate, a type of 333333 is output at 666666, about 15 frames a second, while the
    // connected duration keeps the type's own 333333.
    m_rtOutputFrameDuration = fixedRate ? kIMModeFrameDuration : duration;
    m_rtSampleFrameDuration = m_rtOutputFrameDuration;
}

void COutputFormat::TakeCameraFormat(const AM_MEDIA_TYPE& type)
{
    if (type.formattype != FORMAT_VideoInfo || type.pbFormat == NULL || type.cbFormat < sizeof(VIDEOINFOHEADER))
        return;
    const VIDEOINFOHEADER* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    CAutoLock lock(&m_csFormat);
    __SetSize(info->bmiHeader.biWidth, abs(info->bmiHeader.biHeight));
    // Only the sample duration follows the camera; the output and connected durations keep their
    // values.
    m_rtSampleFrameDuration = info->AvgTimePerFrame;
    m_nAspectX = m_nWidth;
    m_nAspectY = m_nHeight;
}

void COutputFormat::SetConnectedFrameDuration(REFERENCE_TIME duration)
{
    CAutoLock lock(&m_csFormat);
    // The output and sample durations are left alone, so this does not alter the timing of the
    // main output.
    m_rtConnectedFrameDuration = duration;
}

OutputFrameSize COutputFormat::Frame() const
{
    CAutoLock lock(&m_csFormat);
    // Copied under a single lock, so a caller never pairs a new width with an old stride.
    OutputFrameSize frame = { m_nWidth, m_nHeight, m_nStride, m_nColourFactor };
    return frame;
}

void COutputFormat::GetAspect(int* x, int* y) const
{
    CAutoLock lock(&m_csFormat);
    *x = m_nAspectX;
    *y = m_nAspectY;
}

REFERENCE_TIME COutputFormat::OutputFrameDuration() const
{
    CAutoLock lock(&m_csFormat);
    return m_rtOutputFrameDuration;
}

REFERENCE_TIME COutputFormat::ConnectedFrameDuration() const
{
    CAutoLock lock(&m_csFormat);
    return m_rtConnectedFrameDuration;
}

REFERENCE_TIME COutputFormat::SampleFrameDuration() const
{
    CAutoLock lock(&m_csFormat);
    return m_rtSampleFrameDuration;
}

void COutputFormat::RequestSize(int width, int height)
{
    CAutoLock lock(&m_csFormat);
    m_nRequestedWidth = width;
    m_nRequestedHeight = height;
    m_bSizeRequested = TRUE;
}

void COutputFormat::ClearRequestedSize()
{
    CAutoLock lock(&m_csFormat);
    // The old numbers stay in place, but IsRequestedSize tests the flag first and so ignores them.
    m_bSizeRequested = FALSE;
}

BOOL COutputFormat::IsSizeRequested() const
{
    CAutoLock lock(&m_csFormat);
    return m_bSizeRequested;
}

BOOL COutputFormat::IsRequestedSize(int width, int height) const
{
    CAutoLock lock(&m_csFormat);
    return m_bSizeRequested && width == m_nRequestedWidth && height == m_nRequestedHeight;
}

void COutputFormat::SetColourFactor(int factor)
{
    CAutoLock lock(&m_csFormat);
    m_nColourFactor = factor;
}

void COutputFormat::SetColourScale(float scale)
{
    CAutoLock lock(&m_csFormat);
    m_fColourScale = scale;
}

int COutputFormat::ColourFactor() const
{
    CAutoLock lock(&m_csFormat);
    return m_nColourFactor;
}

Gdiplus::ARGB COutputFormat::RemapColour(Gdiplus::ARGB colour) const
{
    float scale;
    {
        // Factor and scale are read under one lock, and the arithmetic then runs on the copy. The
        // factor acts only as a switch here: 256 returns the colour untouched, and any other value
        // applies the scale.
        CAutoLock lock(&m_csFormat);
        if (m_nColourFactor == 256)
            return colour;
        scale = m_fColourScale;
    }
    auto remap = [scale](DWORD component) -> DWORD {
        // The cast drops the fraction: at the default scale of 160/180, 255 becomes 226.67 and
        // then 226, so opaque white 0xFFFFFFFF turns into 0xFFE2E2E2.
        int value = static_cast<int>(component * scale);
        // A scale above 1 would wrap bright colours to dark ones; they stay at full strength.
        if (value > 255)
            value = 255;
        if (value < 0)
            value = 0;
        return static_cast<DWORD>(value);
    };
    // Alpha bypasses the remap, so transparency is unchanged.
    DWORD a = (colour >> 24) & 0xFF;
    DWORD r = remap((colour >> 16) & 0xFF);
    DWORD g = remap((colour >> 8) & 0xFF);
    DWORD b = remap(colour & 0xFF);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// What the output pin delivers: size, stride, aspect and frame durations of the connection (or
// of the camera's format before one), the size asked for through IAMStreamConfig, and the
// colour remap of the host program. Written under the filter lock (connection, format set,
// camera choice); its own lock, a leaf, keeps every read whole against the camera thread, the
// pin's thread and the channel threads.
#pragma once
#include <windows.h>
#include <gdiplus.h>

#include "Platform/DShow/Streams.h"

// The bitmap header of a video format block, NULL when the block is missing or too short.
const BITMAPINFOHEADER* VideoHeader(const AM_MEDIA_TYPE& type);

// One output frame: bottom-up RGB24 of width x height with rows of stride bytes, and the colour
// factor it is given (256: full colour).
struct OutputFrameSize
{
    int width;
    int height;
    int stride;
    int colourFactor;
    LONGLONG ImageBytes() const { return static_cast<LONGLONG>(stride) * height; }
};

// Frame time of IM mode when the fixed frame rate is used there.
const REFERENCE_TIME kIMModeFrameDuration = 666666;

class COutputFormat
{
public:
    COutputFormat();

    // The connected type (FORMAT_VideoInfo or FORMAT_VideoInfo2) becomes the output; with
    // fixedRate its frames are timed at kIMModeFrameDuration. Without a video header nothing
    // changes.
    void TakeConnectedType(const CMediaType& type, BOOL fixedRate);
    // The camera's current format (FORMAT_VideoInfo) as the output before a connection.
    void TakeCameraFormat(const AM_MEDIA_TYPE& type);
    // The frame time of the type a pin offers for connection.
    void SetConnectedFrameDuration(REFERENCE_TIME duration);

    // The size, stride and colour factor, read together.
    OutputFrameSize Frame() const;
    void GetAspect(int* x, int* y) const;
    // Frame time given to the inner graph and used for sample times.
    REFERENCE_TIME OutputFrameDuration() const;
    // AvgTimePerFrame of the connected type.
    REFERENCE_TIME ConnectedFrameDuration() const;
    REFERENCE_TIME SampleFrameDuration() const;

    // The size set through IAMStreamConfig::SetFormat.
    void RequestSize(int width, int height);
    void ClearRequestedSize();
    BOOL IsSizeRequested() const;
    // TRUE when a size was requested and it is width x height.
    BOOL IsRequestedSize(int width, int height) const;

    // 256: colours as they are; else they are desaturated and remapped by the scale.
    void SetColourFactor(int factor);
    void SetColourScale(float scale);
    int ColourFactor() const;
    Gdiplus::ARGB RemapColour(Gdiplus::ARGB colour) const;

private:
    void __SetSize(int width, int height);

    mutable CCritSec m_csFormat;
    int m_nWidth;
    int m_nHeight;
    int m_nStride;
    int m_nAspectX;
    int m_nAspectY;
    REFERENCE_TIME m_rtOutputFrameDuration;
    REFERENCE_TIME m_rtConnectedFrameDuration;
    REFERENCE_TIME m_rtSampleFrameDuration;
    int m_nRequestedWidth;
    int m_nRequestedHeight;
    BOOL m_bSizeRequested;
    int m_nColourFactor;
    float m_fColourScale;
};

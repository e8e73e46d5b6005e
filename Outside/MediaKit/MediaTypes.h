// Building and reading the uncompressed media types of the stand-in filters.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include "Outside/MediaKit/PixelFormats.h"
#include "Platform/DShow/Streams.h"

// A FORMAT_VideoInfo type of that kind and size (positive height: bottom-up for RGB kinds).
bool MakeVideoType(CMediaType* pmt, PixelKind kind, int width, int height, REFERENCE_TIME avgTimePerFrame);

// The VIDEOINFOHEADER of a FORMAT_VideoInfo (or the leading part of a FORMAT_VideoInfo2) type;
// NULL for anything else or a short block.
const BITMAPINFOHEADER* VideoHeader(const AM_MEDIA_TYPE* pmt);
REFERENCE_TIME VideoFrameDuration(const AM_MEDIA_TYPE* pmt);
// The pixel kind of an uncompressed video type whose subtype and header agree; PIXEL_NONE else.
PixelKind VideoPixelKind(const AM_MEDIA_TYPE* pmt);

// The WAVEFORMATEX of a FORMAT_WaveFormatEx type; NULL for anything else or a short block.
const WAVEFORMATEX* WaveFormat(const AM_MEDIA_TYPE* pmt);
// True for integer PCM (WAVE_FORMAT_PCM, or WAVE_FORMAT_EXTENSIBLE with the PCM subformat).
bool IsPcmFormat(const WAVEFORMATEX* pwfx);

// Pieces the uncompressed-video transform stand-ins share: output type checks, the output
// allocator and a type change carried on an output sample.
#pragma once

#include <windows.h>

#include "Outside/MediaKit/PixelFormats.h"
#include "Platform/DShow/Streams.h"

// True when a FORMAT_VideoInfo output type holds a width x height picture: its rcTarget width
// (the header width when rcTarget is empty) is width, its header height is +-height, and the
// header is at least width wide (a renderer may ask for a wider surface).
bool VideoOutputFits(const AM_MEDIA_TYPE* pmtOut, int width, int height);

// A type of that kind with the size and frame duration of the input type; E_OUTOFMEMORY when
// it cannot be built.
HRESULT SameSizeVideoType(const AM_MEDIA_TYPE* pmtIn, PixelKind kind, CMediaType* pmt);

// Asks for at least two buffers of size bytes; E_FAIL when the allocator gives smaller ones.
HRESULT SetVideoBuffers(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp, long size);

// A downstream renderer may change the output type on a sample (a new stride): an uncompressed
// video type found there becomes *pmtOut and the output pin's type.
void TakeSampleVideoType(IMediaSample* pOut, CMediaType* pmtOut, CMediaType* pmtPin);

// The maker's MPEG multiplexer: input pins with the ids "Video In" and "Audio In" (elementary
// streams from the MPEG video encoder and the audio encoder), one output pin with the
// multiplexed stream that the file dump filter writes.
#pragma once

#include <windows.h>
#include <objbase.h>

// Graph name used by the recording graph: "Norvane MPEG Muxer".
DEFINE_GUID(CLSID_NorvaneMpegMuxer, 0x43D7DB82, 0xC1AE, 0x4FBC, 0xB2, 0x9E, 0x96, 0x59, 0xDD, 0x4C, 0x88, 0x9B);

DEFINE_GUID(IID_IMpgMuxer, 0x4D3DD460, 0x6F79, 0x11D3, 0xB1, 0xAB, 0x00, 0x80, 0xC8, 0x4E, 0x9C, 0x15);
DEFINE_GUID(IID_IMpgMuxerRateControl, 0xA43ABAF4, 0x6B39, 0x4D82, 0xAA, 0xBC, 0x30, 0x0E, 0x7A, 0x33, 0x2E, 0xA5);
DEFINE_GUID(IID_IMpgMuxerMaxRate, 0xC17C91AA, 0x7251, 0x4101, 0x98, 0x7E, 0x08, 0x3D, 0x38, 0xB5, 0x8C, 0xDF);

#define MPGMUX_VIDEO_PIN_ID L"Video In"
#define MPGMUX_AUDIO_PIN_ID L"Audio In"

// Stream types (SetStreamType) and system types (SetSystemType) by recording format.
enum
{
    MPGMUX_STREAM_MPEG1 = 1,   // MPEG 1, VCD
    MPGMUX_STREAM_MPEG2 = 2,   // MPEG 2, DVD, SVCD
    MPGMUX_STREAM_H264 = 9,
};
enum
{
    MPGMUX_SYSTEM_MPEG1 = 1,   // MPEG 1 system stream
    MPGMUX_SYSTEM_MPEG2 = 2,   // MPEG 2 program stream
    MPGMUX_SYSTEM_VCD = 3,
    MPGMUX_SYSTEM_SVCD = 6,
    MPGMUX_SYSTEM_H264 = 8,
};

// Slot order is the contract: callers use slots 6, 8, 9 and 10.
struct IMpgMuxer : public IUnknown
{
    // Slot 3.
    virtual HRESULT STDMETHODCALLTYPE GetStreamType(BYTE* pType) = 0;
    // Slot 4.
    virtual HRESULT STDMETHODCALLTYPE GetSystemType(BYTE* pType) = 0;
    // Slot 5: bytes written to the output so far.
    virtual HRESULT STDMETHODCALLTYPE GetBytesWritten(LONGLONG* pBytes) = 0;
    // Slot 6.
    virtual HRESULT STDMETHODCALLTYPE SetStreamType(BYTE type) = 0;
    // Slot 7: the configured bit rates.
    virtual HRESULT STDMETHODCALLTYPE GetBitrates(int* pVideoBitsPerSecond, int* pAudioBitsPerSecond) = 0;
    // Slot 8.
    virtual HRESULT STDMETHODCALLTYPE SetSystemType(BYTE type) = 0;
    // Slot 9.
    virtual HRESULT STDMETHODCALLTYPE SetVideoBitrate(int bitsPerSecond) = 0;
    // Slot 10.
    virtual HRESULT STDMETHODCALLTYPE SetAudioBitrate(int bitsPerSecond) = 0;
};

// Slot order is the contract: callers use slot 5.
struct IMpgMuxerRateControl : public IUnknown
{
    // Slot 3.
    virtual HRESULT STDMETHODCALLTYPE GetMuxRate(int* pBitsPerSecond) = 0;
    // Slot 4: a fixed multiplex rate in bits per second (0: computed from the streams).
    virtual HRESULT STDMETHODCALLTYPE SetMuxRate(int bitsPerSecond) = 0;
    // Slot 5: 1 switches variable-rate multiplexing on, 0 off.
    virtual HRESULT STDMETHODCALLTYPE SetVariableRate(int enable) = 0;
};

// Slot order is the contract: callers use slot 3.
struct IMpgMuxerMaxRate : public IUnknown
{
    // Slot 3: the peak video bit rate the multiplexer plans buffers for.
    virtual HRESULT STDMETHODCALLTYPE SetMaxVideoBitrate(int bitsPerSecond) = 0;
    // Slot 4.
    virtual HRESULT STDMETHODCALLTYPE GetMaxVideoBitrate(int* pBitsPerSecond) = 0;
};

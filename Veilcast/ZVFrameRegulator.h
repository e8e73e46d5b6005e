// The outside video regulator's frame interface: scales one RGB32 block into another.
// The class is the regulator component {6BF74C04-193B-4BA9-AA68-7285EC351086}; it is
// created in-process and may be missing, in which case its users do nothing.
//
// Slot order is the binary contract (IUnknown takes slots 0 to 2):
//   3 Configure, 4 SetCropMode, 5 GetCropMode, 6 SetScaleMode, 7 GetScaleMode,
//   8 SetHorizontalFlip, 9 GetHorizontalFlip, 10 SetVerticalFlip, 11 GetVerticalFlip,
//   12 SetSourceOffset, 13 GetSourceOffset, 14 SetTargetOffset, 15 GetTargetOffset,
//   16 Process.
// The ids are instantiated once, in ZVFrameRegulator.cpp of VeilcastCore; a module that
// does not link VeilcastCore instantiates them itself (initguid.h before this header).
#pragma once
#include <windows.h>
#include <unknwn.h>

// {6BF74C04-193B-4BA9-AA68-7285EC351086} the video regulator (also a DirectShow filter).
DEFINE_GUID(CLSID_ZVVideoRegulator,
    0x6bf74c04, 0x193b, 0x4ba9, 0xaa, 0x68, 0x72, 0x85, 0xec, 0x35, 0x10, 0x86);
// {F55C11FC-FDB8-4975-BF64-ED3958FC9A80}
DEFINE_GUID(IID_IZVFrameRegulator,
    0xf55c11fc, 0xfdb8, 0x4975, 0xbf, 0x64, 0xed, 0x39, 0x58, 0xfc, 0x9a, 0x80);

// Format code of a Configure side: 32-bit pixels B, G, R, A.
#define ZVFR_FORMAT_RGB32 2

struct IZVFrameRegulator : public IUnknown
{
    // Describes the source and the target block. format: ZVFR_FORMAT_RGB32. stride: signed
    // bytes from one row to the next, walking from the block pointer given to Process.
    // topDown: 1 when the block pointer is the picture's top row, 0 when it is the bottom
    // row; the picture is turned upside down when the two sides differ.
    virtual HRESULT STDMETHODCALLTYPE Configure(int inFormat, int inWidth, int inHeight,
        int inStride, int inTopDown, int outFormat, int outWidth, int outHeight,
        int outStride, int outTopDown) = 0;
    // 0: the whole source; other values are reserved.
    virtual HRESULT STDMETHODCALLTYPE SetCropMode(int mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCropMode(int* mode) = 0;
    // 0: nearest pixel, 1: bilinear.
    virtual HRESULT STDMETHODCALLTYPE SetScaleMode(int mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetScaleMode(int* mode) = 0;
    // Non-zero mirrors the target left to right.
    virtual HRESULT STDMETHODCALLTYPE SetHorizontalFlip(int on) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHorizontalFlip(int* on) = 0;
    // Non-zero turns the target upside down (on top of the topDown rule).
    virtual HRESULT STDMETHODCALLTYPE SetVerticalFlip(int on) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVerticalFlip(int* on) = 0;
    // Top-left pixel of the source area read (0, 0 = the block's first pixel).
    virtual HRESULT STDMETHODCALLTYPE SetSourceOffset(int x, int y) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSourceOffset(int* x, int* y) = 0;
    // Top-left pixel of the target area written.
    virtual HRESULT STDMETHODCALLTYPE SetTargetOffset(int x, int y) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTargetOffset(int* x, int* y) = 0;
    // Scales the configured source block into the configured target block.
    virtual HRESULT STDMETHODCALLTYPE Process(const BYTE* src, BYTE* dst) = 0;
};

#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(IZVFrameRegulator,
    0xf55c11fc, 0xfdb8, 0x4975, 0xbf, 0x64, 0xed, 0x39, 0x58, 0xfc, 0x9a, 0x80)
#endif

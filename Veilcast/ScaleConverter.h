// Scale and convert between RGB24 (3 bytes per pixel) and RGB32 (4 bytes per pixel) with
// the bilinear scaler. Keeps its buffers between calls; not for concurrent use.
#pragma once
#include <windows.h>
#include "Veilcast/BilinearScaler.h"

class CFrameBuffer;

class CScaleConverter
{
public:
    CScaleConverter();
    ~CScaleConverter();

    CScaleConverter(const CScaleConverter&) = delete;
    CScaleConverter& operator=(const CScaleConverter&) = delete;

    // Bytes per pixel 4 is RGB32, every other value RGB24. Strides are signed: the last row
    // of a bottom-up frame with minus its stride gives a top-down result. S_OK; E_POINTER,
    // E_INVALIDARG (a size not positive), E_OUTOFMEMORY; the destination is then untouched.
    HRESULT Convert(const BYTE* src, int srcWidth, int srcHeight, int srcBytesPerPixel,
        int srcStride, BYTE* dst, int dstWidth, int dstHeight, int dstBytesPerPixel,
        int dstStride);
    // Deletes both frame buffers and releases the scaler.
    void Release();

private:
    CFrameBuffer* m_pSource;   // a 24-bit source expanded to RGB32
    CFrameBuffer* m_pScaled;   // the scaled picture before packing to RGB24
    CBilinearScaler m_scaler;
};

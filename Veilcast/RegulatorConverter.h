// Scale and convert between RGB24 and RGB32 through the outside video regulator. Without
// a regulator (class not registered) every call does nothing. Not for concurrent use.
#pragma once
#include <windows.h>
#include "Veilcast/ZVFrameRegulator.h"

class CRegulatorConverter
{
public:
    // Creates the regulator in-process (COM must be initialised on this thread).
    CRegulatorConverter();
    // Uses the given regulator (a reference is taken; NULL: none).
    explicit CRegulatorConverter(IZVFrameRegulator* regulator);
    ~CRegulatorConverter();

    CRegulatorConverter(const CRegulatorConverter&) = delete;
    CRegulatorConverter& operator=(const CRegulatorConverter&) = delete;

    BOOL HasRegulator() const { return m_pRegulator != NULL; }

    // Bytes per pixel 4 is RGB32, every other value RGB24 (as for CScaleConverter). Strides are signed. S_OK or the
    // regulator's failure; E_FAIL without a regulator; E_POINTER, E_INVALIDARG,
    // E_OUTOFMEMORY. The destination is untouched on failure.
    HRESULT Convert(const BYTE* src, int srcWidth, int srcHeight, int srcBytesPerPixel,
        int srcStride, BYTE* dst, int dstWidth, int dstHeight, int dstBytesPerPixel,
        int dstStride);

private:
    int m_nInWidth;
    int m_nInHeight;
    int m_nInStride;
    int m_nOutWidth;
    int m_nOutHeight;
    int m_nOutStride;
    BYTE* m_pInBlock;
    BYTE* m_pOutBlock;
    IZVFrameRegulator* m_pRegulator;
};

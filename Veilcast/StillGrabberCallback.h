// Receives the camera's still pictures from the Sample Grabber of the still branch and saves the
// last one as a picture file. Lives inside its CDeviceGraph and counts no references.
#pragma once
#include <windows.h>
#include <qedit.h>

#include "Platform/Com/CritSec.h"

// Pixel kinds of a still format.
enum StillKind { kStillRgb24 = 0, kStillRgb32 = 1, kStillYuy2 = 2, kStillNone = 3 };

// Width and height of a VideoInfo or VideoInfo2 type (height as biHeight gives it); false for a
// NULL type or any other format block. Both are 0 first.
bool GetVideoSize(const AM_MEDIA_TYPE* type, int* width, int* height);

class CStillGrabberCallback : public ISampleGrabberCB
{
public:
    CStillGrabberCallback();
    ~CStillGrabberCallback();

    CStillGrabberCallback(const CStillGrabberCallback&) = delete;
    CStillGrabberCallback& operator=(const CStillGrabberCallback&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 2; }
    STDMETHODIMP SampleCB(double time, IMediaSample* sample) override;
    STDMETHODIMP BufferCB(double time, BYTE* buffer, long length) override;

    // The still format: height negative for a top-down RGB picture.
    HRESULT SetFormat(int width, int height, int kind);
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    int Kind() const { return m_nKind; }

    // Signalled (auto reset) by each still sample.
    HANDLE Event() const { return m_hEvent; }
    // Saves the last sample to path by its extension: mirror exchanges left and right, flip
    // turns the picture upside down. E_FAIL without a sample or when it is shorter than the
    // format, E_NOTIMPL for a format without kind.
    HRESULT SaveStillImage(LPCWSTR path, BYTE mirror, BYTE flip);
    double SampleTime();

private:
    HANDLE m_hEvent;
    int m_nWidth;
    int m_nHeight;
    double m_dSampleTime;
    int m_nCapacity;
    BYTE* m_pBuffer;
    int m_nLength;          // bytes of the last sample
    int m_nKind;
    BYTE* m_pConversion;    // RGB24 rows of a YUY2 picture
    CCritSec m_csBuffer;    // the streaming thread's copy against the save's read
    CCritSec m_csFormat;
};

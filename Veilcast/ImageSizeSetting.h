// A width and height set by one thread and read by another, under a lock of its own: the image
// formats of channels 2 and 3, set by channel commands and read by the image threads.
#pragma once
#include <windows.h>

#include "Platform/Com/CritSec.h"

class CImageSizeSetting
{
public:
    CImageSizeSetting(int width, int height) : m_nWidth(width), m_nHeight(height) {}

    void Set(int width, int height)
    {
        CAutoLock lock(&m_cs);
        m_nWidth = width;
        m_nHeight = height;
    }
    void Get(int* width, int* height) const
    {
        CAutoLock lock(&m_cs);
        *width = m_nWidth;
        *height = m_nHeight;
    }

private:
    mutable CCritSec m_cs;
    int m_nWidth;
    int m_nHeight;
};

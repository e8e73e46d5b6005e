// The 640 x 480 limit of the virtual camera: effects, the face tracker and the drawing canvas
// work at most at this size, larger outputs need high resolution allowed, and the MJPG pin
// serves outputs larger in both directions.
#pragma once

const int kVgaWidth = 640;
const int kVgaHeight = 480;

// Wider or higher than 640 x 480.
inline bool IsAboveVga(int width, int height)
{
    return width > kVgaWidth || height > kVgaHeight;
}

// Wider and higher than 640 x 480.
inline bool IsAboveVgaBothWays(int width, int height)
{
    return width > kVgaWidth && height > kVgaHeight;
}

// A size above 640 x 480 becomes 640 x 480.
inline void CapToVga(int* width, int* height)
{
    if (IsAboveVga(*width, *height)) {
        *width = kVgaWidth;
        *height = kVgaHeight;
    }
}

// Saving bitmaps as picture files through the GDI+ encoders.
#pragma once

#include <windows.h>

// Save format codes of SaveBitmapToFile.
enum
{
    IMAGE_FORMAT_GIF = 2,
    IMAGE_FORMAT_BMP = 6,
    IMAGE_FORMAT_JPEG = 10,
    IMAGE_FORMAT_PNG = 75,
};

// Index of the installed encoder whose MIME type equals mimeType exactly, with
// its class id in out; -1 when none.
int GetEncoderClsid(LPCWSTR mimeType, CLSID* out);
// Saves bitmap in the format of code (see above); E_FAIL for another code, and
// the failure when the picture could not be written. dc gives the halftone palette
// (the screen when NULL). GIF pictures are written through 8-bit indexed colour.
HRESULT SaveBitmapToFile(HDC dc, HBITMAP bitmap, LPCWSTR path, int format);
// A 32-bit DIB section saved as PNG with its alpha (opaque when it holds no alpha at all).
HRESULT SavePngFile(HBITMAP dib, LPCWSTR path);
HRESULT SaveJpegFile(HBITMAP bitmap, LPCWSTR path);
// The format chosen by the file extension: .jpg/.jpeg, .png, .bmp, .gif, .tif/.tiff.
HRESULT SaveBitmapByExtension(HBITMAP bitmap, LPCWSTR path);

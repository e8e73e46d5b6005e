// Count-down pictures for tests, written as PNG files in a chosen pixel format: frame i has the
// left half of its lower half in the colour of its third of the count-down (red, green, blue) and
// the rest transparent (formats with alpha) or black (the others). Also the owner window whose
// timer drives a count-down, as the main frame's does.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
#include <shlwapi.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "Program/Component/CountDown.h"

namespace CountDownTest
{

inline COLORREF PhaseColour(int frame)
{
    return frame < 24 ? RGB(255, 0, 0) : frame < 48 ? RGB(0, 255, 0) : RGB(0, 0, 255);
}

inline bool PngEncoder(CLSID* clsid)
{
    UINT count = 0, size = 0;
    Gdiplus::GetImageEncodersSize(&count, &size);
    std::vector<BYTE> buffer(size);
    Gdiplus::ImageCodecInfo* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (size == 0 || Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok)
        return false;
    for (UINT i = 0; i < count; ++i)
        if (wcscmp(codecs[i].MimeType, L"image/png") == 0) {
            *clsid = codecs[i].Clsid;
            return true;
        }
    return false;
}

inline bool HasAlpha(Gdiplus::PixelFormat format)
{
    return (format & PixelFormatAlpha) != 0;
}

// One picture of width x height in format; FALSE when GDI+ cannot make or save it.
inline bool WritePicture(const std::wstring& path, int width, int height, Gdiplus::PixelFormat format, COLORREF left)
{
    CLSID png;
    if (!PngEncoder(&png))
        return false;
    if (format == PixelFormat8bppIndexed) {
        const int stride = (width + 3) & ~3;
        std::vector<BYTE> pixels(static_cast<size_t>(stride) * height, 0);
        for (int y = height / 2; y < height; ++y)
            for (int x = 0; x < width / 2; ++x)
                pixels[static_cast<size_t>(y) * stride + x] = 1;
        Gdiplus::Bitmap bitmap(width, height, stride, PixelFormat8bppIndexed, pixels.data());
        std::vector<BYTE> paletteBytes(sizeof(Gdiplus::ColorPalette) + sizeof(Gdiplus::ARGB) * 2);
        Gdiplus::ColorPalette* palette = reinterpret_cast<Gdiplus::ColorPalette*>(paletteBytes.data());
        palette->Flags = 0;
        palette->Count = 2;
        palette->Entries[0] = 0xFF000000;
        palette->Entries[1] = 0xFF000000 | (GetRValue(left) << 16) | (GetGValue(left) << 8) | GetBValue(left);
        bitmap.SetPalette(palette);
        return bitmap.Save(path.c_str(), &png, NULL) == Gdiplus::Ok;
    }
    Gdiplus::Bitmap bitmap(width, height, format);
    if (bitmap.GetLastStatus() != Gdiplus::Ok)
        return false;
    const Gdiplus::Color fill(255, GetRValue(left), GetGValue(left), GetBValue(left));
    const Gdiplus::Color rest = HasAlpha(format) ? Gdiplus::Color(0, 0, 0, 0) : Gdiplus::Color(255, 0, 0, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.SetPixel(x, y, x < width / 2 && y >= height / 2 ? fill : rest);
    return bitmap.Save(path.c_str(), &png, NULL) == Gdiplus::Ok;
}

// The 72 pictures "10001.png" ... in a new folder under the temporary folder (with a trailing
// backslash); removed by the destructor.
class CPictureFolder
{
public:
    CPictureFolder(Gdiplus::PixelFormat format, int width, int height)
    {
        WCHAR temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        WCHAR name[MAX_PATH];
        static LONG counter = 0;
        swprintf(name, MAX_PATH, L"%lsValdrexCountDown_%lu_%ld\\", temp, GetCurrentProcessId(),
                 InterlockedIncrement(&counter));
        m_folder = name;
        CreateDirectoryW(m_folder.c_str(), NULL);
        m_ok = true;
        for (int i = 0; i < 72 && m_ok; ++i) {
            WCHAR file[32];
            swprintf(file, 32, L"%d.png", 10001 + i);
            m_ok = WritePicture(m_folder + file, width, height, format, PhaseColour(i));
        }
    }
    ~CPictureFolder()
    {
        for (int i = 0; i < 72; ++i) {
            WCHAR file[32];
            swprintf(file, 32, L"%d.png", 10001 + i);
            DeleteFileW((m_folder + file).c_str());
        }
        RemoveDirectoryW(m_folder.c_str());
    }
    const std::wstring& Folder() const { return m_folder; }
    bool Ok() const { return m_ok; }

private:
    std::wstring m_folder;
    bool m_ok = false;
};

// A window whose timer 9 drives the count-down, as the main frame's does.
class CCountDownOwner : public CWnd
{
public:
    CCountDown* m_pCountDown = nullptr;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg == WM_TIMER && wp == CCountDown::kTimerId && m_pCountDown != nullptr) {
            m_pCountDown->OnTimer();
            return 0;
        }
        return CWnd::WindowProc(msg, wp, lp);
    }
};

// The pixel formats the count-down pictures are tested in, one test case each.
struct FormatCase
{
    const char* name;
    Gdiplus::PixelFormat format;
};

inline const FormatCase kPictureFormats[] = {
    { "ARGB32", PixelFormat32bppARGB },     { "RGB24", PixelFormat24bppRGB },
    { "RGB32", PixelFormat32bppRGB },       { "RGB565", PixelFormat16bppRGB565 },
    { "Indexed8", PixelFormat8bppIndexed },
};

inline std::string FormatCaseName(const ::testing::TestParamInfo<FormatCase>& info)
{
    return info.param.name;
}

} // namespace CountDownTest

// Date-and-time stamp interface and its two records. Record layouts and method order are binary
// contracts shared with the capture engine and the main program.
#pragma once
#include <windows.h>
#include <unknwn.h>
#include <stddef.h>
#include <gdiplus.h>

#pragma pack(push, 4)
struct TimeStampFormat
{
    WCHAR dateFormat[32];   // GetDateFormatW picture; empty: no date part
    WCHAR timeFormat[32];   // GetTimeFormatW picture; empty: no time part
    WCHAR separator[8];     // between the two parts, may be empty
    BYTE dateFirst;         // non-zero: date, separator, time
    BYTE reserved[3];
    LCID locale;
};

struct TimeStampFont
{
    WCHAR faceName[256];
    INT style;              // Gdiplus::FontStyle bits
    Gdiplus::REAL size;     // em size in points
    Gdiplus::ARGB colour;
    INT textRenderingHint;  // Gdiplus::TextRenderingHint
    INT alignment;          // Gdiplus::StringAlignment
};
#pragma pack(pop)

static_assert(sizeof(TimeStampFormat) == 152, "TimeStampFormat is 152 bytes");
static_assert(offsetof(TimeStampFormat, timeFormat) == 64, "timeFormat at 64");
static_assert(offsetof(TimeStampFormat, separator) == 128, "separator at 128");
static_assert(offsetof(TimeStampFormat, dateFirst) == 144, "dateFirst at 144");
static_assert(offsetof(TimeStampFormat, locale) == 148, "locale at 148");
static_assert(sizeof(TimeStampFont) == 532, "TimeStampFont is 532 bytes");
static_assert(offsetof(TimeStampFont, style) == 512, "style at 512");
static_assert(offsetof(TimeStampFont, size) == 516, "size at 516");
static_assert(offsetof(TimeStampFont, colour) == 520, "colour at 520");
static_assert(offsetof(TimeStampFont, textRenderingHint) == 524, "hint at 524");
static_assert(offsetof(TimeStampFont, alignment) == 528, "alignment at 528");

// {923A808C-722D-4AF0-A8DA-F60C79FAAD82}
DEFINE_GUID(IID_ITimeStampMaker,
    0x923a808c, 0x722d, 0x4af0, 0xa8, 0xda, 0xf6, 0x0c, 0x79, 0xfa, 0xad, 0x82);

struct ITimeStampMaker : public IUnknown
{
    virtual void STDMETHODCALLTYPE Enable(BOOL enable) = 0;
    virtual BYTE STDMETHODCALLTYPE IsEnabled() = 0;
    virtual void STDMETHODCALLTYPE SetFormat(const TimeStampFormat* format) = 0;
    virtual void STDMETHODCALLTYPE GetFormat(TimeStampFormat* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFont(const TimeStampFont* font) = 0;
    virtual void STDMETHODCALLTYPE GetFont(TimeStampFont* font) = 0;
    virtual float* STDMETHODCALLTYPE GetPosition(float pos[2]) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPosition(const float pos[2]) = 0;
    virtual HRESULT STDMETHODCALLTYPE Draw(BYTE* bits, int width, int height, Gdiplus::PixelFormat format,
                                           DWORD flags, BYTE force) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdateText() = 0;
    virtual void STDMETHODCALLTYPE GetText(WCHAR* dst /* 128 */) = 0;
};
__CRT_UUID_DECL(ITimeStampMaker,
    0x923a808c, 0x722d, 0x4af0, 0xa8, 0xda, 0xf6, 0x0c, 0x79, 0xfa, 0xad, 0x82)

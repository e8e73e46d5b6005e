// Composes the current date and time as text and draws it into frames.
#pragma once
#include <windows.h>
#include <gdiplus.h>

#include "Platform/Com/ComBase.h"
#include "Veilcast/ITimeStampMaker.h"

class CTimeStampMaker : public CUnknown, public ITimeStampMaker
{
public:
    // *phr becomes E_OUTOFMEMORY when the font or the brush cannot be made.
    CTimeStampMaker(LPUNKNOWN owner, HRESULT* phr);
    ~CTimeStampMaker() override;

    // The class factory's creation function of the standalone class.
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN owner, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // ITimeStampMaker
    void STDMETHODCALLTYPE Enable(BOOL enable) override;
    BYTE STDMETHODCALLTYPE IsEnabled() override;
    void STDMETHODCALLTYPE SetFormat(const TimeStampFormat* format) override;
    void STDMETHODCALLTYPE GetFormat(TimeStampFormat* format) override;
    HRESULT STDMETHODCALLTYPE SetFont(const TimeStampFont* font) override;
    void STDMETHODCALLTYPE GetFont(TimeStampFont* font) override;
    float* STDMETHODCALLTYPE GetPosition(float pos[2]) override;
    HRESULT STDMETHODCALLTYPE SetPosition(const float pos[2]) override;
    // Rows are width x 4 bytes apart for the 32-bit formats and width x 3 rounded up to a multiple
    // of 4 for PixelFormat24bppRGB (the rows of a 24-bit DIB).
    HRESULT STDMETHODCALLTYPE Draw(BYTE* bits, int width, int height, Gdiplus::PixelFormat format, DWORD flags,
                                   BYTE force) override;
    HRESULT STDMETHODCALLTYPE UpdateText() override;
    void STDMETHODCALLTYPE GetText(WCHAR* dst) override;

    // The record a new maker starts with.
    static const TimeStampFormat& DefaultFormat();
    static const TimeStampFont& DefaultFont();

    // Characters of the text buffer, the terminator included.
    static constexpr int kTextChars = 128;
    // Largest frame Draw accepts, in bytes.
    static constexpr LONGLONG kMaxFrameBytes = 0x7FFFFFFF;

private:
    // A GDI+ font for the record (the generic sans-serif family when its face is unknown); NULL when
    // no font can be made.
    static Gdiplus::Font* __MakeFont(const TimeStampFont& font);
    // Formats one part (date or time picture) at text[at], with room characters the terminator
    // included; the characters written in *written. An HRESULT of the failure otherwise.
    HRESULT __FormatPart(BOOL date, const WCHAR* picture, int at, int room, int* written);

    BYTE m_bEnabled;
    TimeStampFormat m_format;
    TimeStampFont m_font;
    float m_fX;
    float m_fY;
    ULONG_PTR m_gdiplusToken;
    Gdiplus::Font* m_pFont;
    Gdiplus::SolidBrush* m_pBrush;
    WCHAR m_szText[kTextChars];
    CCritSec m_csMaker;   // setters against drawing on the streaming thread
};

#include "Veilcast/TimeStampMaker.h"

#include <string.h>
#include <strsafe.h>

const TimeStampFormat& CTimeStampMaker::DefaultFormat()
{
    static const TimeStampFormat format = [] {
        TimeStampFormat f;
        ZeroMemory(&f, sizeof(f));
        f.dateFirst = 1;
        f.locale = 1033;
        return f;
    }();
    return format;
}

const TimeStampFont& CTimeStampMaker::DefaultFont()
{
    static const TimeStampFont font = [] {
        TimeStampFont f;
        ZeroMemory(&f, sizeof(f));
        StringCchCopyW(f.faceName, 256, L"Arial");
        f.style = Gdiplus::FontStyleRegular;
        f.size = 32.0f;
        f.colour = 0xFF00FF00;
        f.textRenderingHint = Gdiplus::TextRenderingHintAntiAlias;
        f.alignment = Gdiplus::StringAlignmentNear;
        return f;
    }();
    return font;
}

CTimeStampMaker::CTimeStampMaker(LPUNKNOWN owner, HRESULT* phr)
    : CUnknown(L"Time Stamp Maker", owner, phr), m_bEnabled(0), m_format(DefaultFormat()), m_font(DefaultFont()),
      m_fX(0.01f), m_fY(0.01f), m_gdiplusToken(0), m_pFont(NULL), m_pBrush(NULL)
{
    m_szText[0] = L'\0';
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, NULL);
    m_pFont = __MakeFont(m_font);
    m_pBrush = new Gdiplus::SolidBrush(Gdiplus::Color(m_font.colour));
    if (m_pBrush != NULL && m_pBrush->GetLastStatus() != Gdiplus::Ok) {
        delete m_pBrush;
        m_pBrush = NULL;
    }
    if ((m_pFont == NULL || m_pBrush == NULL) && phr != NULL)
        *phr = E_OUTOFMEMORY;
}

CTimeStampMaker::~CTimeStampMaker()
{
    delete m_pBrush;
    delete m_pFont;
    if (m_gdiplusToken != 0)
        Gdiplus::GdiplusShutdown(m_gdiplusToken);
}

Gdiplus::Font* CTimeStampMaker::__MakeFont(const TimeStampFont& font)
{
    WCHAR face[256];
    StringCchCopyNW(face, 256, font.faceName, 255);
    Gdiplus::FontFamily family(face);
    const Gdiplus::FontFamily* use = &family;
    if (family.GetLastStatus() != Gdiplus::Ok)
        use = Gdiplus::FontFamily::GenericSansSerif();
    if (use == NULL || use->GetLastStatus() != Gdiplus::Ok)
        return NULL;
    auto* made = new Gdiplus::Font(use, font.size, font.style, Gdiplus::UnitPoint);
    if (made != NULL && made->GetLastStatus() != Gdiplus::Ok) {
        delete made;
        made = NULL;
    }
    return made;
}

STDMETHODIMP CTimeStampMaker::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_ITimeStampMaker)
        return GetInterface(static_cast<ITimeStampMaker*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

void STDMETHODCALLTYPE CTimeStampMaker::Enable(BOOL enable)
{
    m_bEnabled = enable ? 1 : 0;
}

BYTE STDMETHODCALLTYPE CTimeStampMaker::IsEnabled()
{
    return m_bEnabled;
}

void STDMETHODCALLTYPE CTimeStampMaker::SetFormat(const TimeStampFormat* format)
{
    if (format == NULL)
        return;
    CAutoLock lock(&m_csMaker);
    memcpy(&m_format, format, sizeof(m_format));
}

void STDMETHODCALLTYPE CTimeStampMaker::GetFormat(TimeStampFormat* format)
{
    if (format == NULL)
        return;
    CAutoLock lock(&m_csMaker);
    memcpy(format, &m_format, sizeof(m_format));
}

HRESULT STDMETHODCALLTYPE CTimeStampMaker::SetFont(const TimeStampFont* font)
{
    if (font == NULL)
        return E_POINTER;
    Gdiplus::Font* made = __MakeFont(*font);
    if (made == NULL)
        return E_FAIL;
    CAutoLock lock(&m_csMaker);
    memcpy(&m_font, font, sizeof(m_font));
    delete m_pFont;
    m_pFont = made;
    if (m_pBrush != NULL)
        m_pBrush->SetColor(Gdiplus::Color(m_font.colour));
    return S_OK;
}

void STDMETHODCALLTYPE CTimeStampMaker::GetFont(TimeStampFont* font)
{
    if (font == NULL)
        return;
    CAutoLock lock(&m_csMaker);
    memcpy(font, &m_font, sizeof(m_font));
}

float* STDMETHODCALLTYPE CTimeStampMaker::GetPosition(float pos[2])
{
    if (pos != NULL) {
        pos[0] = m_fX;
        pos[1] = m_fY;
    }
    return pos;
}

HRESULT STDMETHODCALLTYPE CTimeStampMaker::SetPosition(const float pos[2])
{
    if (pos == NULL)
        return E_POINTER;
    // Written so that NaN fails too.
    if (!(pos[0] >= 0.0f && pos[0] <= 1.0f) || !(pos[1] >= 0.0f && pos[1] <= 1.0f))
        return E_INVALIDARG;
    CAutoLock lock(&m_csMaker);
    m_fX = pos[0];
    m_fY = pos[1];
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CTimeStampMaker::Draw(BYTE* bits, int width, int height, Gdiplus::PixelFormat format,
                                                DWORD flags, BYTE force)
{
    (void)flags;
    if (!force && !m_bEnabled)
        return S_OK;
    CAutoLock lock(&m_csMaker);
    if (m_fY >= 1.0f || m_fX >= 1.0f)
        return S_OK;
    if (bits == NULL || width <= 0 || height <= 0)
        return E_INVALIDARG;
    if (format != PixelFormat24bppRGB && format != PixelFormat32bppARGB && format != PixelFormat32bppRGB)
        return E_NOTIMPL;
    if (m_szText[0] == L'\0')
        return S_FALSE;
    // Drawing the text into the frame comes with the stamp's composition.
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CTimeStampMaker::UpdateText()
{
    return E_NOTIMPL;
}

void STDMETHODCALLTYPE CTimeStampMaker::GetText(WCHAR* dst)
{
    if (dst == NULL)
        return;
    CAutoLock lock(&m_csMaker);
    memcpy(dst, m_szText, sizeof(m_szText));
}

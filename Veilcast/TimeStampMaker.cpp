/*
 * Composes a date and time text from the pictures and separator of a format record and draws it
 * with GDI+ into a caller's RGB frame. UpdateText formats the current moment into m_szText and
 * Draw paints what is stored there, so a moving clock needs UpdateText before Draw. Format, font,
 * position and text are shared between threads under m_csMaker, which Draw holds while it paints;
 * the enabled flag is used without it. The constructor and SetFont make the font ahead, so drawing
 * a frame makes none.
 */
#include "Veilcast/TimeStampMaker.h"

#include <math.h>
#include <new>
#include <string.h>
#include <strsafe.h>

namespace {

// Largest em size a font record may ask for, in points (well above any frame's height).
const float kMaxFontPoints = 1000.0f;

// Copies a fixed-size text field that must end with a NUL inside its array; FALSE when it does not.
BOOL CopyTerminated(const WCHAR* field, int chars, WCHAR* dst)
{
    // dst must hold chars characters. A field without a NUL has been copied in full by the end of
    // the loop, so dst is emptied again before FALSE.
    for (int i = 0; i < chars; ++i) {
        dst[i] = field[i];
        if (field[i] == L'\0')
            return TRUE;
    }
    dst[0] = L'\0';
    return FALSE;
}

HRESULT HresultOfFormatError(DWORD error)
{
    switch (error) {
    case ERROR_INSUFFICIENT_BUFFER:
        return E_OUTOFMEMORY;
    case ERROR_INVALID_PARAMETER:
        return E_INVALIDARG;
    default:
        return E_FAIL;
    }
}

int BytesPerPixel(Gdiplus::PixelFormat format)
{
    switch (format) {
    case PixelFormat24bppRGB:
        return 3;
    case PixelFormat32bppARGB:
    case PixelFormat32bppRGB:
        return 4;
    default:
        return 0;
    }
}

// The face name of GDI+'s generic sans-serif family; FALSE when there is none.
BOOL GenericSansSerifName(WCHAR name[LF_FACESIZE])
{
    name[0] = L'\0';
    Gdiplus::GpFontFamily* native = NULL;
    if (Gdiplus::DllExports::GdipGetGenericFontFamilySansSerif(&native) != Gdiplus::Ok || native == NULL)
        return FALSE;
    Gdiplus::Status status = Gdiplus::DllExports::GdipGetFamilyName(native, name, LANG_NEUTRAL);
    Gdiplus::DllExports::GdipDeleteFontFamily(native);
    return status == Gdiplus::Ok && name[0] != L'\0';
}

// A font of the record's size and style in points; NULL when GDI+ cannot make it.
Gdiplus::Font* MakePointFont(const Gdiplus::FontFamily& family, const TimeStampFont& font)
{
    if (family.GetLastStatus() != Gdiplus::Ok || !family.IsAvailable())
        return NULL;
    auto* made = new Gdiplus::Font(&family, font.size, font.style, Gdiplus::UnitPoint);
    if (made != NULL && made->GetLastStatus() != Gdiplus::Ok) {
        delete made;
        made = NULL;
    }
    return made;
}

Gdiplus::Font* MakePointFont(const WCHAR* face, const TimeStampFont& font)
{
    Gdiplus::FontFamily family(face);
    return MakePointFont(family, font);
}

}  // namespace

// The pictures and the separator stay empty, so UpdateText succeeds with an empty text and Draw
// answers S_FALSE until SetFormat supplies some text and UpdateText runs again.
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

// A maker whose constructor failed is still returned, with the failure in *phr, so the caller has
// to look at both.
CUnknown* CALLBACK CTimeStampMaker::CreateInstance(LPUNKNOWN owner, HRESULT* phr)
{
    CTimeStampMaker* maker = new (std::nothrow) CTimeStampMaker(owner, phr);
    if (maker == NULL && phr != NULL)
        *phr = E_OUTOFMEMORY;
    return maker;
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
    // GDI+ objects must be gone before GdiplusShutdown, so the brush and the font are deleted
    // first.
    delete m_pBrush;
    delete m_pFont;
    if (m_gdiplusToken != 0)
        Gdiplus::GdiplusShutdown(m_gdiplusToken);
}

// Touches no member, so SetFont can call it outside the lock. The generic family replaces a face
// that is empty or not installed; a face that exists but cannot give the style yields NULL
// instead.
Gdiplus::Font* CTimeStampMaker::__MakeFont(const TimeStampFont& font)
{
    WCHAR face[256];
    if (!CopyTerminated(font.faceName, 256, face))
        return NULL;
    // Negated so that NaN is refused along with zero, negative and oversized values; exactly 1000
    // passes.
    if (!(font.size > 0.0f && font.size <= kMaxFontPoints))
        return NULL;
    Gdiplus::FontFamily family(face);
    if (face[0] == L'\0' || family.GetLastStatus() != Gdiplus::Ok || !family.IsAvailable()) {
        WCHAR generic[LF_FACESIZE];
        if (!GenericSansSerifName(generic))
            return NULL;
        return MakePointFont(generic, font);
    }
    return MakePointFont(family, font);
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

// Takes the record unchecked: an unterminated text is found by the next UpdateText, and the stored
// text stays as it was until then.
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

// The new font is made before anything is replaced, so after E_FAIL the old record, font and
// colour stay in use.
HRESULT STDMETHODCALLTYPE CTimeStampMaker::SetFont(const TimeStampFont* font)
{
    if (font == NULL)
        return E_POINTER;
    Gdiplus::Font* made = __MakeFont(*font);
    if (made == NULL)
        return E_FAIL;
    CAutoLock lock(&m_csMaker);
    memcpy(&m_font, font, sizeof(m_font));
    // Done under the lock, since Draw uses m_pFont while holding it.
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
        CAutoLock lock(&m_csMaker);
        pos[0] = m_fX;
        pos[1] = m_fY;
    }
    return pos;
}

// Positions are fractions of the frame's width and height. 1.0 is accepted, though Draw then has
// no room and paints nothing.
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

// A disabled maker, or a position at the right or bottom edge, gives S_OK before the other
// arguments are looked at. S_FALSE tells the caller that there is no text to draw.
HRESULT STDMETHODCALLTYPE CTimeStampMaker::Draw(BYTE* bits, int width, int height, Gdiplus::PixelFormat format,
                                                DWORD flags, BYTE force)
{
    if (!force && !m_bEnabled)
        return S_OK;
    CAutoLock lock(&m_csMaker);
    if (m_fY >= 1.0f || m_fX >= 1.0f)
        return S_OK;
    if (bits == NULL || width <= 0 || height <= 0)
        return E_INVALIDARG;
    const int bytesPerPixel = BytesPerPixel(format);
    if (bytesPerPixel == 0)
        return E_NOTIMPL;
    if (m_szText[0] == L'\0')
        return S_FALSE;
    if (m_pFont == NULL || m_pBrush == NULL)
        return E_FAIL;

    // 24-bit rows are padded to whole DWORDs as in every RGB24 frame of the filter.
    LONGLONG stride = static_cast<LONGLONG>(width) * bytesPerPixel;
    // A width of 161 takes 483 bytes, rounded up to 484.
    if (bytesPerPixel == 3)
        stride = (stride + 3) & ~3LL;
    if (stride * height > kMaxFrameBytes)
        return E_INVALIDARG;
    const int rowBytes = static_cast<int>(stride);

    const int top = static_cast<int>(height * m_fY);
    if (top >= height)
        return S_OK;
    const int rows = height - top;
    BYTE* scan0 = NULL;
    INT bitmapStride = 0;
    if ((flags & 0xFF) != 0) {
        // Bottom-up: the visible row top is memory row height - top - 1; the bitmap walks upwards.
        scan0 = bits + static_cast<INT_PTR>(height - top - 1) * rowBytes;
        // With height 480 and m_fY 0.01, top is 4.8 cut to 4: scan0 is memory row 475, and the
        // last of the 476 bitmap rows falls on memory row 0.
        bitmapStride = -rowBytes;
    } else {
        scan0 = bits + static_cast<INT_PTR>(top) * rowBytes;
        bitmapStride = rowBytes;
    }

    // Wraps the caller's memory without a copy, so the text lands straight in the frame. A frame
    // GDI+ cannot wrap stays without text and still gives S_OK.
    Gdiplus::Bitmap bitmap(width, rows, bitmapStride, format, scan0);
    if (bitmap.GetLastStatus() != Gdiplus::Ok)
        return S_OK;
    Gdiplus::Graphics graphics(&bitmap);
    if (graphics.GetLastStatus() != Gdiplus::Ok)
        return S_OK;
    graphics.SetTextRenderingHint(static_cast<Gdiplus::TextRenderingHint>(m_font.textRenderingHint));
    Gdiplus::StringFormat stringFormat(0, LANG_NEUTRAL);
    stringFormat.SetAlignment(static_cast<Gdiplus::StringAlignment>(m_font.alignment));
    // The bitmap already starts at row top, hence the y of 0. At width 640 and m_fX 0.01 the text
    // area runs from 6.4 to the right edge, and the alignment applies within it, not within the
    // whole frame.
    const Gdiplus::REAL left = width * m_fX;
    const Gdiplus::RectF layout(left, 0.0f, width - left, height - height * m_fY);
    graphics.DrawString(m_szText, -1, m_pFont, layout, &stringFormat, m_pBrush);
    // Waits until the drawing has reached bits, which the caller may use as soon as Draw returns.
    graphics.Flush(Gdiplus::FlushIntentionSync);
    return S_OK;
}

HRESULT CTimeStampMaker::__FormatPart(BOOL date, const WCHAR* picture, int at, int room, int* written)
{
    *written = 0;
    if (room < 1)
        return E_OUTOFMEMORY;
    WCHAR* dst = m_szText + at;
    // A NULL time means the current local time. The picture HH:mm at five past nine makes 09:05
    // and returns 6, so *written becomes 5.
    const int made = date ? GetDateFormatW(m_format.locale, 0, NULL, picture, dst, room)
                          : GetTimeFormatW(m_format.locale, 0, NULL, picture, dst, room);
    if (made <= 0)
        return HresultOfFormatError(GetLastError());
    // The count includes the terminator.
    *written = made - 1;
    return S_OK;
}

// Builds the text in place: first part, separator, second part. Each failure empties m_szText, so
// Draw does not paint half a stamp.
HRESULT STDMETHODCALLTYPE CTimeStampMaker::UpdateText()
{
    CAutoLock lock(&m_csMaker);
    WCHAR datePicture[32];
    WCHAR timePicture[32];
    WCHAR separator[8];
    // Each text of the record must end inside its array.
    if (!CopyTerminated(m_format.dateFormat, 32, datePicture) || !CopyTerminated(m_format.timeFormat, 32, timePicture)
        || !CopyTerminated(m_format.separator, 8, separator)) {
        m_szText[0] = L'\0';
        return E_INVALIDARG;
    }
    const BOOL dateFirst = m_format.dateFirst != 0;
    const WCHAR* first = dateFirst ? datePicture : timePicture;
    const WCHAR* second = dateFirst ? timePicture : datePicture;

    int length = 0;
    HRESULT hr = S_OK;
    // An empty picture leaves its part out; the separator is written all the same.
    if (first[0] != L'\0') {
        hr = __FormatPart(dateFirst, first, 0, kTextChars, &length);
        if (FAILED(hr)) {
            m_szText[0] = L'\0';
            return hr;
        }
    }
    const int separatorLength = lstrlenW(separator);
    // The separator and the terminator must fit behind the first part.
    if (separatorLength > kTextChars - 1 - length) {
        m_szText[0] = L'\0';
        return E_OUTOFMEMORY;
    }
    // Overwrites the terminator of the first part and adds none, so the text stays open until the
    // second part or the last store closes it.
    memcpy(m_szText + length, separator, separatorLength * sizeof(WCHAR));
    length += separatorLength;
    if (second[0] != L'\0') {
        int secondLength = 0;
        // After a date of 10 characters and a separator of 1, the time goes to index 11 with room
        // for 117, terminator included.
        hr = __FormatPart(!dateFirst, second, length, kTextChars - length, &secondLength);
        if (FAILED(hr)) {
            m_szText[0] = L'\0';
            return hr;
        }
        length += secondLength;
    }
    m_szText[length] = L'\0';
    return S_OK;
}

// No size is passed, so dst needs room for kTextChars characters to take the longest text with its
// terminator.
void STDMETHODCALLTYPE CTimeStampMaker::GetText(WCHAR* dst)
{
    if (dst == NULL)
        return;
    CAutoLock lock(&m_csMaker);
    const int length = lstrlenW(m_szText);
    memcpy(dst, m_szText, (length + 1) * sizeof(WCHAR));
}

/*
 * Lists effects for a host and draws their thumbnails. RegisterEffectFolder walks the Effect.ini
 * files and lends each readable effect to the callback through a CEffectSource.
 * RenderEffectThumbnail needs a SetIconSize and a SetPreviewImage before it: it scales the stored
 * preview to the icon and blends the effect's picture on top. The object counts its own
 * references, and its lifetime keeps GDI+ running through VantrelObjectCreated and
 * VantrelObjectDestroyed.
 */
#include "Outside/Vantrel/VantrelDecoder.h"

#include <shlwapi.h>

#include "Outside/Nightpaw/NightpawHost.h"

namespace {

// Wraps an effect without copying it: the returned text pointers point into the VantrelEffect,
// which must outlive this object and stay unchanged.
class CEffectSource final : public IEffectSource
{
public:
    explicit CEffectSource(const VantrelEffect& e) : m_e(e) {}
    LPCWSTR STDMETHODCALLTYPE GetPath() override { return m_e.path.c_str(); }
    LPCWSTR STDMETHODCALLTYPE GetName() override { return m_e.name.c_str(); }
    LPCWSTR STDMETHODCALLTYPE GetThumbnailPath() override { return m_e.thumbnailPath.c_str(); }
    LPCWSTR STDMETHODCALLTYPE GetDescription() override { return m_e.description.c_str(); }
    LPCWSTR STDMETHODCALLTYPE GetClassId() override { return m_e.classId.c_str(); }
    ULONGLONG STDMETHODCALLTYPE GetTiming() override { return MakeEffectTiming(m_e.duration, m_e.repeat); }
    LONG STDMETHODCALLTYPE Reserved6() override { return 0; }
    LONG STDMETHODCALLTYPE Reserved7() override { return 0; }
    LONG STDMETHODCALLTYPE GetState() override { return m_e.state; }

private:
    const VantrelEffect& m_e;
};

} // namespace

// The count starts at 1 for the creator, who has to call Release once.
CVantrelDecoder::CVantrelDecoder() : m_nRefs(1), m_icon{0, 0}, m_nPreviewWidth(0), m_nPreviewHeight(0)
{
    VantrelObjectCreated();
}

CVantrelDecoder::~CVantrelDecoder()
{
    VantrelObjectDestroyed();
}

STDMETHODIMP CVantrelDecoder::QueryInterface(REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IVantrelDecoder))
    {
        *out = static_cast<IVantrelDecoder*>(this);
        AddRef();
        return S_OK;
    }
    *out = NULL;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CVantrelDecoder::AddRef()
{
    return (ULONG)InterlockedIncrement(&m_nRefs);
}

STDMETHODIMP_(ULONG) CVantrelDecoder::Release()
{
    LONG n = InterlockedDecrement(&m_nRefs);
    if (n == 0)
        delete this;
    return (ULONG)n;
}

STDMETHODIMP CVantrelDecoder::RegisterEffectFolder(LPCWSTR folder, PFN_EFFECT_FOUND callback, void* context)
{
    if (!folder || !*folder || !callback)
        return E_INVALIDARG;
    if (!PathIsDirectoryW(folder))
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    // The whole list is built before the first callback. An .ini file that has disappeared by its
    // turn is skipped, and the callback's result can't stop the walk.
    for (const std::wstring& ini : ListVantrelEffects(folder))
    {
        VantrelEffect effect;
        if (!ReadVantrelEffect(ini, &effect))
            continue;
        CEffectSource source(effect);
        callback(&source, context);
    }
    return S_OK;
}

STDMETHODIMP CVantrelDecoder::SetIconSize(const EFFECT_ICON_SIZE* size)
{
    // The limit of 1024 keeps a thumbnail at 4 MB or less (1024 * 1024 * 4 bytes).
    if (!size || size->cx <= 0 || size->cy <= 0 || size->cx > 1024 || size->cy > 1024)
        return E_INVALIDARG;
    m_icon = *size;
    return S_OK;
}

STDMETHODIMP CVantrelDecoder::SetPreviewImage(LONG width, LONG height, const void* bits, DWORD)
{
    LONG rows = height < 0 ? -height : height;
    if (!bits || width <= 0 || rows <= 0 || width > 8192 || rows > 8192)
        return E_INVALIDARG;
    m_nPreviewWidth = width;
    m_nPreviewHeight = rows;
    // Rows are taken as tightly packed, width * 4 bytes each, so bits must hold width * rows * 4
    // bytes.
    m_preview.resize((size_t)width * rows * 4);
    const BYTE* src = (const BYTE*)bits;
    for (LONG y = 0; y < rows; ++y)
    {
        // The copy is stored top-down whatever came in: with height 3, stored row 0 comes from
        // source row 2; with height -3, from row 0.
        LONG from = height < 0 ? y : rows - 1 - y;
        memcpy(&m_preview[(size_t)y * width * 4], src + (size_t)from * width * 4, (size_t)width * 4);
    }
    return S_OK;
}

STDMETHODIMP CVantrelDecoder::RenderEffectThumbnail(LPCWSTR effectPath, void* pixels)
{
    if (!effectPath || !pixels)
        return E_POINTER;
    // Testing cx is enough, since SetIconSize stores two positive sides and ResetIconSize clears
    // both.
    if (m_icon.cx <= 0 || m_preview.empty())
        return E_FAIL;
    NightpawEffect effect;
    if (!LoadEffect(effectPath, &effect) || effect.picture.Empty())
        return E_FAIL;
    // The buffer's size isn't passed in: the caller must provide cx * cy * 4 bytes for the current
    // icon size.
    BYTE* canvas = (BYTE*)pixels;
    int cx = m_icon.cx, cy = m_icon.cy;
    // The preview is stretched to the full icon without keeping its proportions, and drawn opaque,
    // so it overwrites whatever the buffer held.
    DrawScaled(canvas, cx, cy, m_preview.data(), m_nPreviewWidth, m_nPreviewHeight, m_nPreviewWidth * 4, 4, 0, 0, cx,
               cy, kDrawOpaque, false);
    const NightpawPicture& p = effect.picture;
    if (effect.frameAnchor)
    {
        DrawScaled(canvas, cx, cy, p.pixels.data(), p.width, p.height, p.width * 4, 4, 0, 0, cx, cy, kDrawBlend, false);
        return S_OK;
    }
    // A face effect over the middle of the picture, where the host puts the face.
    float faceW = (kNightpawFaceRect[1] - kNightpawFaceRect[0]) * cx;
    float faceH = (kNightpawFaceRect[3] - kNightpawFaceRect[2]) * cy;
    // The width follows the face and the height keeps the picture's proportions: a 200 x 100
    // picture drawn 60 wide becomes 30 high.
    float w = faceW * effect.scale;
    float h = p.width > 0 ? w * p.height / p.width : 0;
    float midX = (kNightpawFaceRect[0] + kNightpawFaceRect[1]) / 2 * cx;
    // offsetY is measured in face heights; 0.5 moves the picture down by half a face.
    float midY = (kNightpawFaceRect[2] + kNightpawFaceRect[3]) / 2 * cy + effect.offsetY * faceH;
    DrawScaled(canvas, cx, cy, p.pixels.data(), p.width, p.height, p.width * 4, 4, (int)(midX - w / 2),
               (int)(midY - h / 2), (int)(midX + w / 2), (int)(midY + h / 2), kDrawBlend, false);
    return S_OK;
}

STDMETHODIMP CVantrelDecoder::ResetIconSize()
{
    m_icon = {0, 0};
    return S_OK;
}

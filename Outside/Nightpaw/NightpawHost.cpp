/*
 * Composes camera frames, pictures, effects and avatars into one 32-bit image. Callers register
 * images with CreateImage, attach effects or an avatar to camera images, queue images with
 * DrawImage, and then RenderFrame paints the queue in order; EndFrame empties it for the next
 * frame. Effects and avatars are read from picture and .ini files by the helpers at the top. The
 * image table, the draw list and the kind-1 effect are shared state under m_cs, and file loading
 * is done before that lock is taken.
 */
#include "Outside/Nightpaw/NightpawHost.h"

#include <shlwapi.h>
#include <math.h>
#include <string.h>
#include <wchar.h>
#include <algorithm>

// Left, right, top and bottom as fractions of the camera picture. At 640 x 480 the box runs from
// 224 to 416 across and from 144 to 336 down.
const float kNightpawFaceRect[4] = { 0.35f, 0.65f, 0.3f, 0.7f };

namespace {

const DWORD kVersion = 0x00010000;
// Limits both sides of an image, so a canvas of four bytes per pixel stays within 64 MB and its
// size within an int.
const int kMaxImageSide = 4096;

// The path at the start of a parameter block, always terminated.
std::wstring ParamsPath(const BYTE* params)
{
    // The block must hold at least 260 characters, the 520 bytes of NPH_PARAMS_SIZE. Working on a
    // copy lets the terminator be forced without writing to the caller's memory.
    WCHAR path[260];
    memcpy(path, params, sizeof(path));
    path[259] = L'\0';
    return path;
}

// Keeps the trailing separator, so a file name can be appended directly. A bare file name gives an
// empty string.
std::wstring FolderOf(const std::wstring& file)
{
    size_t slash = file.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : file.substr(0, slash + 1);
}

std::wstring WithSlash(std::wstring folder)
{
    // An empty folder stays empty; a separator alone would mean the root of the current drive.
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    return folder;
}

bool IsFolder(const std::wstring& path)
{
    DWORD a = GetFileAttributesW(path.c_str());
    // The failure value has all bits set, the directory bit among them, so it must be ruled out
    // before the bit is tested.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsFile(const std::wstring& path)
{
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Values longer than 259 characters are cut to fit the buffer.
std::wstring IniText(const std::wstring& ini, LPCWSTR section, LPCWSTR key, LPCWSTR fallback)
{
    WCHAR value[260];
    GetPrivateProfileStringW(section, key, fallback, value, 260, ini.c_str());
    return value;
}

// A missing key, text that does not start with a number, or a value outside low to high gives the
// fallback. Text after the number is ignored, so 1.5x reads as 1.5.
float IniFloat(const std::wstring& ini, LPCWSTR section, LPCWSTR key, float fallback, float low, float high)
{
    std::wstring text = IniText(ini, section, key, L"");
    if (text.empty())
        return fallback;
    WCHAR* end = NULL;
    double v = wcstod(text.c_str(), &end);
    // The negated range also catches NaN, which wcstod accepts as text.
    if (end == text.c_str() || !(v >= low && v <= high))
        return fallback;
    return static_cast<float>(v);
}

// A picture path of an .ini: relative names are taken from the .ini's folder.
std::wstring ResolvePath(const std::wstring& folder, const std::wstring& name)
{
    // An empty name stays empty, so that a missing picture key does not turn into the path of the
    // folder.
    if (name.empty())
        return name;
    if (!PathIsRelativeW(name.c_str()))
        return name;
    return folder + name;
}

void CopyText(WCHAR* dst, const std::wstring& text)
{
    // wcsncpy does not terminate a text it has to cut, so the last element is set separately.
    wcsncpy(dst, text.c_str(), 259);
    dst[259] = L'\0';
}

// Turns a fraction of size into a rounded pixel position. The limits of -4 and 4 allow positions
// outside the canvas but keep the product small: with a size of 4096 it is at most 16384.
int ToPixel(float f, int size)
{
    // Only NaN differs from itself; it becomes 0.
    if (!(f == f))
        return 0;
    if (f < -4.0f)
        f = -4.0f;
    if (f > 4.0f)
        f = 4.0f;
    return static_cast<int>(lroundf(f * size));
}

}  // namespace

// Accepts a folder holding Effect.ini, an .ini file, or the picture itself. A bare picture keeps
// the defaults of NightpawEffect. The result is true only when the picture could be loaded.
bool LoadEffect(LPCWSTR pathText, NightpawEffect* effect)
{
    *effect = NightpawEffect();
    std::wstring path = pathText != NULL ? pathText : L"";
    if (path.empty())
        return false;
    std::wstring ini;
    if (IsFolder(path))
        ini = WithSlash(path) + L"Effect.ini";
    else if (path.size() > 4 && _wcsicmp(path.c_str() + path.size() - 4, L".ini") == 0)
        ini = path;
    if (ini.empty())
        return LoadPicture(path.c_str(), &effect->picture);
    if (!IsFile(ini))
        return false;
    std::wstring folder = FolderOf(ini);
    std::wstring picture = ResolvePath(folder, IniText(ini, L"Effect", L"Picture", L""));
    // Any value other than frame, in upper or lower case, anchors the effect to the face.
    effect->frameAnchor = _wcsicmp(IniText(ini, L"Effect", L"Anchor", L"face").c_str(), L"frame") == 0;
    // Scale is a multiple of the face width, and OffsetY is a multiple of the face height.
    effect->scale = IniFloat(ini, L"Effect", L"Scale", 1.0f, 0.05f, 10.0f);
    effect->offsetY = IniFloat(ini, L"Effect", L"OffsetY", 0.0f, -10.0f, 10.0f);
    return LoadPicture(picture.c_str(), &effect->picture);
}

// Leaves the record untouched and returns false when the folder has no Model.ini.
bool ReadAvatarModel(const std::wstring& folderIn, AvatarModelInfo* record)
{
    std::wstring folder = WithSlash(folderIn);
    std::wstring ini = folder + L"Model.ini";
    if (!IsFile(ini))
        return false;
    memset(record, 0, sizeof(*record));
    std::wstring trimmed = folder.substr(0, folder.size() - 1);
    size_t slash = trimmed.find_last_of(L"\\/");
    std::wstring folderName = slash == std::wstring::npos ? trimmed : trimmed.substr(slash + 1);
    CopyText(record->name, IniText(ini, L"Avatar", L"Name", folderName.c_str()));
    CopyText(record->thumbnail, ResolvePath(folder, IniText(ini, L"Avatar", L"Thumbnail", L"")));
    CopyText(record->modelPath, folder);
    CopyText(record->picture, ResolvePath(folder, IniText(ini, L"Avatar", L"Picture", L"")));
    CopyText(record->description, IniText(ini, L"Avatar", L"Description", L""));
    return true;
}

// Lists the direct subfolders that contain a Model.ini, each with a trailing separator. A bad or
// unreadable folder gives an empty list.
std::vector<std::wstring> ListAvatarModels(LPCWSTR folderText)
{
    std::vector<std::wstring> models;
    if (folderText == NULL || folderText[0] == L'\0' || wcslen(folderText) >= MAX_PATH)
        return models;
    std::wstring folder = WithSlash(folderText);
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return models;
    // FindFirstFileW has already delivered the first entry, so it is handled before the next one
    // is fetched.
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || wcscmp(found.cFileName, L".") == 0 ||
            wcscmp(found.cFileName, L"..") == 0)
            continue;
        std::wstring model = folder + found.cFileName + L"\\";
        if (IsFile(model + L"Model.ini"))
            models.push_back(model);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    // The order of a directory search is not guaranteed. Sorting lets an index passed to
    // EnumAvatarModels mean the same model in the next call while the folder is unchanged.
    std::sort(models.begin(), models.end(),
              [](const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) < 0; });
    return models;
}

CNightpawHost::CNightpawHost()
    : m_nTrackWidth(0), m_nTrackHeight(0), m_bKind1(false), m_bDisplayTracking(0)
{
    InitializeCriticalSection(&m_cs);
}

// Frees the image records, not the pixels, which belong to the callers. Released slots are NULL,
// which delete ignores.
CNightpawHost::~CNightpawHost()
{
    for (Image* image : m_images)
        delete image;
    DeleteCriticalSection(&m_cs);
}

// Returns NULL for a handle out of range and for a released slot. Call it with m_cs held and use
// the result only while holding it, since ReleaseImage deletes the record.
CNightpawHost::Image* CNightpawHost::__Find(int handle)
{
    if (handle < 0 || handle >= static_cast<int>(m_images.size()))
        return NULL;
    return m_images[handle];
}

HRESULT STDMETHODCALLTYPE CNightpawHost::GetVersion(DWORD* version)
{
    if (version == NULL)
        return E_POINTER;
    *version = kVersion;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNightpawHost::InitTracking(int channels, int format, int width, int height, int stride,
                                                      int searchWidth, int searchHeight)
{
    (void)channels, (void)searchWidth, (void)searchHeight;
    if (format != NPH_FORMAT_RGB32 || width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide ||
        stride < width * 4)
        return E_INVALIDARG;
    EnterCriticalSection(&m_cs);
    m_nTrackWidth = width;
    m_nTrackHeight = height;
    LeaveCriticalSection(&m_cs);
    return S_OK;
}

// Only the draw list is emptied; images, effects and avatars stay for the next frame.
HRESULT STDMETHODCALLTYPE CNightpawHost::EndFrame()
{
    EnterCriticalSection(&m_cs);
    m_draws.clear();
    LeaveCriticalSection(&m_cs);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNightpawHost::GetFaceRect(int handle, float rect[4])
{
    if (rect == NULL)
        return E_POINTER;
    EnterCriticalSection(&m_cs);
    Image* image = __Find(handle);
    HRESULT hr = E_INVALIDARG;
    if (image != NULL) {
        // The box is written even when the answer is S_FALSE. faceKnown turns true once
        // __DrawImage has painted this camera image.
        memcpy(rect, kNightpawFaceRect, sizeof(kNightpawFaceRect));
        hr = image->faceKnown ? S_OK : S_FALSE;
    }
    LeaveCriticalSection(&m_cs);
    return hr;
}

HRESULT STDMETHODCALLTYPE CNightpawHost::CreateImage(NightpawImageDesc desc, void* pixels, int* handle)
{
    if (handle == NULL)
        return E_POINTER;
    *handle = -1;
    // Bytes per pixel for the stride check: an RGB24 image 640 pixels wide needs a stride of at
    // least 1920. Unknown formats get 4 here and are refused just below.
    int bpp = desc.format == NPH_FORMAT_RGB24 ? 3 : 4;
    if (pixels == NULL ||
        (desc.format != NPH_FORMAT_RGB24 && desc.format != NPH_FORMAT_RGB32 && desc.format != NPH_FORMAT_ARGB32) ||
        desc.width < 1 || desc.height < 1 || desc.width > kMaxImageSide || desc.height > kMaxImageSide ||
        desc.stride < desc.width * bpp)
        return E_INVALIDARG;
    Image* image = new (std::nothrow) Image();
    if (image == NULL)
        return E_OUTOFMEMORY;
    image->desc = desc;
    image->pixels = static_cast<BYTE*>(pixels);
    image->faceKnown = false;
    image->avatar = false;
    EnterCriticalSection(&m_cs);
    int slot = -1;
    // The lowest free slot is used again, so a handle kept after ReleaseImage may later name a
    // different image.
    for (size_t i = 0; i < m_images.size(); ++i)
        if (m_images[i] == NULL) {
            slot = static_cast<int>(i);
            break;
        }
    if (slot < 0) {
        m_images.push_back(NULL);
        slot = static_cast<int>(m_images.size()) - 1;
    }
    m_images[slot] = image;
    LeaveCriticalSection(&m_cs);
    *handle = slot;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNightpawHost::ReleaseImage(int handle)
{
    EnterCriticalSection(&m_cs);
    Image* image = __Find(handle);
    if (image != NULL) {
        delete image;
        m_images[handle] = NULL;
        // Queued draws of this image go too. Otherwise, once the slot was reused, they would paint
        // the new image in its place.
        m_draws.erase(std::remove_if(m_draws.begin(), m_draws.end(), [&](const Draw& d) { return d.handle == handle; }),
                      m_draws.end());
    }
    LeaveCriticalSection(&m_cs);
    return image != NULL ? S_OK : E_INVALIDARG;
}

// The new pixels must match the size, stride and format given to CreateImage, as the descriptor
// stays the same.
HRESULT STDMETHODCALLTYPE CNightpawHost::SetImageBits(int handle, void* pixels)
{
    if (pixels == NULL)
        return E_POINTER;
    EnterCriticalSection(&m_cs);
    Image* image = __Find(handle);
    if (image != NULL)
        image->pixels = static_cast<BYTE*>(pixels);
    LeaveCriticalSection(&m_cs);
    return image != NULL ? S_OK : E_INVALIDARG;
}

HRESULT STDMETHODCALLTYPE CNightpawHost::DrawImage(int handle, float x0, float x1, float y0, float y1)
{
    EnterCriticalSection(&m_cs);
    HRESULT hr = E_INVALIDARG;
    if (__Find(handle) != NULL) {
        Draw draw = { handle, { x0, x1, y0, y1 } };
        // The list is painted in this order, so later images cover earlier ones, and the same
        // image may be queued more than once.
        m_draws.push_back(draw);
        hr = S_OK;
    }
    LeaveCriticalSection(&m_cs);
    return hr;
}

HRESULT STDMETHODCALLTYPE CNightpawHost::GetImageCount(int* count)
{
    if (count == NULL)
        return E_POINTER;
    EnterCriticalSection(&m_cs);
    *count = static_cast<int>(std::count_if(m_images.begin(), m_images.end(), [](Image* i) { return i != NULL; }));
    LeaveCriticalSection(&m_cs);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNightpawHost::GetEffectCount(int* effects, int* avatars)
{
    if (effects == NULL || avatars == NULL)
        return E_POINTER;
    EnterCriticalSection(&m_cs);
    *effects = m_bKind1 ? 1 : 0;
    *avatars = 0;
    // Each image holds at most one effect of a kind, so applying the same kind twice adds one to
    // the count.
    for (Image* image : m_images)
        if (image != NULL) {
            *effects += static_cast<int>(image->effects.size());
            *avatars += image->avatar ? 1 : 0;
        }
    LeaveCriticalSection(&m_cs);
    return S_OK;
}

// Paints one image and, for a camera image, its avatar, effects and face outline on top.
// RenderFrame calls it with m_cs held.
void CNightpawHost::__DrawImage(BYTE* canvas, int cw, int ch, Image& image, const float rect[4])
{
    // Each edge is rounded by itself, so neighbours meet without a gap: on a canvas 641 wide, 0 to
    // 0.5 ends and 0.5 to 1 begins at pixel 321.
    int x0 = ToPixel(rect[0], cw), x1 = ToPixel(rect[1], cw);
    int y0 = ToPixel(rect[2], ch), y1 = ToPixel(rect[3], ch);
    // Swapped or equal edges draw nothing; they do not mirror the image.
    if (x1 <= x0 || y1 <= y0 || image.pixels == NULL)
        return;
    const NightpawImageDesc& d = image.desc;
    int bpp = d.format == NPH_FORMAT_RGB24 ? 3 : 4;
    // A camera image covers what lies below it even in ARGB32 format, where its alpha is ignored.
    bool blend = d.format == NPH_FORMAT_ARGB32 && d.role != NPH_ROLE_CAMERA;
    DrawScaled(canvas, cw, ch, image.pixels, d.width, d.height, d.stride, bpp, x0, y0, x1, y1,
               blend ? kDrawBlend : kDrawOpaque, false);
    if (d.role != NPH_ROLE_CAMERA)
        return;

    // The face: a fixed box at the centre of the camera picture.
    const int rw = x1 - x0, rh = y1 - y0;
    // The box follows the place where the camera picture is drawn. In the right half of a canvas
    // 1280 wide, x0 is 640 and the face runs from 864 to 1056.
    const int fx0 = x0 + ToPixel(kNightpawFaceRect[0], rw), fx1 = x0 + ToPixel(kNightpawFaceRect[1], rw);
    const int fy0 = y0 + ToPixel(kNightpawFaceRect[2], rh), fy1 = y0 + ToPixel(kNightpawFaceRect[3], rh);
    const int fw = fx1 - fx0, fh = fy1 - fy0;
    image.faceKnown = true;
    // The test for an empty picture also keeps its width and height, used as divisors below, from
    // being zero.
    if (image.avatar && !image.avatarPicture.Empty()) {
        const NightpawPicture& p = image.avatarPicture;
        // Fitted into the face box, aspect kept, centred.
        int pw = fw, ph = static_cast<int>(static_cast<LONGLONG>(fw) * p.height / p.width);
        // Too tall at full width, so the height decides. A 100 x 200 picture in a 192 x 192 box
        // first gets a height of 384, then becomes 96 x 192 with 48 pixels free on each side.
        if (ph > fh) {
            ph = fh;
            pw = static_cast<int>(static_cast<LONGLONG>(fh) * p.width / p.height);
        }
        int px = fx0 + (fw - pw) / 2, py = fy0 + (fh - ph) / 2;
        DrawScaled(canvas, cw, ch, p.pixels.data(), p.width, p.height, p.width * 4, 4, px, py, px + pw, py + ph,
                   kDrawBlend, false);
    }
    for (auto& entry : image.effects) {
        const NightpawEffect& e = entry.second;
        const NightpawPicture& p = e.picture;
        if (p.Empty())
            continue;
        bool mirror = (e.option & 1) != 0;
        // Stretched over the whole camera picture; scale and offset do not apply.
        if (e.frameAnchor) {
            DrawScaled(canvas, cw, ch, p.pixels.data(), p.width, p.height, p.width * 4, 4, x0, y0, x1, y1, kDrawBlend,
                       mirror);
            continue;
        }
        // With a face 192 pixels wide and a scale of 1.5, the effect is 288 wide, and a 200 x 100
        // picture becomes 144 high.
        int pw = static_cast<int>(lroundf(fw * e.scale));
        int ph = static_cast<int>(static_cast<LONGLONG>(pw) * p.height / p.width);
        int cx = (fx0 + fx1) / 2;
        // A positive offset moves the effect down: 0.5 with a face 192 pixels high gives 96
        // pixels.
        int cy = (fy0 + fy1) / 2 + static_cast<int>(lroundf(e.offsetY * fh));
        DrawScaled(canvas, cw, ch, p.pixels.data(), p.width, p.height, p.width * 4, 4, cx - pw / 2, cy - ph / 2,
                   cx - pw / 2 + pw, cy - ph / 2 + ph, kDrawBlend, mirror);
    }
    // Drawn after the effects so that they do not hide it.
    if (m_bDisplayTracking)
        DrawOutline(canvas, cw, ch, fx0, fy0, fx1, fy1, 0xFF00FF00);
}

// Paints into m_canvas and copies the finished picture out at the end. With a NULL target the
// destination is itself a source image, and painting straight into it would overwrite pixels still
// to be read.
HRESULT STDMETHODCALLTYPE CNightpawHost::RenderFrame(LONGLONG timeMs, void* target)
{
    (void)timeMs;
    EnterCriticalSection(&m_cs);
    BYTE* dst = static_cast<BYTE*>(target);
    int dw = m_nTrackWidth, dh = m_nTrackHeight, dstride = dw * 4;
    if (dst == NULL) {
        // The result goes into the first 32-bit camera image drawn this frame.
        for (const Draw& draw : m_draws) {
            Image* image = __Find(draw.handle);
            // RGB24 images are passed over because the result is written with four bytes per
            // pixel.
            if (image != NULL && image->desc.role == NPH_ROLE_CAMERA && image->desc.format != NPH_FORMAT_RGB24) {
                dst = image->pixels;
                // Size and stride now come from the camera image, whatever InitTracking was given.
                dw = image->desc.width;
                dh = image->desc.height;
                dstride = image->desc.stride;
                break;
            }
        }
    }
    // Nothing to paint into: no usable camera image was queued, or InitTracking has not set a
    // size.
    if (dst == NULL || dw < 1 || dh < 1) {
        LeaveCriticalSection(&m_cs);
        return S_FALSE;
    }
    // The lock is released by hand, so an exception must be caught here; it would otherwise leave
    // m_cs held and cross the interface.
    try {
        m_canvas.resize(static_cast<size_t>(dw) * dh * 4);
    } catch (...) {
        LeaveCriticalSection(&m_cs);
        return E_OUTOFMEMORY;
    }
    BYTE* canvas = m_canvas.data();
    // The present content of a given target is the background. Without one the canvas starts as
    // opaque black.
    if (target != NULL) {
        for (int y = 0; y < dh; ++y)
            memcpy(canvas + static_cast<size_t>(y) * dw * 4, dst + static_cast<size_t>(y) * dstride,
                   static_cast<size_t>(dw) * 4);
    } else {
        for (size_t i = 0; i < m_canvas.size(); i += 4) {
            canvas[i] = canvas[i + 1] = canvas[i + 2] = 0;
            canvas[i + 3] = 255;
        }
    }
    for (const Draw& draw : m_draws) {
        Image* image = __Find(draw.handle);
        if (image != NULL)
            __DrawImage(canvas, dw, dh, *image, draw.rect);
    }
    // Comes last, so it lies over all the queued images.
    if (m_bKind1 && !m_kind1.picture.Empty()) {
        const NightpawPicture& p = m_kind1.picture;
        DrawScaled(canvas, dw, dh, p.pixels.data(), p.width, p.height, p.width * 4, 4, 0, 0, dw, dh, kDrawBlend,
                   (m_kind1.option & 1) != 0);
    }
    // Copied row by row because the destination rows may be further apart than dw * 4 bytes.
    for (int y = 0; y < dh; ++y)
        memcpy(dst + static_cast<size_t>(y) * dstride, canvas + static_cast<size_t>(y) * dw * 4,
               static_cast<size_t>(dw) * 4);
    LeaveCriticalSection(&m_cs);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNightpawHost::ApplyEffect(int handle, const BYTE* params, int kind, int timeLow,
                                                     int timeHigh)
{
    (void)timeLow, (void)timeHigh;
    if (params == NULL)
        return E_POINTER;
    NightpawEffect effect;
    // Files are read before the lock is taken, so a slow disk does not hold up rendering.
    if (!LoadEffect(ParamsPath(params).c_str(), &effect))
        return E_FAIL;
    EnterCriticalSection(&m_cs);
    Image* image = __Find(handle);
    HRESULT hr = E_INVALIDARG;
    if (image != NULL && image->desc.role == NPH_ROLE_CAMERA) {
        // Replacing an effect of the same kind keeps its option bits, so a mirror setting survives
        // the change of picture.
        int option = image->effects.count(kind) ? image->effects[kind].option : 0;
        image->effects[kind] = effect;
        image->effects[kind].option = option;
        hr = S_OK;
    }
    LeaveCriticalSection(&m_cs);
    return hr;
}

HRESULT STDMETHODCALLTYPE CNightpawHost::RemoveEffect(int handle, int kind)
{
    EnterCriticalSection(&m_cs);
    Image* image = __Find(handle);
    // S_FALSE means the image exists but has no effect of this kind.
    HRESULT hr = image != NULL ? (image->effects.erase(kind) ? S_OK : S_FALSE) : E_INVALIDARG;
    LeaveCriticalSection(&m_cs);
    return hr;
}

HRESULT STDMETHODCALLTYPE CNightpawHost::SetEffectOption(int handle, int kind, int option)
{
    EnterCriticalSection(&m_cs);
    Image* image = __Find(handle);
    HRESULT hr = E_INVALIDARG;
    // The effect must be applied first. The test also prevents the [] operator from inserting an
    // empty one.
    if (image != NULL && image->effects.count(kind)) {
        image->effects[kind].option = option;
        hr = S_OK;
    }
    LeaveCriticalSection(&m_cs);
    return hr;
}

HRESULT STDMETHODCALLTYPE CNightpawHost::GetEffectOption(int handle, int kind, int* option)
{
    if (option == NULL)
        return E_POINTER;
    EnterCriticalSection(&m_cs);
    Image* image = __Find(handle);
    HRESULT hr = E_INVALIDARG;
    if (image != NULL && image->effects.count(kind)) {
        *option = image->effects[kind].option;
        hr = S_OK;
    }
    LeaveCriticalSection(&m_cs);
    return hr;
}

HRESULT STDMETHODCALLTYPE CNightpawHost::ApplyEffectKind1(const BYTE* params, int kind, int timeLow, int timeHigh)
{
    (void)timeLow, (void)timeHigh;
    if (params == NULL)
        return E_POINTER;
    if (kind != 1)
        return E_INVALIDARG;
    NightpawEffect effect;
    if (!LoadEffect(ParamsPath(params).c_str(), &effect))
        return E_FAIL;
    EnterCriticalSection(&m_cs);
    // Replaces the whole effect including its option, unlike ApplyEffect, so the option has to be
    // set again afterwards.
    m_kind1 = effect;
    m_bKind1 = true;
    LeaveCriticalSection(&m_cs);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNightpawHost::RemoveEffectKind1(int kind)
{
    if (kind != 1)
        return E_INVALIDARG;
    EnterCriticalSection(&m_cs);
    bool was = m_bKind1;
    m_bKind1 = false;
    // Assigning an empty effect also lets go of the picture.
    m_kind1 = NightpawEffect();
    LeaveCriticalSection(&m_cs);
    return was ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CNightpawHost::SetEffectKind1Option(int kind, int option)
{
    if (kind != 1)
        return E_INVALIDARG;
    EnterCriticalSection(&m_cs);
    HRESULT hr = m_bKind1 ? S_OK : E_FAIL;
    if (m_bKind1)
        m_kind1.option = option;
    LeaveCriticalSection(&m_cs);
    return hr;
}

HRESULT STDMETHODCALLTYPE CNightpawHost::GetEffectKind1Option(int kind, int* option)
{
    if (option == NULL)
        return E_POINTER;
    if (kind != 1)
        return E_INVALIDARG;
    EnterCriticalSection(&m_cs);
    // Without a kind-1 effect the call fails, and the option is still written, as 0.
    HRESULT hr = m_bKind1 ? S_OK : E_FAIL;
    *option = m_bKind1 ? m_kind1.option : 0;
    LeaveCriticalSection(&m_cs);
    return hr;
}

// The time is ignored: the flag is 1 as long as any effect or avatar is applied.
HRESULT STDMETHODCALLTYPE CNightpawHost::QueryEffectFrame(LONGLONG timeMs, int* flag)
{
    (void)timeMs;
    if (flag == NULL)
        return E_POINTER;
    int effects = 0, avatars = 0;
    GetEffectCount(&effects, &avatars);
    *flag = effects + avatars > 0 ? 1 : 0;
    return S_OK;
}

// indexOrCount is an output when record is NULL and an input otherwise. The folder is listed anew
// in each call, so an index holds only while its models stay the same.
HRESULT STDMETHODCALLTYPE CNightpawHost::EnumAvatarModels(LPCWSTR folder, AvatarModelInfo* record, int* indexOrCount)
{
    if (indexOrCount == NULL)
        return E_POINTER;
    if (folder == NULL || folder[0] == L'\0' || !IsFolder(folder))
        return E_INVALIDARG;
    std::vector<std::wstring> models = ListAvatarModels(folder);
    if (record == NULL) {
        *indexOrCount = static_cast<int>(models.size());
        return S_OK;
    }
    int index = *indexOrCount;
    if (index < 0 || index >= static_cast<int>(models.size()))
        return E_INVALIDARG;
    return ReadAvatarModel(models[index], record) ? S_OK : E_FAIL;
}

bool CNightpawHost::__LoadAvatarPicture(const BYTE* params, NightpawPicture* picture)
{
    std::wstring path = ParamsPath(params);
    // The path may name the model's .ini file instead of its folder; the folder is then used.
    if (path.size() > 4 && _wcsicmp(path.c_str() + path.size() - 4, L".ini") == 0)
        path = FolderOf(path);
    AvatarModelInfo record;
    if (!ReadAvatarModel(path, &record))
        return false;
    return LoadPicture(record.picture, picture);
}

HRESULT STDMETHODCALLTYPE CNightpawHost::StartAvatar(int handle, const BYTE* params, int* out)
{
    if (params == NULL)
        return E_POINTER;
    NightpawPicture picture;
    if (!__LoadAvatarPicture(params, &picture))
        return E_FAIL;
    EnterCriticalSection(&m_cs);
    Image* image = __Find(handle);
    HRESULT hr = E_INVALIDARG;
    // Avatars run on camera images only. Starting one where another runs replaces its picture.
    if (image != NULL && image->desc.role == NPH_ROLE_CAMERA) {
        image->avatar = true;
        image->avatarPicture = picture;
        hr = S_OK;
    }
    LeaveCriticalSection(&m_cs);
    if (out != NULL)
        *out = SUCCEEDED(hr) ? 1 : 0;
    return hr;
}

// Stopping where no avatar runs is not an error and returns S_FALSE.
HRESULT STDMETHODCALLTYPE CNightpawHost::StopAvatar(int handle)
{
    EnterCriticalSection(&m_cs);
    Image* image = __Find(handle);
    HRESULT hr = E_INVALIDARG;
    if (image != NULL) {
        hr = image->avatar ? S_OK : S_FALSE;
        image->avatar = false;
        image->avatarPicture = NightpawPicture();
    }
    LeaveCriticalSection(&m_cs);
    return hr;
}

HRESULT STDMETHODCALLTYPE CNightpawHost::ChangeAvatar(int handle, const BYTE* params)
{
    if (params == NULL)
        return E_POINTER;
    NightpawPicture picture;
    if (!__LoadAvatarPicture(params, &picture))
        return E_FAIL;
    EnterCriticalSection(&m_cs);
    Image* image = __Find(handle);
    HRESULT hr = E_INVALIDARG;
    // Unlike StartAvatar, this needs an avatar that is already running.
    if (image != NULL && image->avatar) {
        image->avatarPicture = picture;
        hr = S_OK;
    }
    LeaveCriticalSection(&m_cs);
    return hr;
}

HRESULT STDMETHODCALLTYPE CNightpawHost::SetDisplayTracking(BYTE on)
{
    // Stored as 0 or 1, so GetDisplayTracking returns 1 for any non-zero input.
    m_bDisplayTracking = on ? 1 : 0;
    return S_OK;
}

int STDMETHODCALLTYPE CNightpawHost::IsImageValid(int handle)
{
    EnterCriticalSection(&m_cs);
    int valid = __Find(handle) != NULL ? 1 : 0;
    LeaveCriticalSection(&m_cs);
    return valid;
}

HRESULT STDMETHODCALLTYPE CNightpawHost::GetDisplayTracking(BYTE* on)
{
    if (on == NULL)
        return E_POINTER;
    *on = m_bDisplayTracking;
    return S_OK;
}

// An unknown handle sets *running to 0 and also returns E_INVALIDARG.
HRESULT STDMETHODCALLTYPE CNightpawHost::QueryAvatar(int handle, int* running)
{
    if (running == NULL)
        return E_POINTER;
    EnterCriticalSection(&m_cs);
    Image* image = __Find(handle);
    *running = image != NULL && image->avatar ? 1 : 0;
    LeaveCriticalSection(&m_cs);
    return image != NULL ? S_OK : E_INVALIDARG;
}

// Gives 0 x 0 until InitTracking has succeeded.
HRESULT STDMETHODCALLTYPE CNightpawHost::GetTrackingSize(int* width, int* height)
{
    if (width == NULL || height == NULL)
        return E_POINTER;
    *width = m_nTrackWidth;
    *height = m_nTrackHeight;
    return S_OK;
}

// The images stay registered and their handles valid; the tracking size and the display flag are
// kept as well.
HRESULT STDMETHODCALLTYPE CNightpawHost::ResetAll()
{
    EnterCriticalSection(&m_cs);
    for (Image* image : m_images)
        if (image != NULL) {
            image->effects.clear();
            image->avatar = false;
            image->avatarPicture = NightpawPicture();
        }
    m_bKind1 = false;
    m_kind1 = NightpawEffect();
    m_draws.clear();
    LeaveCriticalSection(&m_cs);
    return S_OK;
}

// Hands out a copy of what CreateImage was given, so changing it does not affect the image.
HRESULT STDMETHODCALLTYPE CNightpawHost::GetImageDesc(int handle, NightpawImageDesc* desc)
{
    if (desc == NULL)
        return E_POINTER;
    EnterCriticalSection(&m_cs);
    Image* image = __Find(handle);
    if (image != NULL)
        *desc = image->desc;
    LeaveCriticalSection(&m_cs);
    return image != NULL ? S_OK : E_INVALIDARG;
}

/*
 * Runs face effects and avatars through a host object obtained from a library that is loaded at
 * run time. The pixels live in aligned buffers owned here, and the host knows them by integer
 * handles, with -1 for none. Setup obtains the host, sizes the camera, avatar and layer images and
 * registers them; effect and avatar calls then work on those handles. Shared and overlay pictures
 * are fitted to the size set by Setup or SetFitSize and reach the host through SyncImage. Teardown
 * goes the other way: handles, buffers, then the host.
 */
#include "Veilcast/FaceTracker.h"

#include <shlwapi.h>
#include <wchar.h>
#include <string.h>
#include <math.h>
#include <new>
#include <string>
#include <vector>

#include "Veilcast/BitmapStride.h"
#include "Veilcast/PixelConvert.h"
#include "Veilcast/VgaLimit.h"
#include "Veilcast/ScaleConverter.h"
#include "Veilcast/ZVFrameRegulator.h"

namespace {

const WCHAR kLibraryName[] = L"Nightpaw.dll";
const int kAllocationRetries = 5;
const int kAlignment = 32;

// The folder of the module that holds this code, with a trailing backslash.
void OwnModuleFolder(WCHAR* folder, size_t capacity)
{
    folder[0] = L'\0';
    HMODULE module = NULL;
    // Looks the module up by the address of this function, which finds a DLL as well as an
    // executable. The reference count is left unchanged, so nothing has to be freed. If the lookup
    // fails, the null module makes GetModuleFileNameW name the executable.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&OwnModuleFolder), &module))
        module = NULL;
    WCHAR path[MAX_PATH];
    DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    // A result equal to the buffer size means a truncated path. The folder then stays empty, which
    // SetLibraryFolder takes as no library.
    if (n == 0 || n >= MAX_PATH)
        return;
    WCHAR* slash = wcsrchr(path, L'\\');
    if (slash == NULL)
        return;
    slash[1] = L'\0';
    wcsncpy(folder, path, capacity - 1);
    folder[capacity - 1] = L'\0';
}

// The host takes a 64-bit time as two ints: 4294967301 ms is 2^32 + 5 and gives low 5 and high 1.
// Low may look negative, as it carries plain bits.
void SplitTime(LONGLONG timeMs, int* low, int* high)
{
    *low = static_cast<int>(static_cast<ULONGLONG>(timeMs) & 0xFFFFFFFFu);
    *high = static_cast<int>(static_cast<ULONGLONG>(timeMs) >> 32);
}

// Rows of bytesPerRow from src (top-down when topDown, else bottom-up) into a top-down block.
void CopyRows(const BYTE* src, int srcStride, int rows, int bytesPerRow, BYTE topDown, BYTE* dst, int dstStride)
{
    for (int y = 0; y < rows; ++y) {
        // For a bottom-up source of 480 rows, output row 0 is read from row 479 and output row 479
        // from row 0.
        const BYTE* row = src + static_cast<size_t>(topDown ? y : rows - 1 - y) * srcStride;
        memcpy(dst + static_cast<size_t>(y) * dstStride, row, bytesPerRow);
    }
}

bool IsSharingFormat(Gdiplus::PixelFormat format)
{
    return format == PixelFormat32bppARGB || format == PixelFormat24bppRGB || format == PixelFormat32bppRGB;
}

// One path entry and a folder name the same, ignoring case and a trailing backslash.
bool SameFolder(const std::wstring& entry, const std::wstring& folder)
{
    // Slashes and spaces are stripped from the end, but only spaces from the front, where a slash
    // is part of the path.
    auto trim = [](std::wstring s) {
        while (!s.empty() && (s.back() == L'\\' || s.back() == L'/' || s.back() == L' '))
            s.pop_back();
        while (!s.empty() && s.front() == L' ')
            s.erase(0, 1);
        return s;
    };
    std::wstring a = trim(entry), b = trim(folder);
    // An empty entry, such as the one between two semicolons, matches no folder.
    return !a.empty() && _wcsicmp(a.c_str(), b.c_str()) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CHostLibrary

CHostLibrary::CHostLibrary()
    : m_hModule(NULL), m_pfnGetHost(NULL), m_pfnReleaseHost(NULL), m_bPresent(FALSE)
{
    m_szPath[0] = L'\0';
    WCHAR folder[MAX_PATH];
    OwnModuleFolder(folder, MAX_PATH);
    SetLibraryFolder(folder);
}

CHostLibrary::~CHostLibrary()
{
    Unload();
}

// Only records the path and whether a file is there now; nothing is loaded or unloaded. A library
// copied into the folder later is noticed at the next call of this method.
void CHostLibrary::SetLibraryFolder(LPCWSTR folder)
{
    m_szPath[0] = L'\0';
    m_bPresent = FALSE;
    if (folder == NULL || folder[0] == L'\0')
        return;
    size_t n = wcslen(folder);
    bool slash = folder[n - 1] == L'\\' || folder[n - 1] == L'/';
    // The library name has 12 characters, so a folder without a trailing slash may have at most
    // 246: 246 + 1 + 12 = 259, plus the terminator.
    if (n + (slash ? 0 : 1) + wcslen(kLibraryName) >= MAX_PATH)
        return;
    wcscpy(m_szPath, folder);
    if (!slash)
        wcscat(m_szPath, L"\\");
    wcscat(m_szPath, kLibraryName);
    DWORD attributes = GetFileAttributesW(m_szPath);
    m_bPresent = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The function pointers lead into the module and are cleared with it. A host object must have been
// given back before, since its code lives there too.
void CHostLibrary::Unload()
{
    if (m_hModule != NULL)
        FreeLibrary(m_hModule);
    m_hModule = NULL;
    m_pfnGetHost = NULL;
    m_pfnReleaseHost = NULL;
}

// Replaces a library loaded earlier and succeeds only when both exports are found, as a host that
// is obtained must also be releasable.
bool CHostLibrary::Load(LPCWSTR path)
{
    Unload();
    if (path == NULL || path[0] == L'\0')
        return false;
    m_hModule = LoadLibraryW(path);
    if (m_hModule == NULL)
        return false;
    m_pfnGetHost = reinterpret_cast<PFN_GetNightpawHost>(GetProcAddress(m_hModule, "GetNightpawHost"));
    m_pfnReleaseHost = reinterpret_cast<PFN_ReleaseNightpawHost>(GetProcAddress(m_hModule, "ReleaseNightpawHost"));
    return m_pfnGetHost != NULL && m_pfnReleaseHost != NULL;
}

// ---------------------------------------------------------------------------------------------
// CHostImage

CHostImage::CHostImage(int role, Gdiplus::PixelFormat format)
    : m_nHandle(-1), m_nWidth(0), m_nHeight(0), m_pRaw(NULL), m_pPixels(NULL), m_format(format)
{
    memset(&m_desc, 0, sizeof(m_desc));
    m_desc.role = role;
    m_desc.format = FormatCode(format);
}

CHostImage::~CHostImage()
{
    Free();
}

// Premultiplied and plain ARGB share one code for the host; a format not named here is described
// as RGB32.
int CHostImage::FormatCode(Gdiplus::PixelFormat format)
{
    switch (format) {
    case PixelFormat24bppRGB:
        return NPH_FORMAT_RGB24;
    case PixelFormat32bppARGB:
    case PixelFormat32bppPARGB:
        return NPH_FORMAT_ARGB32;
    default:
        return NPH_FORMAT_RGB32;
    }
}

int CHostImage::StrideFor(int width, Gdiplus::PixelFormat format)
{
    if (format == PixelFormat24bppRGB)
        return Rgb24Stride(width);
    return width * 4;
}

// Role, format and handle survive: Free gives up memory only, and releasing the handle in the host
// is the caller's task, to be done beforehand.
void CHostImage::Free()
{
    // VirtualFree with MEM_RELEASE needs the address VirtualAlloc returned, which is why the raw
    // pointer is kept beside the aligned one.
    if (m_pRaw != NULL)
        VirtualFree(m_pRaw, 0, MEM_RELEASE);
    m_pRaw = NULL;
    m_pPixels = NULL;
    m_nWidth = 0;
    m_nHeight = 0;
    m_desc.width = 0;
    m_desc.height = 0;
    m_desc.stride = 0;
}

// An unchanged size and format keep the block with its old contents. Otherwise the old block is
// freed first, so a failure leaves the image without pixels. A new block comes zeroed from
// VirtualAlloc.
bool CHostImage::Allocate(int width, int height, Gdiplus::PixelFormat format)
{
    if (width == m_nWidth && height == m_nHeight && format == m_format && m_pPixels != NULL)
        return true;
    Free();
    m_format = format;
    m_desc.format = FormatCode(format);
    // Images are frames of at most a few megapixels; anything that does not fit 31 bits is refused.
    if (width < 1 || height < 1 || width > 16384 || height > 16384)
        return false;
    int stride = StrideFor(width, format);
    // At the limit of 16384 by 16384 a 32-bit image takes 65536 * 16384 = 2^30 bytes, which still
    // fits a signed int.
    SIZE_T size = static_cast<SIZE_T>(stride) * static_cast<SIZE_T>(height);
    for (int attempt = 0; attempt <= kAllocationRetries && m_pRaw == NULL; ++attempt)
        m_pRaw = VirtualAlloc(NULL, size + kAlignment, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (m_pRaw == NULL)
        return false;
    // Rounds up to the next multiple of 32: 0x1005 + 31 = 0x1024, and masking the low five bits
    // gives 0x1020. The extra 32 bytes requested make room for this shift.
    m_pPixels = reinterpret_cast<BYTE*>((reinterpret_cast<ULONG_PTR>(m_pRaw) + kAlignment - 1) &
                                        ~static_cast<ULONG_PTR>(kAlignment - 1));
    m_nWidth = width;
    m_nHeight = height;
    m_desc.width = width;
    m_desc.height = height;
    m_desc.stride = stride;
    return true;
}

CLayerImage::CLayerImage() : CHostImage(NPH_ROLE_LAYER, PixelFormat32bppARGB), m_bCanvasCopied(0), m_bStampDrawn(0)
{
    m_szText[0] = L'\0';
}

void CLayerImage::__Forget()
{
    m_bCanvasCopied = 0;
    m_bStampDrawn = 0;
    m_szText[0] = L'\0';
}

// When copied is true, the caller has already filled the pixels and they are kept; otherwise they
// are cleared to transparent. In both cases the stamp is forgotten, because the layer's former
// contents are gone.
void CLayerImage::ShowCanvas(bool copied)
{
    if (!copied)
        memset(m_pPixels, 0, static_cast<size_t>(Stride()) * m_nHeight);
    __Forget();
    m_bCanvasCopied = 1;
}

void CLayerImage::Clear()
{
    memset(m_pPixels, 0, static_cast<size_t>(Stride()) * m_nHeight);
    __Forget();
}

// Only notes which text the layer now shows; no pixels are drawn here. lstrcpynW cuts a text that
// is too long for the member and still terminates it.
void CLayerImage::ShowStamp(LPCWSTR text)
{
    lstrcpynW(m_szText, text, ARRAYSIZE(m_szText));
    m_bStampDrawn = 1;
}

bool CLayerImage::Allocate(int width, int height, Gdiplus::PixelFormat format)
{
    __Forget();
    bool ok = CHostImage::Allocate(width, height, format);
    // The base method keeps the old pixels when nothing changes, yet __Forget has just dropped the
    // record of them, so the layer is cleared to match.
    if (ok)
        memset(m_pPixels, 0, static_cast<size_t>(Stride()) * m_nHeight);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// CFaceTracker

CFaceTracker::CFaceTracker()
    : m_nEffectsDisabled(0), m_bKind1Active(0), m_nKind1Kind(0), m_nKind1Option(0), m_bEffectActive(0),
      m_nEffectKind(0), m_nEffectOption(0), m_cameraImage(NPH_ROLE_CAMERA, PixelFormat32bppRGB),
      m_avatarImage(NPH_ROLE_CAMERA, PixelFormat32bppRGB), m_sharedImage(NPH_ROLE_SHARED, PixelFormat32bppRGB),
      m_nFitWidth(320), m_nFitHeight(240), m_overlayImage(NPH_ROLE_OVERLAY, PixelFormat32bppARGB), m_pHost(NULL),
      m_pRegulator(NULL), m_bRegulatorTried(FALSE)
{
    memset(m_kind1Params, 0, sizeof(m_kind1Params));
    memset(m_effectParams, 0, sizeof(m_effectParams));
    const LayoutRect whole = { 0.0f, 1.0f, 0.0f, 1.0f };
    // The whole area scaled by 0.3 and moved by 0.65, the same mapping that SharedRects applies to
    // the extra rectangle.
    const LayoutRect corner = { 0.65f, 0.95f, 0.65f, 0.95f };
    m_videoRect = whole;
    m_sharingVideoRect = corner;
    m_sharingImageRect = whole;
    m_sharingExtraRect = corner;
    __EnsureRegulator();
}

CFaceTracker::~CFaceTracker()
{
    // TearDown covers the handles of all five images but the buffers of only three, so the shared
    // and overlay buffers are freed separately. It comes first, so that the host lets go of its
    // images before their memory goes.
    TearDown();
    m_sharedImage.Free();
    m_overlayImage.Free();
    if (m_pRegulator != NULL)
        m_pRegulator->Release();
    m_pRegulator = NULL;
}

// Creation is attempted once and a failure is remembered, so a machine without the component does
// not pay for a new attempt with each picture.
bool CFaceTracker::__EnsureRegulator()
{
    if (m_pRegulator != NULL)
        return true;
    if (m_bRegulatorTried)
        return false;
    void* regulator = NULL;
    HRESULT hr = CoCreateInstance(CLSID_ZVVideoRegulator, NULL, CLSCTX_INPROC_SERVER, IID_IZVFrameRegulator,
                                  &regulator);
    // A thread without COM may try again once COM is there.
    if (hr != CO_E_NOTINITIALIZED)
        m_bRegulatorTried = TRUE;
    m_pRegulator = SUCCEEDED(hr) ? static_cast<IZVFrameRegulator*>(regulator) : NULL;
    return m_pRegulator != NULL;
}

// Loads the library on first use and keeps the host until ReleaseHost. The library stays loaded
// after that, so a later call only has to ask it for a host again.
bool CFaceTracker::GetHost()
{
    if (m_pHost != NULL)
        return true;
    if (!m_bPresent)
        return false;
    if (!IsLoaded() && !Load(m_szPath))
        return false;
    m_pHost = m_pfnGetHost();
    return m_pHost != NULL;
}

void CFaceTracker::InitTracking(int width, int height)
{
    if (m_pHost != NULL)
        m_pHost->InitTracking(1, 2, width, height, width * 4, width, height);
}

bool CFaceTracker::SizeImages(int width, int height)
{
    return SizeImages(width, height, width, height);
}

bool CFaceTracker::SizeImages(int width, int height, int avatarWidth, int avatarHeight)
{
    // The three results are collected before they are combined, so one failed allocation does not
    // stop the others from being sized.
    bool camera = m_cameraImage.Allocate(width, height, PixelFormat32bppRGB);
    bool avatar = m_avatarImage.Allocate(avatarWidth, avatarHeight, PixelFormat32bppRGB);
    bool layer = m_layerImage.Allocate(width, height, PixelFormat32bppARGB);
    return camera && avatar && layer;
}

// Overwrites the stored handles without releasing them, so ReleaseImages has to run first, as it
// does in Setup. Shared and overlay images are left out; SyncImage registers them.
void CFaceTracker::RegisterImages()
{
    if (m_pHost == NULL)
        return;
    CHostImage* images[] = { &m_cameraImage, &m_avatarImage, &m_layerImage };
    for (CHostImage* image : images) {
        int handle = -1;
        if (FAILED(m_pHost->CreateImage(image->Desc(), image->Pixels(), &handle)))
            handle = -1;
        image->m_nHandle = handle;
    }
}

void CFaceTracker::ReleaseImages()
{
    CHostImage* images[] = { &m_cameraImage, &m_avatarImage, &m_layerImage, &m_sharedImage, &m_overlayImage };
    for (CHostImage* image : images) {
        if (m_pHost != NULL && image->m_nHandle >= 0 && m_pHost->IsImageValid(image->m_nHandle)) {
            // A running avatar is tied to this image's handle and is stopped while that handle is
            // still valid.
            if (image == &m_avatarImage) {
                int running = 0;
                if (SUCCEEDED(m_pHost->QueryAvatar(image->m_nHandle, &running)) && running)
                    m_pHost->StopAvatar(image->m_nHandle);
            }
            m_pHost->ReleaseImage(image->m_nHandle);
        }
        // A handle of a host that is gone would name another image of the next host.
        image->m_nHandle = -1;
    }
}

void CFaceTracker::FreeImageBuffers()
{
    m_cameraImage.Free();
    m_avatarImage.Free();
    m_layerImage.Free();
}

void CFaceTracker::ReleaseHost()
{
    if (m_pHost != NULL && m_pfnReleaseHost != NULL)
        m_pfnReleaseHost(m_pHost);
    m_pHost = NULL;
}

// The order matters: releasing handles needs the host, and the handles should be gone before the
// pixels they were created from.
void CFaceTracker::TearDown()
{
    ReleaseImages();
    FreeImageBuffers();
    ReleaseHost();
}

// Sets the box that later shared and overlay pictures are fitted to. Pictures already stored keep
// their size until they are set again. A size below 1 is ignored, which keeps the divisions in
// SharedRects valid.
void CFaceTracker::SetFitSize(int width, int height)
{
    if (width < 1 || height < 1)
        return;
    m_nFitWidth = width;
    m_nFitHeight = height;
}

bool CFaceTracker::Setup(int width, int height, BYTE speedup, int smallWidth, int smallHeight,
                         BYTE displayTracking)
{
    if (width < 1 || height < 1)
        return false;
    // This may change width and height, so the small size is compared with the values after it.
    CapToVga(&width, &height);
    if (!GetHost())
        return false;
    ReleaseImages();
    // The avatar gets a smaller image of its own only if speedup is on and the size is truly
    // smaller: for a 640 by 480 camera, 320 by 240 qualifies, while 640 by 480 or 800 by 240 does
    // not.
    bool small = speedup && smallWidth >= 1 && smallHeight >= 1 && smallWidth <= width && smallHeight <= height &&
                 !(smallWidth == width && smallHeight == height);
    InitTracking(width, height);
    if (small)
        SizeImages(width, height, smallWidth, smallHeight);
    else
        SizeImages(width, height);
    RegisterImages();
    SetFitSize(width, height);
    m_pHost->SetDisplayTracking(displayTracking);
    return true;
}

// Needs a host, and params must hold NPH_PARAMS_SIZE bytes, which are copied into a member. Kind 1
// has its own state and host calls without an image handle; the other kinds work on the camera
// image.
HRESULT CFaceTracker::ApplyEffect(const BYTE* params, int kind, int option, LONGLONG timeMs)
{
    if (m_pHost == NULL)
        return E_FAIL;
    if (params == NULL)
        return E_POINTER;
    int low, high;
    SplitTime(timeMs, &low, &high);
    if (kind == 1) {
        memcpy(m_kind1Params, params, NPH_PARAMS_SIZE);
        m_nKind1Kind = 1;
        m_nKind1Option = option;
        m_bKind1Active = 1;
        m_pHost->ApplyEffectKind1(m_kind1Params, 1, low, high);
        return m_pHost->SetEffectKind1Option(1, option);
    }
    // The switch concerns only the kinds other than 1, which has already returned above. S_FALSE
    // tells the caller that the effect was accepted but not shown.
    if (m_nEffectsDisabled != 0) {
        RemoveEffect(kind);
        return S_FALSE;
    }
    memcpy(m_effectParams, params, NPH_PARAMS_SIZE);
    m_nEffectKind = kind;
    m_nEffectOption = option;
    m_bEffectActive = 1;
    m_pHost->ApplyEffect(m_cameraImage.m_nHandle, m_effectParams, kind, low, high);
    return m_pHost->SetEffectOption(m_cameraImage.m_nHandle, kind, option);
}

HRESULT CFaceTracker::RemoveEffect(int kind)
{
    if (m_pHost == NULL)
        return E_FAIL;
    if (kind == 1) {
        m_bKind1Active = 0;
        m_pHost->RemoveEffectKind1(1);
    } else {
        m_bEffectActive = 0;
        m_pHost->RemoveEffect(m_cameraImage.m_nHandle, kind);
    }
    return S_OK;
}

// Setting the value back to 0 does not bring an effect back; ApplyEffect has to be called again
// for that.
void CFaceTracker::SetEffectsDisabled(int value)
{
    m_nEffectsDisabled = value;
    if (value != 0)
        RemoveEffect(0);
}

HRESULT CFaceTracker::StartAvatar(const BYTE* params)
{
    if (m_pHost == NULL)
        return E_FAIL;
    if (params == NULL)
        return E_POINTER;
    int handle = m_avatarImage.m_nHandle;
    if (handle < 0 || !m_pHost->IsImageValid(handle))
        return E_FAIL;
    int running = 0;
    if (FAILED(m_pHost->QueryAvatar(handle, &running)))
        return E_FAIL;
    // Starting and changing are separate host calls, so the host is asked first and a running
    // avatar is changed in place rather than started twice.
    if (!running) {
        int out = 0;
        return m_pHost->StartAvatar(handle, params, &out);
    }
    return m_pHost->ChangeAvatar(handle, params);
}

HRESULT CFaceTracker::StopAvatar()
{
    if (m_pHost == NULL)
        return E_FAIL;
    int handle = m_avatarImage.m_nHandle;
    // Without a registered image there is nothing to stop, which is reported as S_FALSE rather
    // than as a failure.
    if (handle < 0 || !m_pHost->IsImageValid(handle))
        return S_FALSE;
    int running = 0;
    HRESULT hr = m_pHost->QueryAvatar(handle, &running);
    if (FAILED(hr) || !running)
        return hr;
    return m_pHost->StopAvatar(handle);
}

SIZE CFaceTracker::FitSharedSize(int width, int height, int boxWidth, int boxHeight)
{
    SIZE fitted = { 1, 1 };
    if (width < 1 || height < 1 || boxWidth < 1 || boxHeight < 1)
        return fitted;
    // Compares the aspect ratios by cross-multiplying, which avoids rounding; 64 bits keep the
    // products from overflowing. For 1920 by 1080 in a 640 by 480 box, 921600 > 691200, so the
    // width fills the box and the height is 1080 * 640 / 1920 = 360.
    LONGLONG wide = static_cast<LONGLONG>(width) * boxHeight;
    LONGLONG tall = static_cast<LONGLONG>(height) * boxWidth;
    if (wide > tall) {
        fitted.cx = boxWidth;
        fitted.cy = static_cast<LONG>(static_cast<LONGLONG>(height) * boxWidth / width);
    } else if (wide == tall) {
        fitted.cx = boxWidth;
        fitted.cy = boxHeight;
    } else {
        fitted.cx = static_cast<LONG>(static_cast<LONGLONG>(width) * boxHeight / height);
        fitted.cy = boxHeight;
    }
    if (fitted.cx < 1)
        fitted.cx = 1;
    if (fitted.cy < 1)
        fitted.cy = 1;
    // The width is made even: 450 by 640 in a 640 by 480 box gives 337.5, cut to 337 and lowered
    // to 336. A width of 1 would drop to 0 and becomes 2 instead.
    if (fitted.cx & 1)
        fitted.cx -= 1;
    if (fitted.cx == 0)
        fitted.cx = 2;
    return fitted;
}

// Centres the fitted picture and expresses its edges as fractions of the box. For 640 by 360 in
// 640 by 480 the margin is 60 rows, so top is 0.125 and bottom 0.875; the extra rectangle gets
// 0.6875 and 0.9125. Either output may be null.
void CFaceTracker::SharedRects(int fittedWidth, int fittedHeight, int boxWidth, int boxHeight, LayoutRect* image,
                               LayoutRect* extra)
{
    float bw = static_cast<float>(boxWidth), bh = static_cast<float>(boxHeight);
    float m = (bw - fittedWidth) / 2.0f;
    float n = (bh - fittedHeight) / 2.0f;
    LayoutRect r = { m / bw, (fittedWidth + m) / bw, n / bh, (fittedHeight + n) / bh };
    if (image != NULL)
        *image = r;
    if (extra != NULL) {
        extra->left = r.left * 0.3f + 0.65f;
        extra->right = r.right * 0.3f + 0.65f;
        extra->top = r.top * 0.3f + 0.65f;
        extra->bottom = r.bottom * 0.3f + 0.65f;
    }
}

HRESULT CFaceTracker::SetSharedImage(int width, int height, const BYTE* pixels, BYTE topDown,
                                     Gdiplus::PixelFormat format)
{
    if (width < 1 || height < 1 || pixels == NULL || !IsSharingFormat(format))
        return E_INVALIDARG;
    // Rows of the caller's block must be addressable with int strides.
    if (width > 16384 || height > 16384)
        return E_INVALIDARG;
    SIZE fitted = FitSharedSize(width, height, m_nFitWidth, m_nFitHeight);
    SharedRects(fitted.cx, fitted.cy, m_nFitWidth, m_nFitHeight, &m_sharingImageRect, &m_sharingExtraRect);
    return __CopyShared(width, height, pixels, topDown, format, fitted.cx, fitted.cy);
}

HRESULT CFaceTracker::__CopyShared(int width, int height, const BYTE* pixels, BYTE topDown,
                                   Gdiplus::PixelFormat format, int fittedWidth, int fittedHeight)
{
    const bool rgb24 = format == PixelFormat24bppRGB;
    // The stored picture always has four bytes per pixel, so the copying and scaling below need to
    // handle only one pixel size.
    const Gdiplus::PixelFormat kept = rgb24 ? PixelFormat32bppRGB : format;
    const int srcStride = CHostImage::StrideFor(width, format);

    // 24-bit input becomes top-down RGB32 rows first.
    std::vector<BYTE> expanded;
    const BYTE* source = pixels;
    int sourceStride = srcStride;
    BYTE sourceTopDown = topDown;
    if (rgb24) {
        try {
            expanded.resize(static_cast<size_t>(width) * 4 * height);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        // The converter starts at the top row and walks by a signed stride. A bottom-up block has
        // its top row last in memory, so the walk begins there and goes backwards.
        const BYTE* first = topDown ? pixels : pixels + static_cast<size_t>(height - 1) * srcStride;
        ExpandRGB24ToRGB32(width, height, topDown ? srcStride : -srcStride, first, width * 4, expanded.data());
        source = expanded.data();
        sourceStride = width * 4;
        sourceTopDown = 1;
    }

    int targetWidth = fittedWidth, targetHeight = fittedHeight;
    bool scale = !(width == fittedWidth && height == fittedHeight);
    if (!m_sharedImage.Allocate(targetWidth, targetHeight, kept))
        return E_OUTOFMEMORY;
    BYTE* dst = m_sharedImage.Pixels();
    const int dstStride = m_sharedImage.Stride();
    if (!scale) {
        CopyRows(source, sourceStride, height, width * 4, sourceTopDown, dst, dstStride);
        return S_OK;
    }
    if (__EnsureRegulator()) {
        IZVFrameRegulator* r = m_pRegulator;
        // The regulator is told the row order by a flag and takes the start of the block, whereas
        // the scaler below takes the top row and a signed stride.
        HRESULT hr = r->Configure(ZVFR_FORMAT_RGB32, width, height, sourceStride, sourceTopDown, ZVFR_FORMAT_RGB32,
                                  targetWidth, targetHeight, targetWidth * 4, 1);
        if (SUCCEEDED(hr)) {
            r->SetCropMode(0);
            r->SetScaleMode(1);
            r->SetVerticalFlip(0);
            r->SetHorizontalFlip(0);
            r->SetSourceOffset(0, 0);
            r->SetTargetOffset(0, 0);
            hr = r->Process(source, dst);
        }
        // A failure in either Configure or Process falls through to the scaler, which fills the
        // same target.
        if (SUCCEEDED(hr))
            return S_OK;
    }
    // Without the regulator the project's own scaler fits the picture.
    CScaleConverter scaler;
    const BYTE* first = sourceTopDown ? source : source + static_cast<size_t>(height - 1) * sourceStride;
    return scaler.Convert(first, width, height, 4, sourceTopDown ? sourceStride : -sourceStride, dst, targetWidth,
                          targetHeight, 4, dstStride);
}

// Expects tightly packed 32-bit rows. Unlike the shared image, the overlay is stretched to the
// whole fit box without keeping its proportions, so it covers the same area as the box.
HRESULT CFaceTracker::SetOverlayImage(int width, int height, const BYTE* bits, BYTE topDown)
{
    if (width < 1 || height < 1 || bits == NULL || width > 16384 || height > 16384)
        return E_INVALIDARG;
    if (!m_overlayImage.Allocate(m_nFitWidth, m_nFitHeight, PixelFormat32bppARGB))
        return E_OUTOFMEMORY;
    BYTE* dst = m_overlayImage.Pixels();
    const int dstStride = m_overlayImage.Stride();
    const int srcStride = width * 4;
    if (width == m_nFitWidth && height == m_nFitHeight) {
        CopyRows(bits, srcStride, height, width * 4, topDown, dst, dstStride);
        return S_OK;
    }
    CScaleConverter scaler;
    const BYTE* first = topDown ? bits : bits + static_cast<size_t>(height - 1) * srcStride;
    return scaler.Convert(first, width, height, 4, topDown ? srcStride : -srcStride, dst, m_nFitWidth, m_nFitHeight,
                          4, dstStride);
}

// Switching off drops the host image and then its buffer, so after switching on again
// SetOverlayImage must supply a picture before SyncImage can register one.
void CFaceTracker::EnableOverlay(BYTE enable)
{
    m_bOverlayEnabled = enable;
    if (!enable) {
        if (m_pHost != NULL && m_overlayImage.m_nHandle >= 0 && m_pHost->IsImageValid(m_overlayImage.m_nHandle))
            m_pHost->ReleaseImage(m_overlayImage.m_nHandle);
        m_overlayImage.m_nHandle = -1;
        m_overlayImage.Free();
    }
}

// Brings the host up to date with an image's current pixels. The handle is kept while the
// description is unchanged; a new size or format needs a new host image, so callers must read
// m_nHandle again afterwards.
bool CFaceTracker::SyncImage(CHostImage* image)
{
    if (m_pHost == NULL || image == NULL || !image->HasPixels())
        return false;
    if (image->m_nHandle >= 0) {
        NightpawImageDesc current;
        memset(&current, 0, sizeof(current));
        if (SUCCEEDED(m_pHost->GetImageDesc(image->m_nHandle, &current))) {
            // The whole structure is compared bytewise, which is why both descriptions are zeroed
            // before being filled.
            if (memcmp(&current, &image->Desc(), sizeof(current)) == 0)
                return SUCCEEDED(m_pHost->SetImageBits(image->m_nHandle, image->Pixels()));
            m_pHost->ReleaseImage(image->m_nHandle);
        }
        // A handle the host cannot describe is dropped without a release, and the image is then
        // created anew.
        image->m_nHandle = -1;
    }
    int handle = -1;
    if (FAILED(m_pHost->CreateImage(image->Desc(), image->Pixels(), &handle)))
        handle = -1;
    image->m_nHandle = handle;
    return handle >= 0;
}

// Each edge is limited on its outer side only: left -0.1 becomes 0 and right 1.2 becomes 1, while
// 0.25 and 0.75 stay as they are.
void CFaceTracker::ClampRect(LayoutRect* out, float left, float right, float top, float bottom)
{
    if (out == NULL)
        return;
    out->left = left <= 0.0f ? 0.0f : left;
    out->top = top <= 0.0f ? 0.0f : top;
    out->right = !(right < 1.0f) ? 1.0f : right;
    out->bottom = !(bottom < 1.0f) ? 1.0f : bottom;
}

// Appends the folder to the Path of this process, not to the system setting. A folder already
// listed counts as success and changes nothing; one that does not exist is refused.
BOOL CFaceTracker::AddFolderToProcessPath(LPCWSTR folder)
{
    if (folder == NULL || folder[0] == L'\0' || !PathFileExistsW(folder))
        return FALSE;
    const DWORD kMax = 32767;
    std::vector<WCHAR> path(kMax + 1, L'\0');
    DWORD n = GetEnvironmentVariableW(L"Path", path.data(), kMax);
    // A result above the buffer size is the length that would be needed, not a count of characters
    // copied. A missing variable gives 0, and the folder then becomes the whole value.
    if (n > kMax)
        return FALSE;
    std::wstring value(path.data(), n);
    // Whole entries are compared: "C:\A\" must not count as listed inside "C:\A\B\".
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find(L';', start);
        if (end == std::wstring::npos)
            end = value.size();
        if (SameFolder(value.substr(start, end - start), folder))
            return TRUE;
        // After the last entry end equals the length, so start passes it and the loop ends; an
        // empty value is looked at once.
        start = end + 1;
    }
    size_t folderLength = wcslen(folder);
    // Counts the separator as well, so the new value has at most 32766 characters and its
    // terminator still fits the limit of 32767.
    if (n + 1 + folderLength > kMax - 1)
        return FALSE;
    if (!value.empty() && value.back() != L';')
        value += L';';
    value += folder;
    return SetEnvironmentVariableW(L"Path", value.c_str());
}

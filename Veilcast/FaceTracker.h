// The face tracker: owner of the face-tracking host (Nightpaw.dll beside the filter), of the
// images registered with it and of the effect state and layout rectangles. Every method
// that touches the host or the images is called under the filter's effect lock.
#pragma once
#include <windows.h>
#include <gdiplus.h>
#include <wchar.h>

#include "Outside/Nightpaw/INightpawHost.h"

struct IZVFrameRegulator;

// Left, right, top, bottom as fractions of the output picture.
struct LayoutRect
{
    float left;
    float right;
    float top;
    float bottom;
};

// Loader of the host library and its two exports.
class CHostLibrary
{
public:
    CHostLibrary();
    virtual ~CHostLibrary();

    CHostLibrary(const CHostLibrary&) = delete;
    CHostLibrary& operator=(const CHostLibrary&) = delete;

    // Frees a module loaded before, loads path and finds both exports; true only when both exist.
    virtual bool Load(LPCWSTR path);

    // Where the library is looked for: folder (with or without a trailing backslash) followed
    // by "Nightpaw.dll". The constructor uses the folder of the module holding this code.
    void SetLibraryFolder(LPCWSTR folder);
    LPCWSTR LibraryPath() const { return m_szPath; }
    BOOL IsLibraryPresent() const { return m_bPresent; }
    bool IsLoaded() const { return m_hModule != NULL && m_pfnGetHost != NULL && m_pfnReleaseHost != NULL; }
    // Frees the module (the exports become null).
    void Unload();
    // A new host object from the loaded library (NULL when not loaded), and its release.
    INightpawHost* CreateHost() const { return m_pfnGetHost != NULL ? m_pfnGetHost() : NULL; }
    void DestroyHost(INightpawHost* host) const
    {
        if (host != NULL && m_pfnReleaseHost != NULL)
            m_pfnReleaseHost(host);
    }

protected:
    HMODULE m_hModule;
    PFN_GetNightpawHost m_pfnGetHost;
    PFN_ReleaseNightpawHost m_pfnReleaseHost;
    BOOL m_bPresent;
    WCHAR m_szPath[MAX_PATH];
};

// A picture that can be registered with the host: pixels aligned to 32 bytes, top-down rows.
class CHostImage
{
public:
    CHostImage(int role, Gdiplus::PixelFormat format);
    virtual ~CHostImage();

    CHostImage(const CHostImage&) = delete;
    CHostImage& operator=(const CHostImage&) = delete;

    // Keeps the pixels when size and format are unchanged; otherwise reallocates (up to five
    // retries). False leaves the image empty (sizes 0) with the format stored.
    virtual bool Allocate(int width, int height, Gdiplus::PixelFormat format);
    // Frees the pixels and zeroes the sizes and the descriptor.
    virtual void Free();

    bool HasPixels() const { return m_pPixels != NULL && m_nWidth > 0 && m_nHeight > 0; }
    int Stride() const { return m_desc.stride; }
    BYTE* Pixels() const { return m_pPixels; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    Gdiplus::PixelFormat Format() const { return m_format; }
    const NightpawImageDesc& Desc() const { return m_desc; }

    // Stride of a row: width x 4 for the 32-bit formats, width x 3 rounded up to 4 bytes for 24-bit.
    static int StrideFor(int width, Gdiplus::PixelFormat format);
    static int FormatCode(Gdiplus::PixelFormat format);

    int m_nHandle;   // the host's handle, -1 while not registered

protected:
    int m_nWidth;
    int m_nHeight;
    void* m_pRaw;
    BYTE* m_pPixels;
    Gdiplus::PixelFormat m_format;
    NightpawImageDesc m_desc;
};

// The drawing layer: also remembers what it shows between frames.
class CLayerImage : public CHostImage
{
public:
    CLayerImage();
    // Also clears both state bytes and the text.
    bool Allocate(int width, int height, Gdiplus::PixelFormat format) override;

    // What the layer shows: the free-hand canvas, a time stamp, and whether that stamp's text is text.
    BYTE HasCanvas() const { return m_bCanvasCopied; }
    BYTE HasStamp() const { return m_bStampDrawn; }
    bool ShowsStampText(LPCWSTR text) const { return wcscmp(text, m_szText) == 0; }
    // The canvas was copied into the pixels (copied false: the copy failed, the pixels are zeroed);
    // no stamp on it yet.
    void ShowCanvas(bool copied);
    // Zeroes the pixels: neither canvas nor stamp.
    void Clear();
    // A stamp with text (cut to the layer's 127 characters) was drawn in.
    void ShowStamp(LPCWSTR text);

private:
    void __Forget();

    BYTE m_bCanvasCopied;   // the free-hand canvas was copied in
    BYTE m_bStampDrawn;     // a time stamp was drawn in
    WCHAR m_szText[128];    // the text of that stamp
};

class CFaceTracker : public CHostLibrary
{
public:
    CFaceTracker();
    ~CFaceTracker() override;

    // --- host life ---
    // True when the host object exists; else loads the library when present (once) and makes
    // the host object.
    bool GetHost();
    BOOL HasHost() const { return m_pHost != NULL; }
    INightpawHost* Host() const { return m_pHost; }
    // Host position 1 for frames of that size (32-bit RGB).
    void InitTracking(int width, int height);
    // Camera and avatar images as 32-bit RGB, layer as 32-bit ARGB; false when one failed.
    bool SizeImages(int width, int height);
    bool SizeImages(int width, int height, int avatarWidth, int avatarHeight);
    // CreateImage for the camera, avatar and layer images.
    void RegisterImages();
    // Stops a running avatar, releases the three registered images (handles become -1).
    void ReleaseImages();
    void FreeImageBuffers();
    void ReleaseHost();
    // What the output pin's break of connection does: release images, free buffers, release host.
    void TearDown();

    // The whole set-up for a connection at a working size (640 x 480 when wider than 640 or higher
    // than 480): host, tracking,
    // images (the avatar image at the small size when speed-up applies), the fitting size of
    // the shared and overlay pictures, the display-tracking switch. False without a host.
    bool Setup(int width, int height, BYTE speedup, int smallWidth, int smallHeight, BYTE displayTracking);
    // The size the shared picture is fitted into and the overlay picture is scaled to.
    void SetFitSize(int width, int height);

    // --- effects and avatars ---
    HRESULT ApplyEffect(const BYTE* params, int kind, int option, LONGLONG timeMs);
    HRESULT RemoveEffect(int kind);
    HRESULT StartAvatar(const BYTE* params);
    HRESULT StopAvatar();
    // Stores the value; a non-zero value removes effect kind 0.
    void SetEffectsDisabled(int value);

    // --- pictures ---
    // A copy of the file-sharing picture, fitted into the fitting box; also recomputes
    // SharingImageRect and SharingExtraRect. E_INVALIDARG for a bad size, NULL pixels or a format
    // other than 32-bit ARGB, 24-bit RGB and 32-bit RGB; E_OUTOFMEMORY.
    HRESULT SetSharedImage(int width, int height, const BYTE* pixels, BYTE topDown, Gdiplus::PixelFormat format);
    // A 32-bit ARGB copy of the overlay picture at the fitting size. E_INVALIDARG, E_OUTOFMEMORY.
    HRESULT SetOverlayImage(int width, int height, const BYTE* bits, BYTE topDown);
    // Sets the overlay byte; 0 also frees the overlay's pixels.
    void EnableOverlay(BYTE enable);
    BYTE IsOverlayEnabled() const { return m_bOverlayEnabled; }
    // Free-hand drawing over the frame (the layer image shows the canvas).
    void EnableFreeHand(BYTE enable) { m_bFreeHandEnabled = enable; }
    BYTE IsFreeHandEnabled() const { return m_bFreeHandEnabled; }
    // File sharing: the shared picture shown with (mode 1 and 2) or instead of (mode 0) the camera.
    void EnableFileSharing(BYTE enable) { m_bFileSharingEnabled = enable; }
    BYTE IsFileSharingEnabled() const { return m_bFileSharingEnabled; }
    void SetFileSharingMode(int mode) { m_nFileSharingMode = mode; }
    int FileSharingMode() const { return m_nFileSharingMode; }
    int EffectsDisabled() const { return m_nEffectsDisabled; }
    // Brings an image's registration with the host up to date: same descriptor -> new pixels;
    // otherwise a new registration. False without a host or pixels.
    bool SyncImage(CHostImage* image);

    // --- state read and written under the effect lock ---
    int m_nEffectsDisabled;
    BYTE m_bKind1Active;
    BYTE m_kind1Params[528];
    int m_nKind1Kind;
    int m_nKind1Option;
    BYTE m_bEffectActive;
    BYTE m_effectParams[528];
    int m_nEffectKind;
    int m_nEffectOption;

    CHostImage m_cameraImage;
    LayoutRect m_videoRect;
    LayoutRect m_sharingVideoRect;
    CHostImage m_avatarImage;      // the frame an avatar runs on (also the scaled image)
    CHostImage m_sharedImage;
    LayoutRect m_sharingExtraRect;
    LayoutRect m_sharingImageRect;
    int m_nFitWidth;               // 320 x 240 until the tracker is sized
    int m_nFitHeight;
    CLayerImage m_layerImage;
    CHostImage m_overlayImage;

    // Stores r clamped: left and top at or below 0 become 0; right and bottom at or above 1, or
    // not numbers, become 1.
    static void ClampRect(LayoutRect* out, float left, float right, float top, float bottom);
    // The shared picture's fitted size in a box: aspect kept, truncated, at least 1, width even.
    static SIZE FitSharedSize(int width, int height, int boxWidth, int boxHeight);
    // The two rectangles of a fitted size in the box.
    static void SharedRects(int fittedWidth, int fittedHeight, int boxWidth, int boxHeight, LayoutRect* image,
                            LayoutRect* extra);

    // Appends folder to the process's "Path" (so the host library's own dependencies load from
    // beside the filter) when it exists and is not listed yet.
    static BOOL AddFolderToProcessPath(LPCWSTR folder);

private:
    bool __EnsureRegulator();
    HRESULT __CopyShared(int width, int height, const BYTE* pixels, BYTE topDown, Gdiplus::PixelFormat format,
                         int fittedWidth, int fittedHeight);

    INightpawHost* m_pHost;
    IZVFrameRegulator* m_pRegulator;
    BOOL m_bRegulatorTried;
    BYTE m_bFileSharingEnabled = 0;
    int m_nFileSharingMode = 0;
    BYTE m_bFreeHandEnabled = 0;
    BYTE m_bOverlayEnabled = 0;
};

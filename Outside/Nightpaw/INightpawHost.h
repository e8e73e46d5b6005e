// The face-tracking host of Nightpaw.dll: the object GetNightpawHost hands out, called by
// the position of each method in its table of virtual functions. The order below is the
// binary contract; the class has no virtual destructor (it would take slots of its own).
// Times are milliseconds. Image handles are small non-negative ints; -1 names no image.
#pragma once
#include <windows.h>

// Pixel format codes of a host image.
#define NPH_FORMAT_RGB24 1
#define NPH_FORMAT_RGB32 2
#define NPH_FORMAT_ARGB32 5

// Roles of a host image: what the host does with it when it is drawn.
#define NPH_ROLE_CAMERA 1    // a camera frame (tracked; effects and avatars go on it)
#define NPH_ROLE_SHARED 2    // a picture shown by file sharing
#define NPH_ROLE_LAYER 4     // the drawing layer, blended by its alpha
#define NPH_ROLE_OVERLAY 6   // the overlay picture, blended by its alpha

// Describes one image; passed by value. Rows are top-down, stride bytes apart.
struct NightpawImageDesc
{
    int role;
    int format;
    int width;
    int height;
    int stride;
    int reserved[2];   // 0
};
static_assert(sizeof(NightpawImageDesc) == 28, "host image descriptor is 28 bytes");

// One avatar model as the host lists it: six NUL-terminated texts.
struct AvatarModelInfo
{
    WCHAR name[260];         // shown to the user
    WCHAR thumbnail[260];    // full path of the thumbnail picture
    WCHAR modelPath[260];    // full path of the model's folder (what StartAvatar is given)
    WCHAR picture[260];      // full path of the picture drawn over the face
    WCHAR description[260];  // free text, may be empty
    WCHAR reserved[260];     // empty
};
static_assert(sizeof(AvatarModelInfo) == 3120, "avatar model record is 3120 bytes");

// Size of the parameter block of an effect or an avatar: the path as WCHAR[260], then data
// the host reads as it likes.
#define NPH_PARAMS_SIZE 520

class INightpawHost
{
public:
    // 0: the host's version (major << 16 | minor).
    virtual HRESULT STDMETHODCALLTYPE GetVersion(DWORD* version) = 0;
    // 1: frames of width x height are tracked; channels 1, format 2 (RGB32), stride, and the
    // size of the picture the face is searched in.
    virtual HRESULT STDMETHODCALLTYPE InitTracking(int channels, int format, int width, int height,
        int stride, int searchWidth, int searchHeight) = 0;
    // 2: ends the frame begun by the first DrawImage; forgets the frame's draw list.
    virtual HRESULT STDMETHODCALLTYPE EndFrame() = 0;
    // 3: the face found on a camera image at the last RenderFrame, as fractions of the image
    // {left, right, top, bottom}; S_FALSE when the image carries no face position yet.
    virtual HRESULT STDMETHODCALLTYPE GetFaceRect(int handle, float rect[4]) = 0;
    // 4: registers an image whose pixels stay the caller's; *handle gets its handle.
    virtual HRESULT STDMETHODCALLTYPE CreateImage(NightpawImageDesc desc, void* pixels, int* handle) = 0;
    // 5: forgets an image; the handle is invalid afterwards.
    virtual HRESULT STDMETHODCALLTYPE ReleaseImage(int handle) = 0;
    // 6: points a registered image at other pixels of the same layout.
    virtual HRESULT STDMETHODCALLTYPE SetImageBits(int handle, void* pixels) = 0;
    // 7: adds the image to this frame's draw list, into {x0, x1, y0, y1} of the result.
    virtual HRESULT STDMETHODCALLTYPE DrawImage(int handle, float x0, float x1, float y0, float y1) = 0;
    // 8: number of images registered.
    virtual HRESULT STDMETHODCALLTYPE GetImageCount(int* count) = 0;
    // 9: number of effects applied (kind 1 included) and whether an avatar runs anywhere.
    virtual HRESULT STDMETHODCALLTYPE GetEffectCount(int* effects, int* avatars) = 0;
    // 10: composes the draw list (in order) into target, or, with NULL, into the pixels of the
    // first camera image drawn this frame. The result has the tracking size.
    virtual HRESULT STDMETHODCALLTYPE RenderFrame(LONGLONG timeMs, void* target) = 0;
    // 11: applies an effect of a kind to the face of a camera image.
    virtual HRESULT STDMETHODCALLTYPE ApplyEffect(int handle, const BYTE* params, int kind, int timeLow,
        int timeHigh) = 0;
    // 12
    virtual HRESULT STDMETHODCALLTYPE RemoveEffect(int handle, int kind) = 0;
    // 13: option bits of the effect of that kind (bit 0: mirror the effect picture).
    virtual HRESULT STDMETHODCALLTYPE SetEffectOption(int handle, int kind, int option) = 0;
    // 14
    virtual HRESULT STDMETHODCALLTYPE GetEffectOption(int handle, int kind, int* option) = 0;
    // 15: the kind-1 effect, drawn over the whole result (no face needed).
    virtual HRESULT STDMETHODCALLTYPE ApplyEffectKind1(const BYTE* params, int kind, int timeLow, int timeHigh) = 0;
    // 16
    virtual HRESULT STDMETHODCALLTYPE RemoveEffectKind1(int kind) = 0;
    // 17
    virtual HRESULT STDMETHODCALLTYPE SetEffectKind1Option(int kind, int option) = 0;
    // 18
    virtual HRESULT STDMETHODCALLTYPE GetEffectKind1Option(int kind, int* option) = 0;
    // 19: *flag 1 when something of the host (an effect or an avatar) shows at that time.
    virtual HRESULT STDMETHODCALLTYPE QueryEffectFrame(LONGLONG timeMs, int* flag) = 0;
    // 20: with record NULL, *indexOrCount gets the number of models in folder; otherwise the
    // record of model *indexOrCount is filled. E_INVALIDARG for a bad folder or index.
    virtual HRESULT STDMETHODCALLTYPE EnumAvatarModels(LPCWSTR folder, AvatarModelInfo* record,
        int* indexOrCount) = 0;
    // 21: starts an avatar (params: the model folder) on a camera image; *out 1.
    virtual HRESULT STDMETHODCALLTYPE StartAvatar(int handle, const BYTE* params, int* out) = 0;
    // 22
    virtual HRESULT STDMETHODCALLTYPE StopAvatar(int handle) = 0;
    // 23: another model for the running avatar.
    virtual HRESULT STDMETHODCALLTYPE ChangeAvatar(int handle, const BYTE* params) = 0;
    // 24: non-zero outlines the face position on rendered frames.
    virtual HRESULT STDMETHODCALLTYPE SetDisplayTracking(BYTE on) = 0;
    // 25: non-zero when the handle names a registered image.
    virtual int STDMETHODCALLTYPE IsImageValid(int handle) = 0;
    // 26
    virtual HRESULT STDMETHODCALLTYPE GetDisplayTracking(BYTE* on) = 0;
    // 27: *running 1 when an avatar runs on that image.
    virtual HRESULT STDMETHODCALLTYPE QueryAvatar(int handle, int* running) = 0;
    // 28: the tracking size given to InitTracking.
    virtual HRESULT STDMETHODCALLTYPE GetTrackingSize(int* width, int* height) = 0;
    // 29: removes every effect and avatar and empties the draw list.
    virtual HRESULT STDMETHODCALLTYPE ResetAll() = 0;
    // 30: the descriptor an image was registered with.
    virtual HRESULT STDMETHODCALLTYPE GetImageDesc(int handle, NightpawImageDesc* desc) = 0;
};

// The two exports of Nightpaw.dll.
typedef INightpawHost*(WINAPI* PFN_GetNightpawHost)();
typedef void(WINAPI* PFN_ReleaseNightpawHost)(INightpawHost* host);

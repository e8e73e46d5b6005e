// The stand-in host object: keeps registered images, composes a frame's draw list into one
// picture, puts effect and avatar pictures on a face position (the picture's centre) and lists
// avatar models from a folder.
#pragma once
#include <windows.h>
#include <map>
#include <string>
#include <vector>

#include "Outside/Nightpaw/INightpawHost.h"
#include "Outside/Nightpaw/NightpawPictures.h"

// The face position the host assumes on every camera image, as fractions {left, right, top, bottom}.
extern const float kNightpawFaceRect[4];

// An effect package: a folder with Effect.ini, the .ini file itself, or a bare picture.
struct NightpawEffect
{
    NightpawPicture picture;
    bool frameAnchor = false;   // Anchor=frame: stretched over the whole image
    float scale = 1.0f;         // picture width as a multiple of the face width
    float offsetY = 0.0f;       // centre offset in face heights (negative: up)
    int option = 0;             // bit 0 mirrors the picture
};

// Reads an effect package from the path at the start of a parameter block.
bool LoadEffect(LPCWSTR path, NightpawEffect* effect);
// Reads Model.ini of an avatar model folder into a record; false when the folder holds no model.
bool ReadAvatarModel(const std::wstring& folder, AvatarModelInfo* record);
// The model folders (with a trailing backslash) inside folder, sorted by name.
std::vector<std::wstring> ListAvatarModels(LPCWSTR folder);

class CNightpawHost final : public INightpawHost
{
public:
    CNightpawHost();
    ~CNightpawHost();

    HRESULT STDMETHODCALLTYPE GetVersion(DWORD* version) override;
    HRESULT STDMETHODCALLTYPE InitTracking(int channels, int format, int width, int height, int stride,
                                           int searchWidth, int searchHeight) override;
    HRESULT STDMETHODCALLTYPE EndFrame() override;
    HRESULT STDMETHODCALLTYPE GetFaceRect(int handle, float rect[4]) override;
    HRESULT STDMETHODCALLTYPE CreateImage(NightpawImageDesc desc, void* pixels, int* handle) override;
    HRESULT STDMETHODCALLTYPE ReleaseImage(int handle) override;
    HRESULT STDMETHODCALLTYPE SetImageBits(int handle, void* pixels) override;
    HRESULT STDMETHODCALLTYPE DrawImage(int handle, float x0, float x1, float y0, float y1) override;
    HRESULT STDMETHODCALLTYPE GetImageCount(int* count) override;
    HRESULT STDMETHODCALLTYPE GetEffectCount(int* effects, int* avatars) override;
    HRESULT STDMETHODCALLTYPE RenderFrame(LONGLONG timeMs, void* target) override;
    HRESULT STDMETHODCALLTYPE ApplyEffect(int handle, const BYTE* params, int kind, int timeLow,
                                          int timeHigh) override;
    HRESULT STDMETHODCALLTYPE RemoveEffect(int handle, int kind) override;
    HRESULT STDMETHODCALLTYPE SetEffectOption(int handle, int kind, int option) override;
    HRESULT STDMETHODCALLTYPE GetEffectOption(int handle, int kind, int* option) override;
    HRESULT STDMETHODCALLTYPE ApplyEffectKind1(const BYTE* params, int kind, int timeLow, int timeHigh) override;
    HRESULT STDMETHODCALLTYPE RemoveEffectKind1(int kind) override;
    HRESULT STDMETHODCALLTYPE SetEffectKind1Option(int kind, int option) override;
    HRESULT STDMETHODCALLTYPE GetEffectKind1Option(int kind, int* option) override;
    HRESULT STDMETHODCALLTYPE QueryEffectFrame(LONGLONG timeMs, int* flag) override;
    HRESULT STDMETHODCALLTYPE EnumAvatarModels(LPCWSTR folder, AvatarModelInfo* record, int* indexOrCount) override;
    HRESULT STDMETHODCALLTYPE StartAvatar(int handle, const BYTE* params, int* out) override;
    HRESULT STDMETHODCALLTYPE StopAvatar(int handle) override;
    HRESULT STDMETHODCALLTYPE ChangeAvatar(int handle, const BYTE* params) override;
    HRESULT STDMETHODCALLTYPE SetDisplayTracking(BYTE on) override;
    int STDMETHODCALLTYPE IsImageValid(int handle) override;
    HRESULT STDMETHODCALLTYPE GetDisplayTracking(BYTE* on) override;
    HRESULT STDMETHODCALLTYPE QueryAvatar(int handle, int* running) override;
    HRESULT STDMETHODCALLTYPE GetTrackingSize(int* width, int* height) override;
    HRESULT STDMETHODCALLTYPE ResetAll() override;
    HRESULT STDMETHODCALLTYPE GetImageDesc(int handle, NightpawImageDesc* desc) override;

private:
    struct Image
    {
        NightpawImageDesc desc;
        BYTE* pixels;
        bool faceKnown;
        std::map<int, NightpawEffect> effects;   // by kind
        bool avatar;
        NightpawPicture avatarPicture;
    };
    struct Draw
    {
        int handle;
        float rect[4];
    };

    Image* __Find(int handle);
    void __DrawImage(BYTE* canvas, int cw, int ch, Image& image, const float rect[4]);
    static bool __LoadAvatarPicture(const BYTE* params, NightpawPicture* picture);

    CRITICAL_SECTION m_cs;
    std::vector<Image*> m_images;   // index = handle; null for a released handle
    std::vector<Draw> m_draws;
    std::vector<BYTE> m_canvas;
    int m_nTrackWidth;
    int m_nTrackHeight;
    bool m_bKind1;
    NightpawEffect m_kind1;
    BYTE m_bDisplayTracking;
};

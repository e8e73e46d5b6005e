// Nightpaw.dll loaded from beside the deliverables and called by the positions of its host object.
#include <gtest/gtest.h>
#include <windows.h>
#include <math.h>
#include <string.h>
#include <string>
#include <vector>

#include "Outside/Nightpaw/INightpawHost.h"

namespace {

std::wstring ExeFolder()
{
    // The text is cut just after the last backslash, so callers can append a relative path
    // directly.
    WCHAR path[MAX_PATH];
    GetModuleFileNameW(NULL, path, MAX_PATH);
    *(wcsrchr(path, L'\\') + 1) = L'\0';
    return path;
}

// The fixtures of the source tree, reached through Wine's Z: drive.
std::wstring Fixtures()
{
    // Needs a __FILE__ with forward slashes and an /Outside/ folder in it:
    // /src/Outside/Nightpaw/tests/x.cpp gives the root /src and the result
    // Z:\src\Veilcast\tests\fixtures\.
    std::string file = __FILE__;
    size_t at = file.rfind("/Outside/");
    std::string root = file.substr(0, at);
    std::wstring w = L"Z:";
    for (char c : root)
        w += c == '/' ? L'\\' : static_cast<WCHAR>(c);
    return w + L"\\Veilcast\\tests\\fixtures\\";
}

// Builds a parameter block with the path at its start. wcsncpy writes no terminator when the path
// fills all 259 characters, so the zero fill before it has to supply one.
void Params(BYTE* params, const std::wstring& path)
{
    memset(params, 0, NPH_PARAMS_SIZE);
    wcsncpy(reinterpret_cast<WCHAR*>(params), path.c_str(), 259);
}

// A packed 32-bit test image. Pixels are handled as DWORDs 0xAARRGGBB, which little-endian memory
// holds as B, G, R, A, so comparing one DWORD checks the alpha as well as the colour.
struct Picture
{
    int width, height;
    std::vector<BYTE> pixels;
    Picture(int w, int h, DWORD bgra) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4)
    {
        for (int i = 0; i < w * h; ++i)
            memcpy(&pixels[i * 4], &bgra, 4);
    }
    DWORD At(int x, int y) const
    {
        DWORD v;
        memcpy(&v, &pixels[(static_cast<size_t>(y) * width + x) * 4], 4);
        return v;
    }
    void Set(int x, int y, DWORD bgra) { memcpy(&pixels[(static_cast<size_t>(y) * width + x) * 4], &bgra, 4); }
    // Describes the layout only; the pixel pointer is handed to the host separately and must stay
    // valid for as long as the host draws from or into it.
    NightpawImageDesc Desc(int role, int format) const
    {
        NightpawImageDesc d = { role, format, width, height, width * 4, { 0, 0 } };
        return d;
    }
};

const DWORD kCamera = 0xFF3060C8;   // B 0xC8, G 0x60, R 0x30
const int kW = 64, kH = 48;

// Gives each test its own host with one camera image already registered, so effects, avatars and
// draw lists cannot leak from one test into the next.
class NightpawHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The DLL is looked up in the bin folder next to the folder of the test program,
        // independent of the current directory.
        m_module = LoadLibraryW((ExeFolder() + L"..\\bin\\Nightpaw.dll").c_str());
        ASSERT_NE(m_module, nullptr);
        m_get = reinterpret_cast<PFN_GetNightpawHost>(GetProcAddress(m_module, "GetNightpawHost"));
        m_release = reinterpret_cast<PFN_ReleaseNightpawHost>(GetProcAddress(m_module, "ReleaseNightpawHost"));
        ASSERT_NE(m_get, nullptr);
        ASSERT_NE(m_release, nullptr);
        m_host = m_get();
        ASSERT_NE(m_host, nullptr);
        // The tracking size equals the camera size here; SlotsAnswerByPosition reads it back.
        ASSERT_EQ(S_OK, m_host->InitTracking(1, 2, kW, kH, kW * 4, kW, kH));
        ASSERT_EQ(S_OK, m_host->CreateImage(m_camera.Desc(NPH_ROLE_CAMERA, NPH_FORMAT_RGB32), m_camera.pixels.data(),
                                            &m_cameraHandle));
    }
    // Runs even when an ASSERT in SetUp has failed, hence the null checks. The host goes first
    // because its code lives in the module that FreeLibrary unloads.
    void TearDown() override
    {
        if (m_host != NULL)
            m_release(m_host);
        if (m_module != NULL)
            FreeLibrary(m_module);
    }
    // One frame the way the virtual camera composes it: the camera over the whole frame.
    void RenderCamera()
    {
        // A rendered frame is written back into the camera pixels, so each frame starts from a
        // fresh plain picture. The assignment can replace the vector's buffer, so the host must be
        // given the new pointer before it draws.
        m_camera = Picture(kW, kH, kCamera);
        ASSERT_EQ(S_OK, m_host->SetImageBits(m_cameraHandle, m_camera.pixels.data()));
        ASSERT_EQ(S_OK, m_host->DrawImage(m_cameraHandle, 0, 1, 0, 1));
        // With no target the composed picture lands in the camera image, where the tests read it
        // through m_camera.
        ASSERT_EQ(S_OK, m_host->RenderFrame(1000, NULL));
        ASSERT_EQ(S_OK, m_host->EndFrame());
    }
    int Flag()
    {
        // Starts at -1 so that a host which leaves the flag unwritten is not mistaken for one that
        // answers 0. EXPECT is used because ASSERT cannot return from a function with a result.
        int flag = -1;
        EXPECT_EQ(S_OK, m_host->QueryEffectFrame(0, &flag));
        return flag;
    }

    HMODULE m_module = NULL;
    PFN_GetNightpawHost m_get = NULL;
    PFN_ReleaseNightpawHost m_release = NULL;
    INightpawHost* m_host = NULL;
    Picture m_camera{ kW, kH, kCamera };
    int m_cameraHandle = -1;
};

TEST_F(NightpawHostTest, SlotsAnswerByPosition)
{
    // Positions as the caller's table counts them: GetVersion 0, GetTrackingSize 28, GetImageDesc 30.
    void** table = *reinterpret_cast<void***>(m_host);
    // The first pointer in the object leads to its method table. These types spell out the object
    // as an ordinary first argument, so the calls depend on the slot number alone and fail if a
    // method is inserted or moved in the interface.
    typedef HRESULT(STDMETHODCALLTYPE * Version)(INightpawHost*, DWORD*);
    typedef HRESULT(STDMETHODCALLTYPE * Size)(INightpawHost*, int*, int*);
    typedef HRESULT(STDMETHODCALLTYPE * Desc)(INightpawHost*, int, NightpawImageDesc*);
    // Slot 25 answers with a plain 1 or 0 rather than an HRESULT, so S_OK would be the wrong thing
    // to expect from it.
    typedef int(STDMETHODCALLTYPE * Valid)(INightpawHost*, int);
    DWORD version = 0;
    EXPECT_EQ(S_OK, reinterpret_cast<Version>(table[0])(m_host, &version));
    EXPECT_EQ(0x00010000u, version);
    int w = 0, h = 0;
    EXPECT_EQ(S_OK, reinterpret_cast<Size>(table[28])(m_host, &w, &h));
    EXPECT_EQ(kW, w);
    EXPECT_EQ(kH, h);
    NightpawImageDesc d = {};
    EXPECT_EQ(S_OK, reinterpret_cast<Desc>(table[30])(m_host, m_cameraHandle, &d));
    NightpawImageDesc expected = m_camera.Desc(NPH_ROLE_CAMERA, NPH_FORMAT_RGB32);
    // Compares the whole structure, so the two trailing zero fields must come back unchanged too.
    EXPECT_EQ(0, memcmp(&d, &expected, sizeof(d)));
    EXPECT_EQ(1, reinterpret_cast<Valid>(table[25])(m_host, m_cameraHandle));
    EXPECT_EQ(0, reinterpret_cast<Valid>(table[25])(m_host, 77));
}

TEST_F(NightpawHostTest, LayerAndOverlayBlendOverCamera)
{
    // Both pictures start fully transparent, so only the pixels set below may change the camera.
    Picture layer(kW, kH, 0x00000000), overlay(kW, kH, 0x00000000);
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x)
            layer.Set(x, y, 0xFFFFFF00);   // opaque yellow-ish (B 0, G FF, R FF)
    overlay.Set(60, 40, 0x80FFFFFF);      // half-transparent white
    int hl = -1, ho = -1;
    ASSERT_EQ(S_OK, m_host->CreateImage(layer.Desc(NPH_ROLE_LAYER, NPH_FORMAT_ARGB32), layer.pixels.data(), &hl));
    ASSERT_EQ(S_OK, m_host->CreateImage(overlay.Desc(NPH_ROLE_OVERLAY, NPH_FORMAT_ARGB32), overlay.pixels.data(), &ho));
    // Draw order is stacking order: the camera has to come first or it would cover the other two.
    m_host->DrawImage(m_cameraHandle, 0, 1, 0, 1);
    m_host->DrawImage(hl, 0, 1, 0, 1);
    m_host->DrawImage(ho, 0, 1, 0, 1);
    ASSERT_EQ(S_OK, m_host->RenderFrame(0, NULL));
    m_host->EndFrame();
    EXPECT_EQ(0xFFFFFF00u, m_camera.At(3, 3));
    EXPECT_EQ(kCamera, m_camera.At(10, 10));
    DWORD p = m_camera.At(60, 40);
    // Blue is 255 at alpha 128 over 200: (32640 + 25400 + 127) / 255 = 228. Red over 48 gives 152
    // in the same way. The tolerance of 1 allows for another rounding.
    EXPECT_NEAR(static_cast<int>(p & 0xFF), (255 * 128 + 0xC8 * 127 + 127) / 255, 1);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), (255 * 128 + 0x30 * 127 + 127) / 255, 1);
    EXPECT_EQ(0, Flag());   // pictures alone are no host effect
}

TEST_F(NightpawHostTest, FaceEffectSitsOnThePictureCentreUntilRemoved)
{
    BYTE params[NPH_PARAMS_SIZE];
    Params(params, Fixtures() + L"Effects\\RedHat");
    ASSERT_EQ(S_OK, m_host->ApplyEffect(m_cameraHandle, params, 3, 0, 0));
    // The flag is already 1 once the effect is applied, before any frame is rendered.
    EXPECT_EQ(1, Flag());
    RenderCamera();
    // Face box 0.35..0.65 x 0.3..0.7 of 64 x 48; the square is as wide as the face and centred.
    EXPECT_EQ(0xFFFF0000u, m_camera.At(32, 24));
    // The face is 0.3 * 64 = 19.2 pixels wide, so the square spans about 22.4 to 41.6 across and
    // 14.4 to 33.6 down. (24, 17) lies just inside its upper left corner and (20, 24) just left of
    // it.
    EXPECT_EQ(0xFFFF0000u, m_camera.At(24, 17));
    EXPECT_EQ(kCamera, m_camera.At(20, 24));
    EXPECT_EQ(kCamera, m_camera.At(2, 40));
    float face[4];
    EXPECT_EQ(S_OK, m_host->GetFaceRect(m_cameraHandle, face));
    EXPECT_FLOAT_EQ(0.35f, face[0]);
    // Effects are removed by the kind they were applied under, here 3.
    ASSERT_EQ(S_OK, m_host->RemoveEffect(m_cameraHandle, 3));
    EXPECT_EQ(0, Flag());
    RenderCamera();
    EXPECT_EQ(kCamera, m_camera.At(32, 24));
}

TEST_F(NightpawHostTest, FrameEffectAndKindOneCoverTheWholePicture)
{
    BYTE params[NPH_PARAMS_SIZE];
    // This package is named by its .ini file, the next one is a bare picture and RedHat above is a
    // folder, so the three accepted path forms are all covered.
    Params(params, Fixtures() + L"Effects\\GreenBorder\\Effect.ini");
    ASSERT_EQ(S_OK, m_host->ApplyEffect(m_cameraHandle, params, 2, 0, 0));
    Params(params, Fixtures() + L"Effects\\WhiteLeft.png");
    // Kind 1 has its own calls without an image handle, and its picture is drawn over the effect
    // that belongs to the camera image.
    ASSERT_EQ(S_OK, m_host->ApplyEffectKind1(params, 1, 0, 0));
    ASSERT_EQ(S_OK, m_host->SetEffectKind1Option(1, 0));
    RenderCamera();
    EXPECT_EQ(0xFFFFFFFFu, m_camera.At(0, 0));     // white half over the border
    EXPECT_EQ(0xFF00FF00u, m_camera.At(63, 0));    // green border, right half
    EXPECT_EQ(0xFF00FF00u, m_camera.At(63, 47));
    EXPECT_EQ(kCamera, m_camera.At(48, 24));        // inside the border, right half
    EXPECT_EQ(0xFFFFFFFFu, m_camera.At(16, 24));
    // Option bit 0 mirrors the kind-1 picture.
    ASSERT_EQ(S_OK, m_host->SetEffectKind1Option(1, 1));
    RenderCamera();
    // Mirrored on a width of 64, column 48 shows what column 15 showed before, so the white half
    // has moved to the right and the border is visible again at the left.
    EXPECT_EQ(0xFFFFFFFFu, m_camera.At(48, 24));
    EXPECT_EQ(0xFF00FF00u, m_camera.At(0, 0));
    ASSERT_EQ(S_OK, m_host->RemoveEffectKind1(1));
    // With the effect gone there is nothing to hold the option, and the call fails with E_FAIL;
    // SetEffectOption answers E_INVALIDARG in the like case.
    EXPECT_EQ(E_FAIL, m_host->SetEffectKind1Option(1, 0));
}

TEST_F(NightpawHostTest, SharedPictureAndCameraInTheirRectanglesOfTheTarget)
{
    // The target starts as all zero, so a pixel the host does not write cannot pass for either
    // picture.
    Picture shared(16, 12, 0xFF102030), target(kW, kH, 0);
    int hs = -1;
    ASSERT_EQ(S_OK, m_host->CreateImage(shared.Desc(NPH_ROLE_SHARED, NPH_FORMAT_RGB32), shared.pixels.data(), &hs));
    m_host->DrawImage(hs, 0, 1, 0, 1);
    // Fractions of the frame, in the order left, right, top, bottom: this is x 32 to 63 and y 24
    // to 47. So (40, 30) shows the camera, while (40, 10) above it still shows the stretched
    // shared picture.
    m_host->DrawImage(m_cameraHandle, 0.5f, 1, 0.5f, 1);
    ASSERT_EQ(S_OK, m_host->RenderFrame(0, target.pixels.data()));
    m_host->EndFrame();
    EXPECT_EQ(0xFF102030u, target.At(5, 5));
    EXPECT_EQ(0xFF102030u, target.At(40, 10));
    EXPECT_EQ(kCamera, target.At(40, 30));
    EXPECT_EQ(kCamera, target.At(63, 47));
    EXPECT_EQ(kCamera, m_camera.At(0, 0));   // the camera image itself is untouched
}

TEST_F(NightpawHostTest, AvatarReplacesTheFaceAndChanges)
{
    BYTE params[NPH_PARAMS_SIZE];
    // Fox is given with a trailing backslash and Owl further down without one; both forms must
    // load.
    Params(params, Fixtures() + L"Avatar_Models\\Fox\\");
    int out = 0, running = -1;
    ASSERT_EQ(S_OK, m_host->QueryAvatar(m_cameraHandle, &running));
    EXPECT_EQ(0, running);
    ASSERT_EQ(S_OK, m_host->StartAvatar(m_cameraHandle, params, &out));
    EXPECT_EQ(1, out);
    ASSERT_EQ(S_OK, m_host->QueryAvatar(m_cameraHandle, &running));
    EXPECT_EQ(1, running);
    RenderCamera();
    EXPECT_EQ(0xFFFF8000u, m_camera.At(32, 24));
    Params(params, Fixtures() + L"Avatar_Models\\Owl");
    // Swaps the model while the avatar is running, with no stop in between.
    ASSERT_EQ(S_OK, m_host->ChangeAvatar(m_cameraHandle, params));
    RenderCamera();
    EXPECT_EQ(0xFF8000FFu, m_camera.At(32, 24));
    EXPECT_EQ(S_OK, m_host->StopAvatar(m_cameraHandle));
    // A second stop is no error, but S_FALSE tells the caller that nothing was running. SUCCEEDED
    // would accept both codes, so the exact value is compared.
    EXPECT_EQ(S_FALSE, m_host->StopAvatar(m_cameraHandle));
    RenderCamera();
    EXPECT_EQ(kCamera, m_camera.At(32, 24));
}

TEST_F(NightpawHostTest, AvatarModelsListedFromAFolder)
{
    std::wstring folder = Fixtures() + L"Avatar_Models\\";
    int count = -1;
    // The last argument has two roles: without a record it receives the number of models, with a
    // record it is the index of the model to read.
    ASSERT_EQ(S_OK, m_host->EnumAvatarModels(folder.c_str(), NULL, &count));
    ASSERT_EQ(2, count);
    AvatarModelInfo record;
    int index = 0;
    ASSERT_EQ(S_OK, m_host->EnumAvatarModels(folder.c_str(), &record, &index));
    EXPECT_STREQ(L"Fox", record.name);
    EXPECT_EQ(folder + L"Fox\\thumb.png", std::wstring(record.thumbnail));
    EXPECT_EQ(folder + L"Fox\\", std::wstring(record.modelPath));
    EXPECT_STREQ(L"An orange face", record.description);
    index = 1;
    ASSERT_EQ(S_OK, m_host->EnumAvatarModels(folder.c_str(), &record, &index));
    EXPECT_STREQ(L"Owl", record.name);   // no Name: the folder's name
    // Valid indexes run from 0 to count - 1, so with two models index 2 is the first one refused.
    index = 2;
    EXPECT_EQ(E_INVALIDARG, m_host->EnumAvatarModels(folder.c_str(), &record, &index));
    index = -1;
    EXPECT_EQ(E_INVALIDARG, m_host->EnumAvatarModels(folder.c_str(), &record, &index));
    // A folder that does not exist is an error, not an empty list with a count of 0.
    EXPECT_EQ(E_INVALIDARG, m_host->EnumAvatarModels((Fixtures() + L"Missing").c_str(), NULL, &count));
    EXPECT_EQ(E_INVALIDARG, m_host->EnumAvatarModels(NULL, NULL, &count));
    EXPECT_EQ(E_POINTER, m_host->EnumAvatarModels(folder.c_str(), NULL, NULL));
}

TEST_F(NightpawHostTest, BadInputIsRefused)
{
    Picture p(4, 4, 0);
    // Any value but -1 will do: the loop checks that a refused image also resets the handle.
    int h = 5;
    struct Case
    {
        int format, width, height, stride;
        void* pixels;
    } cases[] = {
        { NPH_FORMAT_RGB32, 4, 4, 16, NULL },       { NPH_FORMAT_RGB32, 0, 4, 16, p.pixels.data() },
        { NPH_FORMAT_RGB32, -4, 4, 16, p.pixels.data() }, { NPH_FORMAT_RGB32, 100000, 4, 400000, p.pixels.data() },
        { NPH_FORMAT_RGB32, 4, 4, 8, p.pixels.data() },   { 3, 4, 4, 16, p.pixels.data() },
    };
    for (const Case& c : cases) {
        NightpawImageDesc d = { NPH_ROLE_CAMERA, c.format, c.width, c.height, c.stride, { 0, 0 } };
        EXPECT_EQ(E_INVALIDARG, m_host->CreateImage(d, c.pixels, &h));
        EXPECT_EQ(-1, h);
    }
    EXPECT_EQ(E_POINTER, m_host->CreateImage(p.Desc(1, 2), p.pixels.data(), NULL));
    EXPECT_EQ(E_INVALIDARG, m_host->InitTracking(1, 2, 0, 10, 0, 0, 0));
    EXPECT_EQ(E_INVALIDARG, m_host->DrawImage(99, 0, 1, 0, 1));
    EXPECT_EQ(E_INVALIDARG, m_host->ReleaseImage(-1));
    EXPECT_EQ(E_INVALIDARG, m_host->SetImageBits(99, p.pixels.data()));
    EXPECT_EQ(0, m_host->IsImageValid(-1));
    // Rectangles that are not numbers, reversed or far outside draw nothing harmful.
    m_host->DrawImage(m_cameraHandle, NAN, 1, 0, NAN);
    // The results of these calls are ignored on purpose; what counts is that the frame afterwards
    // still renders.
    m_host->DrawImage(m_cameraHandle, 0.9f, 0.1f, 0.9f, 0.1f);
    // 1e30 times the frame width is far beyond the range of int, where a direct conversion from
    // float is undefined in C++.
    m_host->DrawImage(m_cameraHandle, -1e30f, 1e30f, -1e30f, 1e30f);
    EXPECT_EQ(S_OK, m_host->RenderFrame(0, NULL));
    m_host->EndFrame();
    // A parameter block without a terminator, and paths that are no effect.
    BYTE params[NPH_PARAMS_SIZE];
    // No byte is zero, so a reader that looks for the end of the string must stop at the block's
    // size by itself.
    memset(params, 0x41, sizeof(params));
    EXPECT_EQ(E_FAIL, m_host->ApplyEffect(m_cameraHandle, params, 3, 0, 0));
    EXPECT_EQ(E_FAIL, m_host->StartAvatar(m_cameraHandle, params, NULL));
    Params(params, Fixtures() + L"Avatar_Models\\NotAModel");
    EXPECT_EQ(E_FAIL, m_host->StartAvatar(m_cameraHandle, params, NULL));
    EXPECT_EQ(E_POINTER, m_host->ApplyEffect(m_cameraHandle, NULL, 3, 0, 0));
    // The path is valid again, so the refusal below can only come from the unknown handle.
    Params(params, Fixtures() + L"Effects\\RedHat");
    EXPECT_EQ(E_INVALIDARG, m_host->ApplyEffect(42, params, 3, 0, 0));
    // Both attempts to apply kind 3 failed, so there is no such effect to set an option on.
    EXPECT_EQ(E_INVALIDARG, m_host->SetEffectOption(m_cameraHandle, 3, 1));
    // A released image leaves the draw list.
    ASSERT_EQ(S_OK, m_host->DrawImage(m_cameraHandle, 0, 1, 0, 1));
    ASSERT_EQ(S_OK, m_host->ReleaseImage(m_cameraHandle));
    // The released image was the only one drawn, which leaves an empty list, and that is answered
    // with S_FALSE instead of an error.
    EXPECT_EQ(S_FALSE, m_host->RenderFrame(0, NULL));
}

}  // namespace

// Picture files and path helpers of the virtual camera, with files written and read back.
#include <gtest/gtest.h>

#include <windows.h>
#include <gdiplus.h>
#include <stdio.h>

#include <string>

#include "Veilcast/ImageFiles.h"
#include "Veilcast/tests/FilterTestSupport.h"

using namespace VeilcastTest;

namespace {

class CGdiplus
{
public:
    CGdiplus()
    {
        Gdiplus::GdiplusStartupInput input;
        // The output argument may be NULL because the default input leaves the GDI+ background
        // thread on.
        Gdiplus::GdiplusStartup(&m_token, &input, NULL);
    }
    ~CGdiplus() { Gdiplus::GdiplusShutdown(m_token); }

private:
    // Filled by the startup call and needed again by the shutdown, so it must live as long as the
    // object.
    ULONG_PTR m_token = 0;
};

// The format GDI+ finds in a file (by its content), GUID_NULL when it cannot read it.
GUID FileFormat(const std::wstring& path)
{
    GUID format = GUID_NULL;
    // GDI+ keeps the file open as long as the image exists. Being local, the image lets go on
    // return, before FirstBytes opens the same file.
    Gdiplus::Image image(path.c_str());
    if (image.GetLastStatus() == Gdiplus::Ok)
        image.GetRawFormat(&format);
    return format;
}

// Returns at most n bytes: a shorter file gives a shorter string, and one that cannot be opened
// gives an empty one.
std::string FirstBytes(const std::wstring& path, size_t n)
{
    std::string bytes;
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (f == NULL)
        return bytes;
    bytes.resize(n);
    // The inner call reads into the full-sized string, then the resize cuts it to what arrived: 2
    // bytes read with n = 4 leave a length of 2.
    bytes.resize(fread(&bytes[0], 1, n, f));
    fclose(f);
    return bytes;
}

}  // namespace

class ImageFiles : public ::testing::Test
{
protected:
    // Constructed before the test body and destroyed after it, so the bitmaps local to a test are
    // gone before GDI+ shuts down.
    CGdiplus m_gdiplus;
    CTempFolder m_folder;
};

TEST_F(ImageFiles, EncoderByMimeTypeIsCaseSensitive)
{
    CLSID clsid = GUID_NULL;
    // Success is an index, which may be 0, so the check is for not negative; failure is -1.
    EXPECT_GE(GetEncoderClsid(L"image/jpeg", &clsid), 0);
    EXPECT_FALSE(IsEqualCLSID(GUID_NULL, clsid));
    EXPECT_EQ(-1, GetEncoderClsid(L"IMAGE/JPEG", &clsid));
    EXPECT_EQ(-1, GetEncoderClsid(L"image/jpg", &clsid));
    EXPECT_EQ(-1, GetEncoderClsid(NULL, &clsid));
    EXPECT_EQ(-1, GetEncoderClsid(L"image/png", NULL));
}

TEST_F(ImageFiles, EncoderByExtensionTakesTheFiveTableExtensionsOnly)
{
    // Only the text after the last dot counts, in either case: the dot in folder.v2 does no harm,
    // while a.png.txt is refused. The mime type is NULL where no encoder is expected.
    const struct { const wchar_t* path; BOOL found; const wchar_t* mime; } cases[] = {
        { L"C:\\pictures\\a.JPG", TRUE, L"image/jpeg" },
        { L"a.jpg", TRUE, L"image/jpeg" },
        { L"folder.v2\\a.Bmp", TRUE, L"image/bmp" },
        { L"a.gif", TRUE, L"image/gif" },
        { L"a.TIFF", TRUE, L"image/tiff" },
        { L"a.png", TRUE, L"image/png" },
        { L"a.jpeg", FALSE, NULL },
        { L"a.tif", FALSE, NULL },
        { L"a", FALSE, NULL },
        { L"a.png.txt", FALSE, NULL },
        { L"", FALSE, NULL },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.path));
        CLSID byExtension = GUID_NULL;
        EXPECT_EQ(c.found, GetEncoderClsidByExtension(c.path, &byExtension));
        if (c.found) {
            // The expected class id comes from the lookup by mime type, so no encoder id has to be
            // written down here.
            CLSID byMime = GUID_NULL;
            ASSERT_GE(GetEncoderClsid(c.mime, &byMime), 0);
            EXPECT_TRUE(IsEqualCLSID(byMime, byExtension));
        }
    }
    CLSID clsid;
    EXPECT_FALSE(GetEncoderClsidByExtension(NULL, &clsid));
}

TEST_F(ImageFiles, SavesByExtensionAndRefusesOtherNames)
{
    Gdiplus::Bitmap picture(64, 48, PixelFormat24bppRGB);
    {
        // The inner block ends the Graphics object before the bitmap is saved, so no drawing is
        // pending on it.
        Gdiplus::Graphics g(&picture);
        Gdiplus::SolidBrush red(Gdiplus::Color(255, 200, 30, 30));
        g.FillRectangle(&red, 0, 0, 64, 48);
    }
    // The refused rows carry an empty magic that is never compared. In "\x89PNG" the escape stops
    // at P, which is not a hex digit.
    const struct { const wchar_t* name; BOOL saved; GUID format; const char* magic; } cases[] = {
        { L"shot.JPG", TRUE, Gdiplus::ImageFormatJPEG, "\xFF\xD8" },
        { L"shot2.jpg", TRUE, Gdiplus::ImageFormatJPEG, "\xFF\xD8" },
        { L"shot.png", TRUE, Gdiplus::ImageFormatPNG, "\x89PNG" },
        { L"shot.bmp", TRUE, Gdiplus::ImageFormatBMP, "BM" },
        { L"shot.tiff", TRUE, Gdiplus::ImageFormatTIFF, "II" },
        { L"shot.jpeg", FALSE, GUID_NULL, "" },
        { L"shot.tif", FALSE, GUID_NULL, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        std::wstring path = m_folder.File(c.name);
        EXPECT_EQ(c.saved, SaveImageByExtension(&picture, path.c_str()));
        if (c.saved) {
            EXPECT_TRUE(IsEqualGUID(c.format, FileFormat(path)));
            // strlen can give the length because none of the magic strings contains a zero byte.
            EXPECT_EQ(std::string(c.magic), FirstBytes(path, strlen(c.magic)));
        } else {
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str())) << "nothing is written";
        }
    }
    EXPECT_FALSE(SaveImageByExtension(NULL, m_folder.File(L"none.png").c_str()));
    EXPECT_FALSE(SaveImageByExtension(&picture, NULL));
}

TEST_F(ImageFiles, AFailedSaveLeavesItsStatusOnThePicture)
{
    Gdiplus::Bitmap picture(8, 8, PixelFormat24bppRGB);
    // The extension is a supported one, so the refusal comes from the folder that does not exist
    // and not from the name.
    std::wstring path = m_folder.File(L"missing-folder\\shot.png");
    EXPECT_FALSE(SaveImageByExtension(&picture, path.c_str()));
    // Reading the status also resets it to Ok, so it can be read only once after a failure.
    EXPECT_NE(Gdiplus::Ok, picture.GetLastStatus());
}

TEST_F(ImageFiles, ModuleFolderEndsWithABackslash)
{
    WCHAR folder[MAX_PATH] = L"";
    // Compares pointers, not text: the function hands back the caller's own buffer.
    EXPECT_EQ(folder, GetModuleFolder(NULL, folder, MAX_PATH));
    std::wstring f = folder;
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(L'\\', f.back());
    WCHAR exe[MAX_PATH];
    GetModuleFileNameW(NULL, exe, MAX_PATH);
    EXPECT_EQ(FolderOf(exe), f);
    // The code's module is the test exe, which links the filter library.
    WCHAR codeFolder[MAX_PATH] = L"";
    GetModuleFolder(GetCodeModule(), codeFolder, MAX_PATH);
    EXPECT_EQ(f, std::wstring(codeFolder));
    // A small buffer is cut, not overrun.
    WCHAR small[4];
    // A marker just past the 3 characters the function is told about; it must survive the call.
    // Two characters and the terminator then fill the allowed part.
    small[3] = L'#';
    GetModuleFolder(NULL, small, 3);
    EXPECT_EQ(L'#', small[3]);
    EXPECT_EQ(L'\0', small[2]);
}

TEST_F(ImageFiles, TemporaryFileNameMakesTheFile)
{
    WCHAR path[MAX_PATH] = L"";
    // The zero asks for a name to be chosen, and the file must already exist when the call
    // returns.
    ASSERT_TRUE(MakeTempFileName(L"WC", 0, path));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path));
    WCHAR title[MAX_PATH] = L"";
    GetFileTitleFromPath(path, title);
    EXPECT_EQ(0, wcsncmp(title, L"WC", 2));
    // Two characters of prefix leave room for at most four more in the title.
    EXPECT_LE(wcslen(title), 6u);
    // The file was made outside the fixture's folder helper, so the test removes it itself.
    DeleteFileW(path);
    EXPECT_FALSE(MakeTempFileName(L"WC", 0, NULL));
}

TEST_F(ImageFiles, FileTitleIsTheNameWithoutFolderAndExtension)
{
    const struct { const wchar_t* path; const wchar_t* title; } cases[] = {
        { L"C:\\Temp\\WC1A.tmp", L"WC1A" },
        { L"D:\\a.b\\WC1A.tmp", L"WC1A" },
        { L"msnmsgr.exe", L"msnmsgr" },
        { L"C:\\folder\\", L"" },
        { L"name.with.dots.jpg", L"name.with.dots" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.path));
        // The old text proves that the title is written even when it is empty, as for a path
        // ending in a backslash.
        WCHAR title[MAX_PATH] = L"junk";
        EXPECT_EQ(title, GetFileTitleFromPath(c.path, title));
        EXPECT_STREQ(c.title, title);
    }
    WCHAR title[MAX_PATH] = L"junk";
    GetFileTitleFromPath(NULL, title);
    EXPECT_STREQ(L"", title);
}

TEST_F(ImageFiles, CanonicalReadablePathDropsParentStepsOfReadableFiles)
{
    std::wstring file = m_folder.File(L"picture.bmp");
    FILE* f = _wfopen(file.c_str(), L"wb");
    ASSERT_NE(nullptr, f);
    fputs("BM", f);
    fclose(f);
    WCHAR path[MAX_PATH];
    // The folder path already ends with a separator. The test never creates sub, so the parent
    // step has to cancel it without sub existing.
    std::wstring roundabout = m_folder.Path() + L"sub\\..\\picture.bmp";
    wcscpy(path, roundabout.c_str());
    ASSERT_TRUE(CanonicalizeReadablePath(path));
    // The result replaces the text in the caller's buffer.
    EXPECT_EQ(file, std::wstring(path));

    std::wstring missing = m_folder.Path() + L"sub\\..\\missing.bmp";
    wcscpy(path, missing.c_str());
    EXPECT_FALSE(CanonicalizeReadablePath(path));
    EXPECT_EQ(missing, std::wstring(path)) << "left unchanged";

    // A file that exists but cannot be opened for reading.
    HANDLE locked = CreateFileW(file.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, locked);
    // The handle above was opened with share mode 0, so every other attempt to open the file for
    // reading fails until it is closed. The path must then stay as it was, parent step included.
    wcscpy(path, roundabout.c_str());
    EXPECT_FALSE(CanonicalizeReadablePath(path));
    EXPECT_EQ(roundabout, std::wstring(path));
    CloseHandle(locked);
    EXPECT_FALSE(CanonicalizeReadablePath(NULL));
}

// The engine's pure rules: capability match score and split file names.
#include <gtest/gtest.h>

#include "Reelcore/Engine/DVRecorder.h"

#include <dvdmedia.h>
#include <set>
#include <string>

namespace
{

// Builds a 24-bit video type whose format block is the object's own vih. Copying such an object
// would leave the copy's pbFormat pointing into the original, so the tests construct each one
// separately.
struct VideoType
{
    AM_MEDIA_TYPE mt = {};
    VIDEOINFOHEADER vih = {};
    VideoType(const GUID& subtype, int width, int height, REFERENCE_TIME frame = 333333)
    {
        mt.majortype = MEDIATYPE_Video;
        mt.subtype = subtype;
        mt.bFixedSizeSamples = TRUE;
        // The sample size follows from the dimensions, as does the format block: 640 x 480 gives
        // 921600 bytes, 320 x 240 gives 230400. Changing the size therefore costs two points of
        // the score, not one.
        mt.lSampleSize = width * height * 3;
        mt.formattype = FORMAT_VideoInfo;
        mt.cbFormat = sizeof(vih);
        mt.pbFormat = reinterpret_cast<BYTE*>(&vih);
        vih.AvgTimePerFrame = frame;
        vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vih.bmiHeader.biWidth = width;
        vih.bmiHeader.biHeight = height;
        vih.bmiHeader.biBitCount = 24;
        vih.bmiHeader.biSizeImage = width * height * 3;
    }
};

// The paths that count as present. The callback receives only a path and no context, so the set
// has to be global, and a test must fill or clear it before calling MakeSplitPath.
std::set<std::wstring> g_existing;
BOOL CALLBACK Exists(LPCWSTR path)
{
    return g_existing.count(path) != 0;
}

} // namespace

// The score is the number of matching points times 100 / 8 in integer division, so seven points
// give 87 and six give 75. A NULL type on either side scores 0.
TEST(EngineRules, MatchScoreCountsEightPoints)
{
    VideoType a(MEDIASUBTYPE_RGB24, 640, 480), b(MEDIASUBTYPE_RGB24, 640, 480);
    EXPECT_EQ(100, DVRecorder::GetMediaTypeMatchScore(&a.mt, &b.mt));
    EXPECT_EQ(0, DVRecorder::GetMediaTypeMatchScore(NULL, &b.mt));
    EXPECT_EQ(0, DVRecorder::GetMediaTypeMatchScore(&a.mt, NULL));

    VideoType otherSize(MEDIASUBTYPE_RGB24, 320, 240);  // sample size and format block differ
    EXPECT_EQ(6 * 100 / 8, DVRecorder::GetMediaTypeMatchScore(&a.mt, &otherSize.mt));

    VideoType otherRate(MEDIASUBTYPE_RGB24, 640, 480, 666666);  // only the format block differs
    EXPECT_EQ(7 * 100 / 8, DVRecorder::GetMediaTypeMatchScore(&a.mt, &otherRate.mt));

    VideoType otherSubtype(MEDIASUBTYPE_YUY2, 640, 480);
    EXPECT_EQ(7 * 100 / 8, DVRecorder::GetMediaTypeMatchScore(&a.mt, &otherSubtype.mt));

    // Bytes past the fixed 88 of VIDEOINFOHEADER are not compared.
    struct
    {
        VIDEOINFOHEADER vih;
        DWORD extra;
    } longA = {a.vih, 1}, longB = {a.vih, 2};
    VideoType la(MEDIASUBTYPE_RGB24, 640, 480), lb(MEDIASUBTYPE_RGB24, 640, 480);
    // The stated length now covers the extra field, and the two blocks differ only there (1
    // against 2).
    la.mt.cbFormat = lb.mt.cbFormat = sizeof(longA);
    la.mt.pbFormat = reinterpret_cast<BYTE*>(&longA);
    lb.mt.pbFormat = reinterpret_cast<BYTE*>(&longB);
    EXPECT_EQ(100, DVRecorder::GetMediaTypeMatchScore(&la.mt, &lb.mt));

    // Format types without a compared block: FORMAT_None earns the point, others do not.
    AM_MEDIA_TYPE none1 = {}, none2 = {};
    // Both types are zero apart from these fields, so the remaining points match as equal zeros.
    none1.majortype = none2.majortype = MEDIATYPE_Audio;
    none1.formattype = none2.formattype = FORMAT_None;
    EXPECT_EQ(100, DVRecorder::GetMediaTypeMatchScore(&none1, &none2));
    VideoType v2a(MEDIASUBTYPE_RGB24, 640, 480), v2b(MEDIASUBTYPE_RGB24, 640, 480);
    v2a.mt.formattype = v2b.mt.formattype = FORMAT_VideoInfo2;
    EXPECT_EQ(7 * 100 / 8, DVRecorder::GetMediaTypeMatchScore(&v2a.mt, &v2b.mt));
    // A block shorter than the fixed part is never read past its end.
    VideoType shortA(MEDIASUBTYPE_RGB24, 640, 480), shortB(MEDIASUBTYPE_RGB24, 640, 480);
    // Both blocks hold equal bytes, yet 40 is below 88, so the format point is lost and seven
    // remain.
    shortA.mt.cbFormat = shortB.mt.cbFormat = 40;
    EXPECT_EQ(7 * 100 / 8, DVRecorder::GetMediaTypeMatchScore(&shortA.mt, &shortB.mt));
}

TEST(EngineRules, SplitNamesTakeTheFirstFreeNumber)
{
    // The number goes before the last extension, or at the end when the name has none. A dot in a
    // folder name does not count as an extension.
    struct Case
    {
        const wchar_t* profilePath;
        std::set<std::wstring> existing;
        const wchar_t* expected;
    } cases[] = {
        {L"C:\\Rec\\clip.wmv", {}, L"C:\\Rec\\clip0.wmv"},
        {L"C:\\Rec\\clip.wmv", {L"C:\\Rec\\clip0.wmv"}, L"C:\\Rec\\clip1.wmv"},
        {L"C:\\Rec\\clip.wmv", {L"C:\\Rec\\clip0.wmv", L"C:\\Rec\\clip1.wmv"}, L"C:\\Rec\\clip2.wmv"},
        {L"C:\\Rec\\clip", {}, L"C:\\Rec\\clip0"},
        {L"C:\\Rec.d\\clip", {}, L"C:\\Rec.d\\clip0"},
        {L"C:\\Rec\\clip.part.avi", {}, L"C:\\Rec\\clip.part0.avi"},
    };
    for (const Case& c : cases) {
        g_existing = c.existing;
        WCHAR out[MAX_PATH] = L"";
        ASSERT_TRUE(DVRecorder::MakeSplitPath(c.profilePath, Exists, out, MAX_PATH)) << c.profilePath;
        EXPECT_STREQ(c.expected, out);
    }
    g_existing.clear();
}

TEST(EngineRules, SplitNamesThatDoNotFitAreRefused)
{
    g_existing.clear();
    // One digit brings this to 259 characters, which with the terminator fills MAX_PATH (260)
    // exactly.
    std::wstring path = L"C:\\" + std::wstring(251, L'a') + L".avi";  // 258 characters
    WCHAR out[MAX_PATH] = L"";
    ASSERT_TRUE(DVRecorder::MakeSplitPath(path.c_str(), Exists, out, MAX_PATH));
    EXPECT_EQ(259u, wcslen(out));
    path = L"C:\\" + std::wstring(252, L'a') + L".avi";  // 259: the number does not fit
    EXPECT_FALSE(DVRecorder::MakeSplitPath(path.c_str(), Exists, out, MAX_PATH));
    EXPECT_FALSE(DVRecorder::MakeSplitPath(NULL, Exists, out, MAX_PATH));
}

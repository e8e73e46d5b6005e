/*
 * Pins the exact results of the program's small shared helpers: time and point conversions, screen
 * clamping, fonts, product name, text colours and media objects. The fixture points the MFC
 * resource handle at the test program, so helpers that load strings get the test's own. Several
 * helpers keep their first result for the rest of the process, so a test that reads one fixes it
 * for those that run later. Tests that write preferences open a registry sandbox first.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "Program/Common/OSVersion.h"
#include "Program/Common/Preference.h"
#include "Program/Definition/DefFunction.h"
#include "Program/Definition/MediaSingletons.h"
#include "Program/Definition/SkinTextColors.h"
#include "Program/tests/RegistrySandbox.h"

namespace {

// The test exe carries the strings 130, 155, 158, 160 and 410.
class DefFunctionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The resource handle is shared by the whole process, so the old one is kept here and put
        // back in TearDown.
        m_old = AfxGetResourceHandle();
        AfxSetResourceHandle(GetModuleHandleW(NULL));
    }
    void TearDown() override { AfxSetResourceHandle(m_old); }
    HINSTANCE m_old;
};

std::wstring Face(CFont* f)
{
    LOGFONTW lf = {};
    f->GetLogFont(&lf);
    return lf.lfFaceName;
}

} // namespace

TEST_F(DefFunctionTest, TimeConversionsTruncate)
{
    // As 100 ns units this is 12345678.9 and as microseconds 1234567.89; both lose their fraction,
    // where rounding would end in 9 and 8.
    double s = 1.23456789;
    EXPECT_EQ(SecondsToHundredNs(&s), 12345678);
    EXPECT_EQ(SecondsToMicroseconds(&s), 1234567);
    double neg = -2.5;
    EXPECT_EQ(SecondsToHundredNs(&neg), -25000000);
    LONGLONG t = 36610 * 10000000LL + 9999999;           // 10 h 10 min 10.9999999 s
    EXPECT_EQ(HundredNsToSeconds(&t), 36610);
    // Starting at -1 shows that each output is really written, also when the result is 0 as in the
    // second call.
    int h = -1, m = -1, sec = -1;
    HundredNsToHMS(&t, &h, &m, &sec);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(m, 10);
    EXPECT_EQ(sec, 10);
    HundredNsToHMS(59LL * 10000000, &h, &m, &sec);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(sec, 59);
    // -1.999999 seconds is cut to -1; rounding down would give -2.
    LONGLONG us = -1999999;
    EXPECT_EQ(MicrosecondsToSeconds(&us), -1);           // toward zero
}

TEST_F(DefFunctionTest, RectanglesAreClampedBackOntoTheScreen)
{
    const int w = GetSystemMetrics(SM_CXSCREEN), hgt = GetSystemMetrics(SM_CYSCREEN);
    // Only left and top of the input count; right and bottom are rebuilt from the size, as the
    // last row shows, where 9 and 9 become 800 and 545. In the first row left + 100 would end 90
    // beyond the screen, so left moves from w - 10 to w - 100 and the width stays.
    struct Case { RECT in; int cx, cy; RECT want; } cases[] = {
        {{w - 10, 5, 0, 0}, 100, 50, {w - 100, 5, w, 55}},
        {{10, hgt - 1, 0, 0}, 20, 30, {10, hgt - 30, 30, hgt}},
        {{w, hgt, 0, 0}, 800, 545, {w - 800, hgt - 545, w, hgt}},
        {{-50, -20, 0, 0}, 100, 100, {-50, -20, 50, 80}},     // starting off screen: not moved
        {{0, 0, 9, 9}, 800, 545, {0, 0, 800, 545}},
    };
    for (const Case& c : cases)
    {
        RECT r = c.in;
        ClampRectToScreen(&r, c.cx, c.cy);
        EXPECT_EQ(r.left, c.want.left);
        EXPECT_EQ(r.top, c.want.top);
        EXPECT_EQ(r.right, c.want.right);
        EXPECT_EQ(r.bottom, c.want.bottom);
    }
    const WindowSizeLimits& lim = GetWindowSizeLimits();
    EXPECT_EQ(lim.szWindow.cx, 800);
    EXPECT_EQ(lim.szWindow.cy, 545);
    EXPECT_EQ(lim.szMaxVideo.cx, 100000);
    EXPECT_EQ(lim.szMaxVideo.cy, 100000);
    // The same address on a second call: the limits are one shared object, not a new one for each
    // caller.
    EXPECT_EQ(&GetWindowSizeLimits(), &lim);
}

TEST_F(DefFunctionTest, FontsComeFromTheResourceStrings)
{
    // 9 points give 9 * 96 / 72 = 12, and 14 points give 18.67, cut to 18. The minus sign makes
    // GDI match the character height rather than the cell height.
    EXPECT_EQ(PointsToFontHeight(9), -12);
    EXPECT_EQ(PointsToFontHeight(10), -13);               // 960 / 72 = 13.33, truncated
    EXPECT_EQ(PointsToFontHeight(14), -18);

    CFont* f = nullptr;
    // The caller owns the new font and deletes it, so f is freed before each reuse. The shared
    // fonts further down are kept by their getters and must not be deleted.
    ASSERT_TRUE(CreateFontFromResource(&f, 155, 410, FW_BOLD));
    LOGFONTW lf = {};
    ASSERT_GT(f->GetLogFont(&lf), 0);
    EXPECT_STREQ(lf.lfFaceName, L"Liberation Sans");
    EXPECT_EQ(lf.lfHeight, -18);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(lf.lfItalic, 0);
    delete f;

    ASSERT_TRUE(CreateFontFromResource(&f, 158, 411, FW_NORMAL));   // size text not a number: 0
    f->GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, 0);
    delete f;

    ASSERT_TRUE(CreateFontByName(&f, L"Liberation Mono", 12, 400));
    f->GetLogFont(&lf);
    EXPECT_STREQ(lf.lfFaceName, L"Liberation Mono");
    // 12 points: 12 * 96 / 72 = 16.
    EXPECT_EQ(lf.lfHeight, -16);
    delete f;

    // The shared UI fonts: face by system family, size 410 / 130, made once.
    CFont* bold = GetBoldFont();
    CFont* normal = GetNormalFont();
    ASSERT_NE(bold, nullptr);
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(GetBoldFont(), bold);
    const wchar_t* face = GetOSVersionCode() == 8 ? L"Liberation Sans" : L"Liberation Serif";
    EXPECT_EQ(Face(bold), face);
    EXPECT_EQ(Face(normal), face);
    bold->GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, -18);
    EXPECT_EQ(lf.lfWeight, 700);
    normal->GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, -13);
    EXPECT_EQ(lf.lfWeight, 400);

    EXPECT_EQ(GetAppTitle(), L"Test Title");
}

TEST_F(DefFunctionTest, ProductNameIsMachineWideWithItsDefault)
{
    // Read once per run: this is the only test of this exe that reads it.
    CRegistrySandbox sandbox(false);
    // ASSERT and not EXPECT, so the test ends here and writes nothing if the sandbox is not
    // active.
    ASSERT_TRUE(sandbox.IsActive());
    WriteRawText(HKEY_CURRENT_USER, GetProductNameKeyPath(), L"Prod_Name", L"Per user");
    // The per-user value is passed over and the machine-wide one does not exist yet, so the
    // default comes back. This first read also fixes the name, which is why the later write
    // changes nothing.
    EXPECT_EQ(GetProductName(), L"Vistelle");
    WriteRawText(HKEY_LOCAL_MACHINE, GetProductNameKeyPath(), L"Prod_Name", L"Later");
    EXPECT_EQ(GetProductName(), L"Vistelle");              // kept for the run
}

TEST_F(DefFunctionTest, SkinTextColoursFollowThePreferences)
{
    CRegistrySandbox sandbox(false);
    ASSERT_TRUE(sandbox.IsActive());
    CSkinTextColors::Load();
    EXPECT_EQ(*GetBtnTextColor0(), 0xFFFFFFu);
    EXPECT_EQ(*GetStaticTextColor(), 0xFFFFFFu);
    EXPECT_EQ(*GetStaticTextColorCustomize1(), 0xFFCC9Au);
    EXPECT_EQ(*GetGrayTextColor(), 0x817874u);
    EXPECT_EQ(*GetDropDownBkColor(), 0xA68460u);

    WriteRawDword(HKEY_LOCAL_MACHINE, GetProductKeyPath(), L"CQBtnTextColor", 0x112233);
    WriteRawDword(HKEY_CURRENT_USER, GetProductKeyPath(), L"CQStaticTextColor", 0x445566);
    WriteRawDword(HKEY_CURRENT_USER, GetProductKeyPath(), L"CQStaticTextColor_Customize1", 0x778899);
    // The table changes only when it is loaded, so the values just written need another Load to
    // show.
    CSkinTextColors::Load();
    const COLORREF* table = CSkinTextColors::Entry(0);
    // CQBtnTextColor alone supplies the six entries 0 to 2 and 4 to 6. Entries 3, 7 and 10 have no
    // value written and keep the grey default, while 8 and 9 take their own per-user values.
    const COLORREF want[11] = {0x112233, 0x112233, 0x112233, 0x817874, 0x112233, 0x112233,
                               0x112233, 0x817874, 0x445566, 0x778899, 0x817874};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(table[i], want[i]) << i;
    EXPECT_EQ(GetBtnTextColor6(), table + 6);
    EXPECT_EQ(GetStaticTextColor(), table + 8);
    // The valid indexes are 0 to 10; the first one past the end gives a null pointer.
    EXPECT_EQ(CSkinTextColors::Entry(11), nullptr);
    CSkinTextColors::Load();                              // back to the defaults for later users
}

TEST_F(DefFunctionTest, OutsideMediaClassesAreOptionalAndKeptOnce)
{
    // COM has to be initialised on this thread before any of the objects can be created; the call
    // is paired with CoUninitialize at the end.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(NULL)));
    // The player and the thumbnail component's stand-ins are installed: one instance each, kept.
    IUnknown* player = GetMediaPlayerSingleton();
    EXPECT_NE(player, nullptr);
    IUnknown* helper = GetMediaHelperSingleton();
    EXPECT_NE(helper, nullptr);
    EXPECT_EQ(GetMediaHelperSingleton(), helper);
    EXPECT_EQ(GetMediaPlayerSingleton(), player);

    // The creation steps on a class that exists: create, query, release the first.
    IUnknown* kept = CreateKeptInterface(CLSID_ShellLink, IID_IShellLinkW, IID_IPersistFile);
    ASSERT_NE(kept, nullptr);
    IPersistFile* pf = nullptr;
    EXPECT_TRUE(SUCCEEDED(kept->QueryInterface(IID_IPersistFile, (void**)&pf)));
    // Gives back the reference that QueryInterface added; otherwise the count tested next could
    // not reach 0.
    pf->Release();
    EXPECT_EQ(kept->Release(), 0u);                       // the only reference left was ours
    // A shell link has no IClassFactory, so the second step fails and the caller gets null instead
    // of the first interface.
    EXPECT_EQ(CreateKeptInterface(CLSID_ShellLink, IID_IShellLinkW, IID_IClassFactory), nullptr);
    // The kept objects must be released while COM is still initialised, since CoUninitialize may
    // unload the servers behind them.
    ReleaseMediaSingletons();
    CoUninitialize();
}

TEST_F(DefFunctionTest, CompositionAndPoints)
{
    // Wine has dwmapi but composes nothing; XP has no dwmapi: both FALSE.
    EXPECT_FALSE(IsCompositionEnabled());
    POINT a = {3, 4}, b = {0, 0};
    // The destination comes first: b starts at 0, 0 and takes 3, 4 from a.
    CopyPoint(&b, &a);
    EXPECT_EQ(b.x, 3);
    EXPECT_EQ(b.y, 4);
    ClientToScreenPoint(NULL, &b, &a);                    // the desktop: no offset
    EXPECT_EQ(b.x, 3);
    ScreenToClientPoint(NULL, &b, &a);
    EXPECT_EQ(b.y, 4);
}

// The layout library on small skins written by the tests: the XML reader,
// places and anchors, style inheritance and scale, pictures, painting.
#include <gtest/gtest.h>

#include <objidl.h>
#include <gdiplus.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "Outside/Tessary/SkinXml.h"
#include "Outside/Tessary/Tessary.h"

namespace {

// Filled by Sink while a fixture test runs; SetUp empties it, so Logged sees the lines of the
// current test.
std::vector<std::wstring> g_log;
void Sink(LPCWSTR line, void*)
{
    g_log.push_back(line);
}
// Looks for a part of a line, as the logged text also carries the source prefix and a newline.
bool Logged(const wchar_t* part)
{
    for (const auto& l : g_log)
        if (l.find(part) != std::wstring::npos)
            return true;
    return false;
}

// A folder of its own with a style, a skin and a picture.
class TessaryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wchar_t tmp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, tmp);
        // The process id separates test programs running side by side, and the counter separates
        // the tests within one program.
        static LONG n = 0;
        wchar_t name[64];
        swprintf(name, 64, L"tessary_%lu_%ld\\", ::GetCurrentProcessId(), ::InterlockedIncrement(&n));
        // The name ends in a backslash, so file names can be appended to m_dir directly.
        m_dir = std::wstring(tmp) + name;
        ::CreateDirectoryW(m_dir.c_str(), NULL);
        // The left 10 of the 40 columns are half-transparent red and the other 30 opaque blue. The
        // pixel checks in the painting tests rely on this split.
        WritePicture(L"red.png", 40, 10, 0x80FF0000);
        Write(L"style.xml", "<Style scale=\"1.0\" color=\"#102030\">\n"
                            "  <Picture name=\"IDP_SHARED\" file=\"red.png\" states=\"4\" slice=\"2\"/>\n"
                            "  <Value name=\"Colour\" value=\"#FFFFFF\"/>\n"
                            "  <Rect name=\"IDR_SHARED\" x=\"1\" y=\"2\" w=\"3\" h=\"4\"/>\n</Style>\n");
        Write(L"scaled.xml", "<Style scale=\"2\"/>\n");
        // The design size is 200 x 100, and the expected rectangles in the tests are worked out
        // from it. IDC_ONE takes its place from IDR_TL, which view 1 redefines; IDC_TWO belongs to
        // view 1. Changing a number here means recalculating those expectations.
        Write(L"skin.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- a skin -->\n<Skin width=\"200\" height=\"100\">\n"
              "  <Picture name=\"IDP_OWN\" file=\"red.png\"/>\n"
              "  <Rect name=\"IDR_TL\" x=\"10\" y=\"10\" w=\"20\" h=\"20\"/>\n"
              "  <Rect name=\"IDR_BR\" x=\"170\" y=\"70\" w=\"20\" h=\"20\" anchor=\"right bottom\"/>\n"
              "  <Rect name=\"IDR_WIDE\" x=\"10\" y=\"40\" w=\"180\" h=\"10\" anchor=\"hstretch\"/>\n"
              "  <Rect name=\"IDR_MID\" x=\"90\" y=\"45\" w=\"20\" h=\"10\" anchor=\"center\"/>\n"
              "  <Rect name=\"IDR_SCALED\" x=\"100\" y=\"50\" w=\"50\" h=\"25\" anchor=\"scale\"/>\n"
              "  <Rect name=\"IDR_REF\" rect=\"IDR_BR\"/>\n"
              "  <Control name=\"IDC_ONE\" type=\"button\" rect=\"IDR_TL\" text=\"One &amp; only\"/>\n"
              "  <Control name=\"IDC_TWO\" type=\"static\" x=\"50\" y=\"10\" w=\"40\" h=\"20\" views=\"1\"/>\n"
              "  <View index=\"0\" background=\"IDP_SHARED\">\n"
              "    <Image picture=\"IDP_OWN\" rect=\"IDR_TL\"/>\n  </View>\n"
              "  <View index=\"1\" color=\"#00FF00\">\n    <Rect name=\"IDR_TL\" x=\"0\" y=\"0\" w=\"5\" h=\"5\"/>\n"
              "  </View>\n</Skin>\n");
        g_log.clear();
        TessarySetLogSink(Sink, nullptr);
    }
    void TearDown() override
    {
        TessarySetLogSink(nullptr, nullptr);
        // RemoveDirectoryW removes empty folders only, so a new file written by a test has to be
        // added to this list. Names a test did not create simply fail to delete.
        for (const wchar_t* f : {L"red.png", L"style.xml", L"scaled.xml", L"skin.xml", L"bad.xml"})
            ::DeleteFileW((m_dir + f).c_str());
        ::RemoveDirectoryW(m_dir.c_str());
    }
    void Write(const wchar_t* name, const char* text)
    {
        FILE* f = _wfopen((m_dir + name).c_str(), L"wb");
        // A fatal assertion returns from this helper alone; the calling test carries on with its
        // failure recorded.
        ASSERT_TRUE(f);
        fputs(text, f);
        fclose(f);
    }
    void WritePicture(const wchar_t* name, int w, int h, DWORD argb)
    {
        Gdiplus::GdiplusStartupInput in;
        ULONG_PTR token;
        Gdiplus::GdiplusStartup(&token, &in, NULL);
        {
            // The inner block destroys the bitmap before GdiplusShutdown, after which GDI+ objects
            // may no longer be touched.
            Gdiplus::Bitmap bmp(w, h, PixelFormat32bppARGB);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    bmp.SetPixel(x, y, Gdiplus::Color(x < w / 4 ? argb : 0xFF0000FF));
            // Save picks the encoder by this id. The format must keep alpha, because a test reads
            // 0x80FF0000 back unchanged.
            CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
            bmp.Save((m_dir + name).c_str(), &png, NULL);
        }
        Gdiplus::GdiplusShutdown(token);
    }
    std::wstring Path(const wchar_t* f) const { return m_dir + f; }
    std::wstring m_dir;
};

TEST(SkinXmlReader, ReportsWhatIsWrongAndWhere)
{
    // Each case pairs a broken text with the exact message, including its line number. The
    // mismatched and unclosed cases also check that the line of the opening tag is reported.
    struct
    {
        const wchar_t* text;
        const wchar_t* error;
    } cases[] = {
        {L"<A>\n<B>\n</A>", L"line 3: closing tag </A> does not match <B> opened at line 2"},
        {L"<A x=1/>", L"line 1: value of attribute x is not in quotes"},
        {L"<A x=\"1\" x=\"2\"/>", L"line 1: attribute x given twice in <A>"},
        {L"<A>\n\n<B/>", L"line 3: end of file: <A> opened at line 1 is not closed"},
        {L"<A v=\"a & b\"/>", L"line 1: '&' without a complete reference (write &amp;)"},
        {L"<!-- open", L"line 1: comment opened at line 1 is not closed"},
        {L"<A/><B/>", L"line 1: a second top-level element"},
        {L"", L"line 1: no top-level element"},
        {L"text", L"line 1: text outside the top-level element"},
    };
    for (const auto& c : cases)
    {
        std::wstring error;
        // A failed parse is recognised by the null document; the message is then compared in full,
        // so rewording one in the reader means changing it here.
        EXPECT_EQ(ParseSkinXml(c.text, error), nullptr) << c.text;
        EXPECT_EQ(error, c.error);
    }
    std::wstring error;
    // One good document covers single quotes and the references: &lt; gives <, &#65; gives A,
    // &#x42; gives B and &quot; gives a quote mark. The comment and the loose text add no
    // children, leaving B and C.
    auto doc = ParseSkinXml(L"<?xml version=\"1.0\"?><A k='&lt;&#65;&#x42;&quot;'><!-- c --><B/>text<C/></A>", error);
    ASSERT_NE(doc, nullptr) << error;
    // The attribute is written k and asked for as K, so the lookup must ignore case.
    EXPECT_EQ(*doc->Attr(L"K"), L"<AB\"");
    ASSERT_EQ(doc->children.size(), 2u);
    EXPECT_EQ(doc->children[1]->name, L"C");
}

TEST_F(TessaryTest, RectanglesFollowTheirAnchorsWhenTheViewChanges)
{
    CTessary root(m_dir.c_str(), Path(L"style.xml").c_str(), NULL, NULL);
    CRect view(0, 0, 200, 100);
    CTessary t(m_dir.c_str(), Path(L"skin.xml").c_str(), root.GetViewTag(), &view);
    ASSERT_TRUE(t.IsLoaded());
    CRect rc;
    EXPECT_EQ(t.GetViewRect(rc), S_OK);
    EXPECT_EQ(rc, CRect(0, 0, 200, 100));
    // The view grows by 100 both ways. Right bottom moves by 100 (170 to 270, 70 to 170), hstretch
    // widens 180 to 280, center moves by 50 (90 to 140, 45 to 95), and scale multiplies by 1.5
    // across and 2 down, so 100, 50, 50 x 25 becomes 150, 100, 75 x 50.
    CRect big(0, 0, 300, 200);
    t.RefreshLayout(&big, NULL, NULL, NULL, NULL, TRUE);
    struct
    {
        const wchar_t* tag;
        CRect rc;
    } cases[] = {
        {L"IDR_TL", CRect(10, 10, 30, 30)},     {L"IDR_BR", CRect(270, 170, 290, 190)},
        {L"IDR_WIDE", CRect(10, 40, 290, 50)},  {L"IDR_MID", CRect(140, 95, 160, 105)},
        {L"IDR_SCALED", CRect(150, 100, 225, 150)}, {L"IDR_REF", CRect(270, 170, 290, 190)},
        {L"IDC_ONE", CRect(10, 10, 30, 30)},    {L"IDR_SHARED", CRect(1, 2, 4, 6)},
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ(t.GetRectTag(c.tag, rc), S_OK) << c.tag;
        EXPECT_EQ(rc, c.rc) << c.tag;
    }
    // A missing tag fails, leaves the rectangle alone and is logged once.
    CRect keep(1, 1, 2, 2);
    EXPECT_LT(t.GetRectTag(L"IDR_NONE", keep), 0);
    EXPECT_EQ(keep, CRect(1, 1, 2, 2));
    t.GetRectTag(L"IDR_NONE", keep);
    int n = 0;
    for (const auto& l : g_log)
        n += l.find(L"skin.xml: no rectangle IDR_NONE") != std::wstring::npos;
    EXPECT_EQ(n, 1);
    // A view rectangle that does not start at 0: places move with it.
    CRect shifted(5, 7, 205, 107);
    // The size is the design size again, so the anchors add nothing and just the origin counts:
    // 170 + 5 = 175 and 70 + 7 = 77.
    t.RefreshLayout(&shifted, NULL, NULL, NULL, NULL, TRUE);
    t.GetRectTag(L"IDR_BR", rc);
    EXPECT_EQ(rc, CRect(175, 77, 195, 97));
    // An area given by the four floats.
    float x = 0, y = 0, w = 400, h = 100;
    // The floats are pixels, not fractions, and they replace the size of the view: 400 wide is 200
    // more than the design, so 170 becomes 370, while the unchanged height leaves 70.
    t.RefreshLayout(&view, &x, &y, &w, &h, TRUE);
    t.GetRectTag(L"IDR_BR", rc);
    EXPECT_EQ(rc, CRect(370, 70, 390, 90));
}

TEST_F(TessaryTest, UpdateCtrlPosMovesAControlToARectangleOrATag)
{
    CTessary root(m_dir.c_str(), Path(L"style.xml").c_str(), NULL, NULL);
    CRect view(0, 0, 200, 100);
    CTessary t(m_dir.c_str(), Path(L"skin.xml").c_str(), root.GetViewTag(), &view);
    CRect place(1, 2, 30, 40), rc;
    EXPECT_EQ(t.UpdateCtrlPos(L"IDC_ONE", &place), S_OK);
    // The place given by hand has to survive a layout pass, not just the call that set it.
    t.RefreshLayout(&view, NULL, NULL, NULL, NULL, TRUE);
    // Controls are indexed in the order of the skin, so 0 is IDC_ONE.
    ASSERT_TRUE(t.GetCtrlRect(0, 0, rc));
    EXPECT_EQ(rc, place);
    EXPECT_EQ(t.UpdateCtrlPos(L"IDC_ONE", L"IDR_BR"), S_OK);
    CRect big(0, 0, 300, 200);
    // The control is tied to the tag and not to the coordinates it had at the call: when the view
    // grows, it moves with IDR_BR to 270, 170.
    t.RefreshLayout(&big, NULL, NULL, NULL, NULL, TRUE);
    t.GetCtrlRect(0, 0, rc);
    EXPECT_EQ(rc, CRect(270, 170, 290, 190));
    // A move to an unknown tag must fail and leave the control at its last good place.
    EXPECT_LT(t.UpdateCtrlPos(L"IDC_ONE", L"IDR_MISSING"), 0);
    t.GetCtrlRect(0, 0, rc);
    EXPECT_EQ(rc, CRect(270, 170, 290, 190));
    EXPECT_TRUE(Logged(L"IDC_ONE cannot move to IDR_MISSING"));
}

TEST_F(TessaryTest, ControlsCarryTheirAttributesAndViews)
{
    CTessary root(m_dir.c_str(), Path(L"style.xml").c_str(), NULL, NULL);
    CTessary t(m_dir.c_str(), Path(L"skin.xml").c_str(), root.GetViewTag(), NULL);
    ASSERT_EQ(t.GetCtrlCount(), 2);
    EXPECT_STREQ(t.GetCtrlName(0), L"IDC_ONE");
    // The skin holds &amp; here, so this also shows that attribute values arrive decoded.
    EXPECT_STREQ(t.GetCtrlAttr(0, L"text"), L"One & only");
    EXPECT_EQ(t.GetCtrlAttr(0, L"picture"), nullptr);
    // An index past the end gives null, so a caller can pass it without checking the count first.
    EXPECT_EQ(t.GetCtrlName(5), nullptr);
    CRect rc;
    EXPECT_FALSE(t.GetCtrlRect(1, 0, rc)); // only in view 1
    EXPECT_TRUE(t.GetCtrlRect(1, 1, rc));
    // View 1 gives IDR_TL, and so IDC_ONE, a place of its own.
    EXPECT_TRUE(t.GetCtrlRect(0, 1, rc));
    EXPECT_EQ(rc, CRect(0, 0, 5, 5));
    EXPECT_STREQ(t.GetValue(L"Colour"), L"#FFFFFF"); // from the style
    EXPECT_EQ(t.GetValue(L"Nothing"), nullptr);
}

TEST_F(TessaryTest, PicturesComeAsNewBitmapsWithTheirAlpha)
{
    CTessary root(m_dir.c_str(), Path(L"style.xml").c_str(), NULL, NULL);
    CTessary t(m_dir.c_str(), Path(L"skin.xml").c_str(), root.GetViewTag(), NULL);
    HBITMAP a = NULL, b = NULL;
    ASSERT_EQ(t.LoadImageTag(L"IDP_SHARED", a), S_OK); // found in the style
    ASSERT_EQ(t.LoadImageTag(L"IDP_SHARED", b), S_OK);
    EXPECT_NE(a, b); // each call a bitmap of the caller's own
    DIBSECTION ds;
    // GetObjectW fills a whole DIBSECTION only for a DIB section, so the returned size proves the
    // kind of bitmap and that bmBits can be read.
    ASSERT_EQ(::GetObjectW(a, sizeof(ds), &ds), (int)sizeof(ds));
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
    EXPECT_EQ(ds.dsBm.bmWidth, 40);
    // Rows run top-down, so the first DWORD is the top left pixel, inside the red quarter.
    DWORD first = ((DWORD*)ds.dsBm.bmBits)[0];
    EXPECT_EQ(first, 0x80FF0000u); // straight alpha, as in the file
    // Both deletions must succeed, which shows that the two handles are separate and belong to the
    // caller.
    EXPECT_TRUE(::DeleteObject(a));
    EXPECT_TRUE(::DeleteObject(b));
    TessaryPictureInfo info;
    ASSERT_TRUE(t.GetPictureInfo(L"IDP_SHARED", &info));
    EXPECT_EQ(info.nStates, 4);
    // The style gives slice as the single number 2, and the left border must come out as 2.
    EXPECT_EQ(info.rcSlice.left, 2);
    HBITMAP c = NULL;
    // A bare file name is looked up in the folder passed to the constructor.
    ASSERT_EQ(t.LoadImageW(L"red.png", c, 1), S_OK);
    ::DeleteObject(c);
    EXPECT_LT(t.LoadImageW(L"none.png", c, 1), 0);
    EXPECT_TRUE(Logged(L"none.png' is missing or not a picture"));
    EXPECT_LT(t.LoadImageTag(L"IDP_UNKNOWN", c), 0);
    EXPECT_TRUE(Logged(L"skin.xml: no picture IDP_UNKNOWN in the skin or its style"));
}

TEST_F(TessaryTest, PaintedBackgroundHasTheViewSizeAndSaysWhenTheLayoutMoved)
{
    CTessary root(m_dir.c_str(), Path(L"style.xml").c_str(), NULL, NULL);
    CRect view(0, 0, 200, 100);
    CTessary t(m_dir.c_str(), Path(L"skin.xml").c_str(), root.GetViewTag(), &view);
    HBITMAP bmp = NULL;
    // Starting from -1 shows that the call really writes 0 when nothing moved.
    int moved = -1;
    // This is the rectangle the layout was constructed with, so the first paint has nothing to lay
    // out again.
    ASSERT_EQ(t.SDPaintView(NULL, &view, 0, &bmp, &moved, 0), S_OK);
    EXPECT_EQ(moved, 0);
    BITMAP bm;
    ::GetObjectW(bmp, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 200);
    EXPECT_EQ(abs(bm.bmHeight), 100);
    ::DeleteObject(bmp);
    CRect wider(0, 0, 260, 100);
    ASSERT_EQ(t.SDPaintView(NULL, &wider, 0, &bmp, &moved, 0), S_OK);
    EXPECT_EQ(moved, 1);
    ::GetObjectW(bmp, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 260);
    // The background picture is stretched over the view with its alpha over the
    // style's colour; the view's image sits at its rectangle.
    DIBSECTION ds;
    ::GetObjectW(bmp, sizeof(ds), &ds);
    const DWORD* px = (const DWORD*)ds.dsBm.bmBits;
    // Column 200 of 260 falls in the part of the picture that is opaque blue, so the style's
    // colour does not mix in and the value can be compared exactly.
    EXPECT_EQ(px[50 * 260 + 200] & 0xFFFFFF, 0x0000FFu); // blue middle of state 0
    ::DeleteObject(bmp);
    // Painting the same size and view a second time must report no move.
    t.SDPaintView(NULL, &wider, 0, &bmp, &moved, 0);
    EXPECT_EQ(moved, 0);
    ::DeleteObject(bmp);
    // View 1: its own colour, and a new view index asks for a move.
    t.SDPaintView(NULL, &wider, 1, &bmp, &moved, 0);
    EXPECT_EQ(moved, 1);
    ::GetObjectW(bmp, sizeof(ds), &ds);
    // The last pixel of the 260 x 100 bitmap, at row 99 and column 259, shows that the colour
    // reaches the far corner.
    EXPECT_EQ(((const DWORD*)ds.dsBm.bmBits)[99 * 260 + 259] & 0xFFFFFF, 0x00FF00u);
    ::DeleteObject(bmp);
}

// The pixel at (x, y) of a painted view bitmap.
static DWORD PaintedPixel(HBITMAP bmp, int x, int y)
{
    DIBSECTION ds;
    ::GetObjectW(bmp, sizeof(ds), &ds);
    // Indexing by bmWidth works because 32-bit rows have no padding. The mask drops alpha, leaving
    // 0xRRGGBB.
    return ((const DWORD*)ds.dsBm.bmBits)[y * ds.dsBm.bmWidth + x] & 0xFFFFFF;
}

TEST_F(TessaryTest, APaintedViewIsPaintedAgainOnceAnImageRectangleMoves)
{
    CTessary root(m_dir.c_str(), Path(L"style.xml").c_str(), NULL, NULL);
    CRect view(0, 0, 200, 100);
    CTessary t(m_dir.c_str(), Path(L"skin.xml").c_str(), root.GetViewTag(), &view);
    // The view's image lies at IDR_TL (10, 10, 20 x 20), its red quarter at the left; (102, 70) is
    // background.
    HBITMAP before = NULL, again = NULL, after = NULL;
    ASSERT_EQ(t.SDPaintView(NULL, &view, 0, &before, NULL, 0), S_OK);
    // An unchanged view painted twice must give equal pixels in two separate bitmaps.
    ASSERT_EQ(t.SDPaintView(NULL, &view, 0, &again, NULL, 0), S_OK);
    ASSERT_NE(before, again);
    EXPECT_EQ(PaintedPixel(again, 12, 20), PaintedPixel(before, 12, 20));
    EXPECT_EQ(PaintedPixel(again, 102, 70), PaintedPixel(before, 102, 70));
    // The two places must differ to begin with, or the comparisons after the move would prove
    // nothing.
    ASSERT_NE(PaintedPixel(before, 12, 20), PaintedPixel(before, 102, 70));
    // This is IDR_TL moved by (90, 50) at the same size, so the spot seen at (12, 20) should turn
    // up at (102, 70).
    CRect moved(100, 60, 120, 80);
    ASSERT_EQ(t.UpdateCtrlPos(L"IDR_TL", &moved), S_OK);
    // No RefreshLayout comes in between: the paint itself has to notice the new place and must not
    // hand back the earlier picture.
    ASSERT_EQ(t.SDPaintView(NULL, &view, 0, &after, NULL, 0), S_OK);
    // The red quarter went with the rectangle: both places changed.
    EXPECT_NE(PaintedPixel(after, 102, 70), PaintedPixel(before, 102, 70));
    EXPECT_NE(PaintedPixel(after, 12, 20), PaintedPixel(before, 12, 20));
    for (HBITMAP b : {before, again, after})
        ::DeleteObject(b);
}

TEST_F(TessaryTest, TheStyleScaleSizesEveryPlace)
{
    CTessary root(m_dir.c_str(), Path(L"scaled.xml").c_str(), NULL, NULL);
    CTessary t(m_dir.c_str(), Path(L"skin.xml").c_str(), root.GetViewTag(), NULL);
    // The skin sets no scale of its own; the 2 arrives from scaled.xml through the parent's view
    // tag.
    EXPECT_FLOAT_EQ(t.GetScale(), 2.0f);
    CRect rc;
    t.GetViewRect(rc);
    EXPECT_EQ(rc, CRect(0, 0, 400, 200));
    t.GetRectTag(L"IDR_BR", rc);
    // Position and size both double: 170, 70 becomes 340, 140, and 20 x 20 becomes 40 x 40, ending
    // at 380, 180.
    EXPECT_EQ(rc, CRect(340, 140, 380, 180));
}

TEST_F(TessaryTest, AMalformedOrMissingSkinIsLoggedAndLeavesAUsableLayout)
{
    Write(L"bad.xml", "<Skin width=\"10\">\n  <Rect name=\"IDR_A\" x=\"1\"\n</Skin>");
    CRect view(0, 0, 150, 80);
    CTessary bad(m_dir.c_str(), Path(L"bad.xml").c_str(), NULL, &view);
    EXPECT_FALSE(bad.IsLoaded());
    EXPECT_TRUE(Logged(L"[Tessary] bad.xml: cannot load the skin"));
    EXPECT_TRUE(Logged(L"line 3"));
    CRect rc;
    bad.GetViewRect(rc);
    // With the skin unreadable, the view rectangle passed in supplies the size; the width of 10 in
    // the broken file plays no part.
    EXPECT_EQ(rc, CRect(0, 0, 150, 80));
    EXPECT_EQ(bad.GetCtrlCount(), 0);
    HBITMAP bmp = NULL;
    // Painting still succeeds without a skin, and moved may be null when the caller does not need
    // it.
    EXPECT_EQ(bad.SDPaintView(NULL, &view, 0, &bmp, NULL, 0), S_OK);
    ::DeleteObject(bmp);
    CTessary none(m_dir.c_str(), Path(L"none.xml").c_str(), NULL, NULL);
    EXPECT_FALSE(none.IsLoaded());
    none.GetViewRect(rc);
    // With neither a skin nor a view rectangle, the layout falls back to 320 x 240.
    EXPECT_EQ(rc, CRect(0, 0, 320, 240));
    EXPECT_TRUE(Logged(L"none.xml: cannot load the skin"));
}

} // namespace

// The two drawing targets: what each slot does to the engine's drawer facade
// (through the engine wrapper); the IM target drives the IM mode's drawing.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Program/Core/FxRecWrapper.h"
#include "Program/Core/IMMode.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/FreeHand/IMFreeHandTarget.h"
#include "Program/FreeHand/StandaloneFreeHandTarget.h"

namespace
{
// Runs both drawing targets and checks what arrives behind them. For the standalone target, calls
// pass through an engine wrapper into a recording drawer, whose list of operations, numbers,
// colours and paths the tests compare. The tool and the drawing switch stay in the wrapper and
// decide which drawer call a press, move or release becomes. The IM target is checked against the
// fields of a real mode object and a timer on a real window. Both targets are also run with
// nothing behind them.
struct DrawerCall
{
    std::string op;
    float a, b;
    DWORD argb;
    std::wstring path;
};

// The engine's drawer facade, recording; the pen colour it keeps is read by stamps.
class CRecordingDrawer final : public IFreeHandDrawerProxy
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        // Each interface handed out adds a reference, as COM requires, and a refused one leaves
        // NULL in the out pointer.
        if (riid == IID_IUnknown || riid == IID_IFreeHandDrawerProxy || riid == IID_IFreeHandDrawer)
        {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = NULL;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_nRef; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is copied first because the member is gone once the object deletes itself.
        ULONG n = --m_nRef;
        if (n == 0)
            delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE CreateCanvas(int, int) override { return Add("CreateCanvas"); }
    // Slots that answer E_NOTIMPL leave no record, so a call to one of them would not show up in
    // Ops().
    HRESULT STDMETHODCALLTYPE GetCanvasSize(int*, int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ClearCanvas() override { return Add("ClearCanvas"); }
    HRESULT STDMETHODCALLTYPE GetCanvasBufferSize(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCanvasBits(BYTE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SaveCanvas(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPenWidth(float w) override { return Add("SetPenWidth", w); }
    HRESULT STDMETHODCALLTYPE GetPenWidth(float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPenColor(const Gdiplus::ARGB* c) override
    {
        // Kept so that GetPenColor can hand it back, which is how a stamp comes to be drawn in the
        // last pen colour.
        m_pen = *c;
        return Add("SetPenColor", 0, 0, *c);
    }
    HRESULT STDMETHODCALLTYPE GetPenColor(Gdiplus::ARGB* c) override
    {
        *c = m_pen;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetEraserWidth(float w) override { return Add("SetEraserWidth", w); }
    HRESULT STDMETHODCALLTYPE GetEraserWidth(float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PenDown(float x, float y) override { return Add("PenDown", x, y); }
    HRESULT STDMETHODCALLTYPE PenUp(float x, float y) override { return Add("PenUp", x, y); }
    HRESULT STDMETHODCALLTYPE EraserDown(float x, float y) override { return Add("EraserDown", x, y); }
    HRESULT STDMETHODCALLTYPE EraserUp(float x, float y) override { return Add("EraserUp", x, y); }
    HRESULT STDMETHODCALLTYPE MoveTo(float x, float y) override { return Add("MoveTo", x, y); }
    HRESULT STDMETHODCALLTYPE SetStampImage(LPCWSTR path) override
    {
        // A wstring cannot be built from a null pointer, so a null path is recorded as an empty
        // one.
        m_calls.push_back({"SetStampImage", 0, 0, 0, path ? path : L""});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetStampSize(float w, float h) override { return Add("SetStampSize", w, h); }
    HRESULT STDMETHODCALLTYPE DrawStamp(float x, float y, const Gdiplus::ARGB* c) override
    {
        return Add("DrawStamp", x, y, *c);
    }

    std::vector<DrawerCall> m_calls;
    Gdiplus::ARGB m_pen = 0xFF000000;

private:
    // Records succeed unconditionally, so an E_FAIL seen by a test was decided before the drawer
    // was reached.
    HRESULT Add(const char* op, float a = 0, float b = 0, DWORD argb = 0)
    {
        m_calls.push_back({op, a, b, argb, L""});
        return S_OK;
    }
    // Starts at one for the creator, who must release it.
    ULONG m_nRef = 1;
};

// A wrapper without an engine, holding the recording drawer as its facade.
class CDrawerWrapper : public CFxRecWrapper
{
public:
    explicit CDrawerWrapper(CRecordingDrawer* drawer) { m_pFreeHand = drawer; }
};

class FreeHandStandaloneTarget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The count goes from 1 to 2 when the wrapper takes the drawer, and back to 1 when the
        // creator's reference is released. From then on the wrapper keeps the raw m_drawer pointer
        // valid.
        m_drawer = new CRecordingDrawer();
        m_wrapper.reset(new CDrawerWrapper(m_drawer));
        m_drawer->Release(); // the wrapper holds it now
    }
    void TearDown() override
    {
        // The extra reference keeps the drawer alive while the wrapper goes: 1, 2, then 1 again.
        // The last release must therefore reach 0, and any other result means a target or the
        // wrapper kept or dropped a reference wrongly.
        m_drawer->AddRef();
        m_wrapper.reset();
        EXPECT_EQ(m_drawer->Release(), 0u);
    }
    // Joins the recorded operation names with single spaces, so a whole sequence compares as one
    // string; no calls gives an empty string.
    std::string Ops() const
    {
        std::string s;
        for (const DrawerCall& c : m_drawer->m_calls)
            s += (s.empty() ? "" : " ") + c.op;
        return s;
    }
    CRecordingDrawer* m_drawer = nullptr;
    std::unique_ptr<CDrawerWrapper> m_wrapper;
};
} // namespace

TEST_F(FreeHandStandaloneTarget, EachSlotReachesTheEnginesDrawer)
{
    CStandaloneFreeHandTarget target(m_wrapper.get());
    COLORREF red = 0x000000FF;
    target.SetPenColor(&red);
    ASSERT_EQ(m_drawer->m_calls.size(), 1u);
    // The target turns COLORREF (0x00BBGGRR) into opaque ARGB: red and blue change places and
    // alpha becomes FF.
    EXPECT_EQ(m_drawer->m_calls[0].argb, 0xFFFF0000u);
    COLORREF mixed = 0x00336699;
    target.SetPenColor(&mixed);
    // 0x00336699 holds blue 33, green 66 and red 99, which gives 0xFF996633.
    EXPECT_EQ(m_drawer->m_calls.back().argb, 0xFF996633u);
    target.SetPenWidth(36.0f);
    target.SetEraserWidth(20.0f);
    target.SetStampSize(2.0f);
    target.SetStampImage(L"C:\\Stamps\\shape3.png");
    EXPECT_EQ(Ops(), "SetPenColor SetPenColor SetPenWidth SetEraserWidth SetStampSize SetStampImage");
    EXPECT_EQ(m_drawer->m_calls[2].a, 36.0f);
    EXPECT_EQ(m_drawer->m_calls[3].a, 20.0f);
    EXPECT_EQ(m_drawer->m_calls[4].a, 2.0f);
    // The single stamp size is passed as both width and height.
    EXPECT_EQ(m_drawer->m_calls[4].b, 2.0f);
    EXPECT_EQ(m_drawer->m_calls[5].path, L"C:\\Stamps\\shape3.png");
    target.SetTool(2);
    // Tool and drawing state are kept in the wrapper and make no drawer call.
    EXPECT_EQ(m_wrapper->m_nFreeHandTool, 2);
    target.SetDrawing(TRUE);
    EXPECT_TRUE(m_wrapper->m_bFreeHandDraw);
    target.SetDrawing(FALSE);
    EXPECT_FALSE(m_wrapper->m_bFreeHandDraw);
}

TEST_F(FreeHandStandaloneTarget, StrokesFollowTheToolAndOnlyWhileDrawing)
{
    CStandaloneFreeHandTarget target(m_wrapper.get());
    // Each row gives a tool, the drawing switch, the drawer calls expected from one press, move
    // and release, and the three results. Tool 0 is the pen, 2 the eraser and 1 the stamp, which
    // answers the press alone; 3 matches no tool and fails throughout.
    struct
    {
        int tool;
        BOOL drawing;
        const char* expected;
        HRESULT down, move, up;
    } cases[] = {
        {0, TRUE, "PenDown MoveTo PenUp", S_OK, S_OK, S_OK},
        {2, TRUE, "EraserDown MoveTo EraserUp", S_OK, S_OK, S_OK},
        {1, TRUE, "DrawStamp", S_OK, E_FAIL, E_FAIL},
        {3, TRUE, "", E_FAIL, E_FAIL, E_FAIL},
        {0, FALSE, "", E_FAIL, E_FAIL, E_FAIL},
        {1, FALSE, "", E_FAIL, E_FAIL, E_FAIL},
    };
    for (const auto& c : cases)
    {
        // The drawer is shared by the rows, so the calls of the previous row are dropped first.
        m_drawer->m_calls.clear();
        target.SetTool(c.tool);
        target.SetDrawing(c.drawing);
        EXPECT_EQ(target.OnDown(0.25f, 0.5f), c.down) << c.tool << "/" << c.drawing;
        EXPECT_EQ(target.OnMove(0.3f, 0.6f), c.move) << c.tool << "/" << c.drawing;
        EXPECT_EQ(target.OnUp(0.35f, 0.7f), c.up) << c.tool << "/" << c.drawing;
        EXPECT_EQ(Ops(), c.expected) << c.tool << "/" << c.drawing;
    }
    // The stamp is drawn once at the press, in the drawer's pen colour.
    COLORREF blue = 0xFF0000;
    target.SetPenColor(&blue);
    // Drops the SetPenColor record, leaving the stamp as the first call.
    m_drawer->m_calls.clear();
    target.SetTool(1);
    target.SetDrawing(TRUE);
    target.OnDown(0.25f, 0.5f);
    ASSERT_EQ(Ops(), "DrawStamp");
    // COLORREF 0xFF0000 is blue, which is 0xFF0000FF as ARGB.
    EXPECT_EQ(m_drawer->m_calls[0].argb, 0xFF0000FFu);
    EXPECT_EQ(m_drawer->m_calls[0].a, 0.25f);
    EXPECT_EQ(m_drawer->m_calls[0].b, 0.5f);
}

TEST_F(FreeHandStandaloneTarget, WithoutAnEngineEverySlotIsHarmless)
{
    CFxRecWrapper bare;
    CStandaloneFreeHandTarget target(&bare);
    COLORREF c = 0;
    target.SetPenColor(&c);
    target.SetPenWidth(1);
    target.SetStampImage(L"x");
    // The slots without a result are checked simply by returning; the stroke slots must report
    // E_FAIL.
    target.Enable(TRUE);
    target.SetDrawing(TRUE);
    EXPECT_EQ(target.OnDown(0.5f, 0.5f), E_FAIL);
    CStandaloneFreeHandTarget none(NULL);
    EXPECT_EQ(none.OnMove(0.5f, 0.5f), E_FAIL);
    none.SetDrawing(TRUE);
}

TEST(FreeHandIMTarget, DrivesTheIMModesDrawing)
{
    // A real window is needed because the mode's timer is set on it.
    HWND window = ::CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    ASSERT_TRUE(window);
    CMainFrame owner;
    owner.Attach(window);
    {
        // A mode without channels: requests go nowhere, the drawing state is the mode's.
        CIM_Mode mode(&owner, NULL);
        // The inner block ends the target and the mode while the owner still has its window.
        CIMFreeHandTarget target(&mode);
        EXPECT_EQ(target.GetVideoEffect(), mode.GetVideoEffect());
        COLORREF c = 0x00336699;
        target.SetPenColor(&c);
        EXPECT_EQ(mode.m_dwPenColor, 0xFF996633u);
        target.SetTool(FREEHAND_TOOL_ERASER);
        EXPECT_EQ(mode.m_nDrawingTool, (int)CIM_Mode::TOOL_ERASER);
        // The eraser is already chosen here, so the failure comes from the drawing switch alone.
        EXPECT_EQ(target.OnDown(0.1f, 0.1f), E_FAIL) << "strokes need drawing on";
        target.SetDrawing(TRUE);
        EXPECT_TRUE(mode.m_bDrawingOn);
        target.SetTool(FREEHAND_TOOL_STAMP);
        EXPECT_EQ(target.OnDown(0.2f, 0.3f), S_OK);
        EXPECT_EQ(target.OnMove(0.2f, 0.3f), E_FAIL) << "a stamp has no moves";
        EXPECT_EQ(target.OnUp(0.2f, 0.3f), E_FAIL);
        target.Enable(TRUE);
        // KillTimer succeeds for an existing timer and also removes it, so the timer is set again
        // by hand before Enable(FALSE) is tested.
        EXPECT_TRUE(::KillTimer(window, TIMER_ID_IM_FREEHAND)) << "the mode's timer 10 runs";
        ::SetTimer(window, TIMER_ID_IM_FREEHAND, 100, NULL);
        target.Enable(FALSE);
        EXPECT_EQ(mode.m_nFreeHandTimer, 0u);
        // The kill must fail now, which shows that Enable(FALSE) removed the timer from the
        // window.
        EXPECT_FALSE(::KillTimer(window, TIMER_ID_IM_FREEHAND)) << "stopped with drawing";
        target.SetDrawing(FALSE);
        EXPECT_FALSE(mode.m_bDrawingOn);
    }
    // Without a mode every slot is harmless.
    CIMFreeHandTarget none(NULL);
    COLORREF c = 0;
    none.SetPenColor(&c);
    none.SetTool(0);
    none.SetDrawing(TRUE);
    none.Enable(TRUE);
    none.SetStampImage(L"x");
    none.SetOutputFrameFormat(320, 240);
    EXPECT_EQ(none.OnDown(0.5f, 0.5f), E_FAIL);
    EXPECT_EQ(none.OnMove(0.5f, 0.5f), E_FAIL);
    EXPECT_EQ(none.OnUp(0.5f, 0.5f), E_FAIL);
    EXPECT_EQ(none.GetVideoEffect(), nullptr);
    // The owner lets go of the handle first, as the test destroys the window itself.
    owner.Detach();
    ::DestroyWindow(window);
}

// The video-size handler over the real engine, on test cameras registered with the
// capabilities of each case.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Outside/Quillon/Quillon.h"
#include "Program/Common/Preference.h"
#include "Program/Setting/Functions/ReelcoreVideoCaps.h"
#include "Program/Setting/Functions/VideoSizeHandler.h"
#include "Reelcore/tests/engine/EngineTestSupport.h"
#include "TestSupport/Lib/TestCameraControl.h"

using TestPattern::PixelFormat;
using TestSupport::CaptureCap;
using TestSupport::CTestCameraDevice;
using TestSupport::DeviceSpec;

namespace {

// The preferences that the handler reads or writes. They lie in the user's registry and outlast
// the process, so one missing here would carry over into the next case.
const wchar_t* const kPrefs[] = {L"DeviceResolution", L"DeviceStillResolution", L"IsSupportHighResolutionRecording", L"Device"};

// Removes the handler's preferences before and after a case.
class CSizePrefsGuard
{
public:
    CSizePrefsGuard() { __Remove(); }
    ~CSizePrefsGuard() { __Remove(); }

private:
    static void __Remove()
    {
        HKEY key = NULL;
        // If the product key does not exist there is nothing to remove. A value that is absent
        // makes RegDeleteValueW fail, which is ignored for the same reason.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, GetProductKeyPath(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
            return;
        for (const wchar_t* name : kPrefs)
            RegDeleteValueW(key, name);
        RegCloseKey(key);
    }
};

// The interval is in units of 100 ns: 333333 is 33.3 ms, about 30 frames a second.
CaptureCap Cap(PixelFormat format, int w, int h, REFERENCE_TIME interval = 333333)
{
    CaptureCap c;
    c.format = format;
    c.width = w;
    c.height = h;
    c.frameInterval = interval;
    return c;
}

std::wstring Pref(const wchar_t* name)
{
    CString value;
    // The default is empty, so a preference that was removed and one stored as empty text look the
    // same to the cases.
    GetPrefString(value, name, L"");
    return static_cast<LPCWSTR>(value);
}

std::vector<std::wstring> Labels(const CVideoSizeHandler& h)
{
    std::vector<std::wstring> out;
    // Still entries get " still" appended, so one comparison of the result checks order, sizes and
    // kind together.
    for (const VIDEO_SIZE_ENTRY& e : h.GetSizeList())
        out.push_back(std::wstring(CVideoSizeHandler::SizeLabel(e)) + (e.bStill ? L" still" : L""));
    return out;
}

// A camera with the given capabilities, selected in the engine, and a handler over it.
class VideoSizeTest : public ::testing::Test
{
protected:
    // Preferences that affect the list must be set before this call, because BuildSizeList reads
    // them at the end. The camera has to be registered before the engine can select it, and the
    // capabilities are enumerated before the handler asks for them. A failed ASSERT leaves just
    // this function, so callers check HasFatalFailure themselves.
    void Open(const std::vector<CaptureCap>& caps, const std::vector<CaptureCap>& stills, BOOL useStillPin)
    {
        DeviceSpec spec;
        spec.caps = caps;
        spec.stillCaps = stills;
        m_camera.reset(new CTestCameraDevice(spec));
        ASSERT_HRESULT_SUCCEEDED(m_camera->Result());
        ASSERT_HRESULT_SUCCEEDED(m_engine.Create());
        ASSERT_EQ(S_OK, m_engine.core->Init());
        ASSERT_EQ(S_OK, EngineTest::SelectCamera(m_engine.property, m_camera->FriendlyName()));
        // The wrapper's still-pin choice: without the still pin the camera stream may exceed 640 x 480.
        ASSERT_HRESULT_SUCCEEDED(m_engine.property->SetAllowHighResolution(!useStillPin));
        ASSERT_EQ(S_OK, m_engine.core->EnumVideoCap());
        m_engine.core->EnumStillCap();
        m_caps.reset(new CReelcoreVideoCaps(m_engine.core, m_engine.property, useStillPin));
        m_handler.reset(new CVideoSizeHandler(m_caps.get()));
        m_handler->BuildSizeList();
    }
    // Goes from user to used: the handler holds a plain pointer to m_caps, which holds plain
    // pointers into the engine. The list case calls this directly and the framework calls it again
    // afterwards, so each step has to cope with being run twice.
    void TearDown() override
    {
        DestroyCombo();
        m_handler.reset();
        m_caps.reset();
        if (m_engine.core) {
            m_engine.core->StopSeamlessPreview();
            m_engine.core->Uninit();
        }
        m_engine.Release();
        m_camera.reset();
        if (m_hResources) {
            // The resource handle is set back before the DLL is freed; otherwise later string
            // lookups would go to an unloaded module.
            AfxSetResourceHandle(GetModuleHandleW(NULL));
            FreeLibrary(m_hResources);
            m_hResources = NULL;
        }
    }
    // The engine applies a chosen capability when the preview starts (the caller's restart).
    int VideoCap()
    {
        // Reading the index without this start and stop could miss a capability that has been set
        // but not yet applied.
        EXPECT_EQ(S_OK, m_engine.core->StartSeamlessPreview(0));
        m_engine.core->StopSeamlessPreview();
        // -2 is no index and differs from the engine's -1, so a call that does not write its
        // result shows up.
        int index = -2;
        EXPECT_EQ(S_OK, m_engine.core->GetVideoCap(&index));
        return index;
    }
    // Sets the starting point directly in the engine, past the handler, so the handler's flags and
    // the stored sizes stay as they were.
    void UseVideoCap(int index)
    {
        ASSERT_EQ(S_OK, m_engine.core->SetVideoCap(index));
        ASSERT_EQ(index, VideoCap());
    }
    // Unlike VideoCap, this reads the index without a preview in between.
    int StillCap()
    {
        int index = -2;
        EXPECT_EQ(S_OK, m_engine.core->GetStillCap(&index));
        return index;
    }
    // Creates the windows anew on each call, so a case that needs a second combo must call
    // DestroyCombo first. The resource DLL is loaded once and kept until TearDown.
    CQComboBox* Combo()
    {
        if (!m_hResources) {
            // The suffix text comes from the shipped resource DLL.
            m_hResources = LoadLibraryExW(L"..\\bin\\Resora.dll", NULL, LOAD_LIBRARY_AS_DATAFILE);
            if (m_hResources)
                AfxSetResourceHandle(m_hResources);
        }
        m_parent.CreateEx(0, L"STATIC", L"", WS_POPUP, 0, 0, 300, 200, NULL, 0);
        RECT rc = {0, 0, 200, 24};
        EXPECT_TRUE(m_combo.Create(0, rc, &m_parent, 1001));
        return &m_combo;
    }
    void DestroyCombo()
    {
        // The handle checks let TearDown call this for cases that made no combo, or that have
        // destroyed it already.
        if (m_combo.GetSafeHwnd())
            m_combo.DestroyWindow();
        if (m_parent.GetSafeHwnd())
            m_parent.DestroyWindow();
    }
    std::wstring Selected()
    {
        CString text;
        if (m_combo.GetCurSel() >= 0)
            m_combo.GetLBText(m_combo.GetCurSel(), text);
        return static_cast<LPCWSTR>(text);
    }

    // Declared first, so the preferences are removed before the other members exist and once more
    // after those are gone.
    CSizePrefsGuard m_prefs;
    std::unique_ptr<CTestCameraDevice> m_camera;
    EngineTest::CEngine m_engine;
    std::unique_ptr<CReelcoreVideoCaps> m_caps;
    std::unique_ptr<CVideoSizeHandler> m_handler;
    HMODULE m_hResources = NULL;
    CWnd m_parent;
    CQComboBox m_combo;
};

// expected and capIndexes run in parallel. The index of a still entry counts among the still
// capabilities, so it may repeat the index of a video entry.
struct ListCase
{
    const char* name;
    std::vector<CaptureCap> caps;
    std::vector<CaptureCap> stills;
    BOOL useStillPin;
    BOOL highResolution;
    std::vector<std::wstring> expected;
    std::vector<int> capIndexes;
};

}  // namespace

TEST_F(VideoSizeTest, ListsTheSizesOfEachCapabilitySet)
{
    // In the third row the limit is 640, so the 800 x 600 video size goes; the 640 x 480 still
    // size goes because it is not wider than the bound, and 1600 x 1200 stays with still index 1.
    // In the fourth row the bound is 99999, which the 1600 wide still size does not exceed, while
    // the video rule still keeps 640 alone.
    const ListCase cases[] = {
        // The virtual camera's pin offers the camera's compressed sizes decoded: they are listed.
        {"sizes below 640 are not listed", {Cap(PixelFormat::YUY2, 160, 120), Cap(PixelFormat::YUY2, 320, 240),
          Cap(PixelFormat::YUY2, 640, 480), Cap(PixelFormat::MJPG, 1280, 720)}, {}, FALSE, TRUE, {L"640 x 480", L"1280 x 720"}, {2, 3}},
        {"wide sizes of several formats", {Cap(PixelFormat::YUY2, 640, 480), Cap(PixelFormat::RGB24, 800, 600),
          Cap(PixelFormat::RGB32, 1024, 768)}, {}, FALSE, TRUE, {L"640 x 480", L"800 x 600", L"1024 x 768"}, {0, 1, 2}},
        {"still pin: only 640 wide video sizes and large still sizes", {Cap(PixelFormat::YUY2, 640, 360), Cap(PixelFormat::YUY2, 640, 480),
          Cap(PixelFormat::YUY2, 800, 600)}, {Cap(PixelFormat::YUY2, 640, 480), Cap(PixelFormat::YUY2, 1600, 1200), Cap(PixelFormat::MJPG, 2048, 1536)},
         TRUE, TRUE, {L"640 x 360", L"640 x 480", L"1600 x 1200 still"}, {0, 1, 1}},
        {"still pin without high resolution: no still sizes", {Cap(PixelFormat::YUY2, 640, 480), Cap(PixelFormat::YUY2, 800, 600)},
         {Cap(PixelFormat::YUY2, 1600, 1200)}, TRUE, FALSE, {L"640 x 480"}, {0}},
        {"nothing 640 wide or more", {Cap(PixelFormat::YUY2, 160, 120), Cap(PixelFormat::YUY2, 320, 240)}, {}, FALSE, TRUE, {}, {}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to precede Open, where the list is built with the bound this flag selects.
        if (!c.highResolution)
            SetPrefFlag(FALSE, L"IsSupportHighResolutionRecording");
        Open(c.caps, c.stills, c.useStillPin);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(c.expected, Labels(*m_handler));
        // Both lengths limit the loop, so a list that came out too short is reported by the
        // comparison above and not read past its end.
        for (size_t i = 0; i < c.capIndexes.size() && i < m_handler->GetSizeList().size(); ++i)
            EXPECT_EQ(c.capIndexes[i], m_handler->GetSizeList()[i].nCapIndex);
        // Each row needs its own camera and engine, so the fixture is taken down here and opened
        // again by the next row.
        TearDown();
        SetPrefFlag(TRUE, L"IsSupportHighResolutionRecording");
    }
}

TEST_F(VideoSizeTest, StillSizeKeepsThePreviewAtTheBoundSize)
{
    // Capability 0 is 640 x 480, but the list sorts 640 x 360 ahead of it, so list positions and
    // capability indexes differ. The 640 x 480 still size is not listed, which leaves three items.
    Open({Cap(PixelFormat::YUY2, 640, 480), Cap(PixelFormat::YUY2, 640, 360)},
         {Cap(PixelFormat::YUY2, 640, 480), Cap(PixelFormat::YUY2, 1600, 1200)}, TRUE);
    ASSERT_FALSE(HasFatalFailure());
    CQComboBox* combo = Combo();
    ASSERT_TRUE(m_handler->InitCombo(combo, 640, 480));
    ASSERT_EQ(3, combo->GetCount());
    CString suffix;
    suffix.LoadString(IDS_VIDEO_SIZE_SUFFIX);
    int item = combo->FindString(-1, L"1600 x 1200");
    ASSERT_GE(item, 0);
    CString text;
    combo->GetLBText(item, text);
    EXPECT_STREQ(L"1600 x 1200 (" + suffix + L")", text);   // "Panel": larger than the bound
    combo->SetCurSel(item);
    // Moves the preview off the bound size, so that index 0 further down can only come from the
    // handler's own switch.
    UseVideoCap(1);   // the 640 x 360 capability
    m_handler->ApplyComboSelection(combo);
    EXPECT_TRUE(m_handler->IsStillSize());
    // The registered size was no still entry before, so the chosen 1600 x 1200 differs from it.
    EXPECT_TRUE(m_handler->IsResolutionChanged());
    EXPECT_EQ(L"640 x 480", Pref(L"DeviceResolution"));
    EXPECT_EQ(L"1600 x 1200", Pref(L"DeviceStillResolution"));
    EXPECT_EQ(0, VideoCap());
    EXPECT_EQ(1, StillCap());
    // A still size is no video capability: asking for it leaves the engine as it is.
    m_handler->SetResolutionChanged(FALSE);
    m_handler->SetResolution(1600, 1200);
    EXPECT_FALSE(m_handler->IsResolutionChanged());
    EXPECT_EQ(0, VideoCap());
    UINT cx = 0, cy = 0;
    // The combo text carries the suffix here, so this also covers a lookup by the decorated label.
    m_handler->GetComboSize(combo, &cx, &cy);
    EXPECT_EQ(1600u, cx);
    EXPECT_EQ(1200u, cy);

    // A new selection of the device brings the stored still size back.
    ASSERT_EQ(S_OK, m_engine.core->SetStillCap(0));
    UseVideoCap(1);
    m_handler->SetResolutionChanged(FALSE);
    // Both sides need a switch. Video index 1 is 640 x 360 and not the bound size, so index 0 is
    // set; still index 0 is not listed and so gives the none entry, which differs from the stored
    // 1600 x 1200, so still index 1 is set.
    m_handler->ApplyRegisteredSize();
    EXPECT_TRUE(m_handler->IsResolutionChanged());
    EXPECT_EQ(0, VideoCap());
    EXPECT_EQ(1, StillCap());
}

TEST_F(VideoSizeTest, ComboSelectsTheStoredSizeOrFallsBack)
{
    Open({Cap(PixelFormat::YUY2, 640, 480), Cap(PixelFormat::RGB24, 800, 600), Cap(PixelFormat::YUY2, 1280, 720)}, {}, FALSE);
    ASSERT_FALSE(HasFatalFailure());
    // In the second and third rows the stored text resolves to the none entry. "0 x 0" is then not
    // found in the combo, and the entry of the engine's capability is selected and stored instead.
    struct { const wchar_t* stored; int engineCap; const wchar_t* selected; const wchar_t* storedAfter; } cases[] = {
        {L"800 x 600", 1, L"800 x 600", L"800 x 600"},
        {L"", 2, L"1280 x 720", L"1280 x 720"},           // nothing stored: the engine's size
        {L"1024 x 768", 0, L"640 x 480", L"640 x 480"},   // not listed: the engine's size
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << EngineTest::Narrow(c.stored));
        SetDeviceResolution(c.stored);
        UseVideoCap(c.engineCap);
        CQComboBox* combo = Combo();
        ASSERT_TRUE(m_handler->InitCombo(combo, 640, 480));
        // Only the start is compared, because a size above 640 x 480 carries the suffix in the
        // combo. The stored text checked next has no suffix.
        EXPECT_EQ(0, Selected().find(c.selected));
        EXPECT_EQ(c.storedAfter, Pref(L"DeviceResolution"));
        DestroyCombo();
    }
}

TEST_F(VideoSizeTest, ComboChoiceSwitchesTheEngine)
{
    Open({Cap(PixelFormat::YUY2, 640, 480), Cap(PixelFormat::RGB24, 800, 600)}, {}, FALSE);
    ASSERT_FALSE(HasFatalFailure());
    SetDeviceResolution(L"640 x 480");
    // Engine and stored size agree at the start, so the change seen later comes from the combo
    // choice alone.
    UseVideoCap(0);
    CQComboBox* combo = Combo();
    ASSERT_TRUE(m_handler->InitCombo(combo, 640, 480));
    combo->SetCurSel(combo->FindString(-1, L"800 x 600"));
    m_handler->ApplyComboSelection(combo);
    EXPECT_TRUE(m_handler->IsResolutionChanged());
    EXPECT_FALSE(m_handler->IsStillSize());
    // Besides checking the index, this runs the preview once, so the engine reports capability 1
    // when the choice is applied again.
    EXPECT_EQ(1, VideoCap());
    EXPECT_EQ(L"800 x 600", Pref(L"DeviceResolution"));
    // The same choice again changes nothing.
    m_handler->ApplyComboSelection(combo);
    // The flag is set anew by each call, not just raised: the registered size is now 800 x 600,
    // equal to the choice, so it falls back to FALSE.
    EXPECT_FALSE(m_handler->IsResolutionChanged());
}

TEST_F(VideoSizeTest, SetResolutionSwitchesOnlyToListedSizes)
{
    Open({Cap(PixelFormat::YUY2, 640, 480), Cap(PixelFormat::YUY2, 640, 360), Cap(PixelFormat::YUY2, 320, 240)}, {}, FALSE);
    ASSERT_FALSE(HasFatalFailure());
    SetDeviceResolution(L"640 x 480");
    UseVideoCap(0);
    // The list has two entries 640 wide, so a lookup by width alone could pick the wrong one; 640
    // x 360 must lead to capability 1.
    m_handler->SetResolution(640, 360);   // same width, another height
    EXPECT_EQ(1, VideoCap());
    EXPECT_TRUE(m_handler->IsResolutionChanged());
    EXPECT_EQ(L"640 x 360", Pref(L"DeviceResolution"));

    // The flag is cleared first, because SetResolution raises it on a switch and does not lower it
    // when it returns early.
    m_handler->SetResolutionChanged(FALSE);
    // The camera does offer this size, as capability 2, but widths below 640 are left out of the
    // list, and the list decides.
    m_handler->SetResolution(320, 240);   // not listed: nothing changes
    EXPECT_EQ(1, VideoCap());
    EXPECT_FALSE(m_handler->IsResolutionChanged());
    EXPECT_EQ(L"640 x 360", Pref(L"DeviceResolution"));
}

TEST_F(VideoSizeTest, EmptyListGivesTheSynthesizedSize)
{
    Open({Cap(PixelFormat::YUY2, 320, 240), Cap(PixelFormat::YUY2, 160, 120)}, {}, FALSE);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(m_handler->GetSizeList().empty());
    CQComboBox* combo = Combo();
    // Returns before anything is inserted or selected, so the combo stays empty.
    EXPECT_FALSE(m_handler->InitCombo(combo, 640, 480));
    EXPECT_EQ(0, combo->GetCount());
    UINT cx = 0, cy = 0;
    // No size is stored and the list is empty, so GetCurrentEntry makes up 320 x 240 without
    // asking the engine for the size of its capability. The result is stored as well.
    m_handler->GetCurrentSize(TRUE, &cx, &cy);
    EXPECT_EQ(320u, cx);
    EXPECT_EQ(240u, cy);
    EXPECT_EQ(L"320 x 240", Pref(L"DeviceResolution"));
    VIDEO_SIZE_ENTRY e = m_handler->GetCurrentEntry();
    // Match mode 2 shows that the entry was made up and not taken from the list, although the
    // camera has a real 320 x 240.
    EXPECT_EQ(2, e.nMatchMode);
}

TEST_F(VideoSizeTest, RegisteredSizeIsAppliedAfterDeviceSelection)
{
    Open({Cap(PixelFormat::YUY2, 640, 480), Cap(PixelFormat::RGB24, 800, 600)}, {}, FALSE);
    ASSERT_FALSE(HasFatalFailure());
    // In the first row the two differ and the stored size is listed, so the engine switches. In
    // the second they are equal and the call returns early. In the third the stored text gives the
    // none entry, so the engine keeps capability 1 and its 800 x 600 replaces the text.
    struct { const wchar_t* stored; int engineCap; int capAfter; BOOL changed; const wchar_t* storedAfter; } cases[] = {
        {L"800 x 600", 0, 1, TRUE, L"800 x 600"},
        {L"640 x 480", 0, 0, FALSE, L"640 x 480"},
        {L"1920 x 1080", 1, 1, FALSE, L"800 x 600"},   // not listed: the engine's size is stored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << EngineTest::Narrow(c.stored));
        SetDeviceResolution(c.stored);
        UseVideoCap(c.engineCap);
        // ApplyRegisteredSize can raise the flag but does not lower it, so the first row's TRUE
        // would otherwise show in the second.
        m_handler->SetResolutionChanged(FALSE);
        m_handler->ApplyRegisteredSize();
        EXPECT_EQ(c.capAfter, VideoCap());
        EXPECT_EQ(c.changed, m_handler->IsResolutionChanged());
        EXPECT_EQ(c.storedAfter, Pref(L"DeviceResolution"));
    }
}

TEST_F(VideoSizeTest, LabelsAndLookups)
{
    Open({Cap(PixelFormat::YUY2, 640, 480), Cap(PixelFormat::YUY2, 1280, 720)}, {Cap(PixelFormat::YUY2, 1600, 1200)}, TRUE);
    ASSERT_FALSE(HasFatalFailure());
    // Called for its loading of the resource DLL, which the suffix text below depends on; the
    // combo itself is not used.
    Combo();
    CString suffix;
    suffix.LoadString(IDS_VIDEO_SIZE_SUFFIX);
    suffix = L" (" + suffix + L")";
    // big and vga refer into the handler's list, so they may be used only until Clear empties it.
    const VIDEO_SIZE_ENTRY& big = m_handler->FindBySize(1600, 1200);
    ASSERT_TRUE(big.bStill);
    const VIDEO_SIZE_ENTRY& vga = m_handler->FindBySize(640, 480);
    EXPECT_STREQ(L"640 x 480", m_handler->DisplayLabel(vga, 640, 480));
    EXPECT_STREQ(L"1600 x 1200" + suffix, m_handler->DisplayLabel(big, 640, 480));
    SetPrefString(L"Phone", L"Device");   // another style: the suffix marks still entries
    // The maximum of 2000 x 2000 is larger than the entry, so the suffix can only come from its
    // still flag. The next check is the reverse: 640 x 480 exceeds 100 x 100 and still gets no
    // suffix.
    EXPECT_STREQ(L"1600 x 1200" + suffix, m_handler->DisplayLabel(big, 2000, 2000));
    EXPECT_STREQ(L"640 x 480", m_handler->DisplayLabel(vga, 100, 100));
    // The capital X checks that case is ignored.
    EXPECT_TRUE(CVideoSizeHandler::EntryEquals(big, m_handler->FindByLabel(L"1600 X 1200" + suffix)));
    EXPECT_TRUE(CVideoSizeHandler::EntryEquals(big, m_handler->FindByLabel(L"1600 x 1200")));
    EXPECT_TRUE(CVideoSizeHandler::EntryEquals(CVideoSizeHandler::NoneEntry(), m_handler->FindByLabel(L"")));
    EXPECT_TRUE(CVideoSizeHandler::EntryEquals(CVideoSizeHandler::NoneEntry(), m_handler->ParseSizeText(L"1280 x 720")));   // not listed with the still pin
    // Index 0 is both the 640 x 480 video capability and the 1600 x 1200 still one; the second
    // argument tells them apart.
    EXPECT_TRUE(CVideoSizeHandler::EntryEquals(big, m_handler->FindByCapIndex(0, TRUE)));
    EXPECT_TRUE(CVideoSizeHandler::EntryEquals(vga, m_handler->FindByCapIndex(0, FALSE)));
    EXPECT_TRUE(CVideoSizeHandler::EntryEquals(vga, m_handler->GetFirstEntry()));
    EXPECT_EQ(-1, CVideoSizeHandler::GetCapIndex(CVideoSizeHandler::NoneEntry()));
    // A still size stored for a device without still sizes is cleared.
    m_handler->Clear();
    EXPECT_FALSE(m_handler->HasStillEntries());
}

namespace {

// Capabilities as a table, for what the virtual camera's pin never offers: compressed codes
// (it decodes compressed camera formats) and one size twice (it lists each size once).
class CCapTable : public IVideoCapSource
{
public:
    // code is a FOURCC, or 0 for an uncompressed format. A row's position in the table is its
    // capability index.
    struct Row { int width, height; DWORD code; };
    explicit CCapTable(std::vector<Row> rows) : m_rows(rows) {}
    BOOL UseStillPin() override { return FALSE; }
    HRESULT GetVideoCapCount(int* count) override { *count = static_cast<int>(m_rows.size()); return S_OK; }
    // A size needs room for two ints in out, while a code takes one. The handler asks for no other
    // kinds, so whatever is not a size is answered with the code.
    HRESULT GetVideoCapInfo(int index, int infoId, int* out) override
    {
        if (index < 0 || index >= static_cast<int>(m_rows.size()))
            return E_INVALIDARG;
        if (infoId == FXR_CAPINFO_SIZE) {
            out[0] = m_rows[index].width;
            out[1] = m_rows[index].height;
        } else {
            out[0] = static_cast<int>(m_rows[index].code);
        }
        return S_OK;
    }
    // BuildSizeList does not ask for still capabilities here, because UseStillPin returns FALSE.
    HRESULT GetStillCapCount(int* count) override { *count = 0; return S_OK; }
    HRESULT GetStillCapInfo(int, int, int*) override { return E_FAIL; }
    HRESULT GetVideoCap(int* index) override { *index = 0; return S_OK; }
    HRESULT GetStillCap(int* index) override { *index = -1; return E_FAIL; }
    HRESULT SetVideoCap(int*) override { return S_OK; }
    HRESULT SetStillCap(int*) override { return S_OK; }

private:
    std::vector<Row> m_rows;
};

}  // namespace

TEST(VideoSizeTable, OnlyYuy2AndUncompressedSizesAreListedAndTheFirstOfASizeWins)
{
    // This case has no fixture, so it needs its own guard: building the list without the still pin
    // also writes the still preference.
    CSizePrefsGuard prefs;
    // Rows 0 and 2 are dropped for their compressed codes, rows 1 and 3 are listed, and rows 4 and
    // 5 repeat sizes that are already there.
    CCapTable table({{640, 480, MAKEFOURCC('M', 'J', 'P', 'G')}, {640, 480, 0}, {800, 600, MAKEFOURCC('I', '4', '2', '0')},
                     {1280, 720, MAKEFOURCC('Y', 'U', 'Y', '2')}, {1280, 720, 0}, {640, 480, 0}});
    // The handler keeps a plain pointer to the table, so the table is declared first and outlives
    // it.
    CVideoSizeHandler handler(&table);
    handler.BuildSizeList();
    // The compressed 640 x 480 comes first but is skipped; the uncompressed one takes its size.
    EXPECT_EQ((std::vector<std::wstring>{L"640 x 480", L"1280 x 720"}), Labels(handler));
    // Index 1 shows that the compressed row 0 did not hold the size and that row 5 did not replace
    // row 1. Index 3 shows the same for row 4 against row 3.
    EXPECT_EQ(1, handler.GetSizeList()[0].nCapIndex);
    EXPECT_EQ(3, handler.GetSizeList()[1].nCapIndex);
}

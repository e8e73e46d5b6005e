// Faulty skins: a clear log line, a window that still works, no crash.
#include <gtest/gtest.h>

#include <ctype.h>
#include <stdio.h>

#include "Program/Component/tests/ToolkitTestKit.h"

namespace {

// A skin file of its own in the skin folder, deleted afterwards.
class ScratchSkin
{
public:
    // The process id keeps test processes that run side by side apart, and the interlocked counter
    // separates skins within one process. The result of opening the file is not reported: if that
    // fails, the dialog meets a missing file instead of the faulty text.
    explicit ScratchSkin(const char* text)
    {
        static LONG s_n = 0;
        wchar_t name[64];
        // The longest possible name is 36 characters (10 + 10 digits + 1 + 11 + 4), so it fits the
        // 64 with its terminator.
        swprintf(name, 64, L"skin_Fault%lu_%ld.xml", ::GetCurrentProcessId(), ::InterlockedIncrement(&s_n));
        m_name = name;
        m_path = CTestAppServices::SkinFolder() + m_name;
        FILE* f = _wfopen(m_path.c_str(), L"wb");
        if (f)
        {
            // For the "empty file" case this writes nothing, but opening with "wb" has already
            // created the file with zero length.
            fputs(text, f);
            fclose(f);
        }
    }
    ~ScratchSkin() { ::DeleteFileW(m_path.c_str()); }
    std::wstring m_name, m_path;
};

// The text in what also becomes the test's name through CaseName, so it must stay unique after
// that conversion; logPart is a fragment of the expected line, not the whole line.
struct FaultCase
{
    const char* what;
    const char* skin;
    const wchar_t* logPart;
};

class SkinFaultTest : public ::testing::TestWithParam<FaultCase>
{
protected:
    // Declared before m_app, so it is constructed first and outlives the services.
    CLogCapture m_log;
    CTestAppServices m_app;
};

TEST_P(SkinFaultTest, LogsClearlyAndTheWindowStillWorks)
{
    const FaultCase& c = GetParam();
    // Declared before the dialog, so the file is deleted only after the dialog object is gone.
    ScratchSkin skin(c.skin);
    CTestSkinDialog dlg(m_app.GetLayoutMgr(), skin.m_name.c_str());
    ASSERT_TRUE(dlg.CreateModeless()) << c.what;
    dlg.ShowWindow(SW_SHOWNA);
    dlg.RedrawWindow();
    PumpMessages(40);
    EXPECT_TRUE(m_log.Contains(c.logPart)) << c.what << "\n" << m_log.All();
    EXPECT_TRUE(m_log.Contains(skin.m_name)) << c.what << ": the line names the skin file\n" << m_log.All();
    // The window has a size, paints and takes commands; the good controls are there.
    CRect rc;
    dlg.GetClientRect(&rc);
    EXPECT_GT(rc.Width(), 0);
    EXPECT_GT(rc.Height(), 0);
    HWND ok = ::GetDlgItem(dlg.GetSafeHwnd(), IDC_TEST_OK);
    // Skins such as the unclosed element and the empty file define no OK button; for them the
    // click is skipped and the other checks decide.
    if (ok && ::IsWindowVisible(ok))
    {
        ClickAt(ok, 4, 4);
        EXPECT_TRUE(dlg.Received(WM_COMMAND, IDC_TEST_OK));
    }
    // SendMessage returns only after the command was handled, so the count can be read at once.
    dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(dlg.m_nCancel, 1);
    dlg.DestroyWindow();
}

const FaultCase kFaults[] = {
    {"malformed XML",
     "<?xml version=\"1.0\"?>\n<Skin width=\"200\" height=\"120\">\n  <Control name=\"IDC_TEST_OK\" x=\"1\" y=\"2\"\n"
     "</Skin>\n",
     L"line 4"},
    {"unclosed element",
     "<Skin width=\"200\" height=\"120\">\n  <View index=\"0\">\n</Skin>\n",
     L"does not match <View> opened at line 2"},
    {"missing rectangle",
     "<Skin width=\"200\" height=\"120\">\n"
     "  <Control name=\"IDC_TEST_BUTTON\" type=\"button\" rect=\"IDR_NOT_IN_THE_SKIN\" text=\"Lost\"/>\n"
     "  <Control name=\"IDC_TEST_OK\" type=\"button\" x=\"100\" y=\"80\" w=\"80\" h=\"28\" text=\"OK\"/>\n"
     "  <View index=\"0\" background=\"IDP_DEFAULT_BACKGROUND\"/>\n</Skin>\n",
     L"IDR_NOT_IN_THE_SKIN"},
    {"missing picture file",
     "<Skin width=\"200\" height=\"120\">\n  <Picture name=\"IDP_GONE\" file=\"Test\\gone.png\" states=\"4\"/>\n"
     "  <Control name=\"IDC_TEST_OK\" type=\"button\" x=\"100\" y=\"80\" w=\"80\" h=\"28\" picture=\"IDP_GONE\"/>\n"
     "  <View index=\"0\" background=\"IDP_DEFAULT_BACKGROUND\"/>\n</Skin>\n",
     L"gone.png' is missing"},
    {"picture tag not in the skin",
     "<Skin width=\"200\" height=\"120\">\n"
     "  <Control name=\"IDC_TEST_OK\" type=\"button\" x=\"100\" y=\"80\" w=\"80\" h=\"28\" picture=\"IDP_NOWHERE\"/>\n"
     "  <View index=\"0\" background=\"IDP_ALSO_NOWHERE\"/>\n</Skin>\n",
     L"no picture IDP_ALSO_NOWHERE"},
    {"control without an id",
     "<Skin width=\"200\" height=\"120\">\n"
     "  <Control name=\"IDC_NOT_IN_RESOURCE_H\" type=\"button\" x=\"10\" y=\"10\" w=\"80\" h=\"28\"/>\n"
     "  <Control name=\"IDC_TEST_OK\" type=\"button\" x=\"100\" y=\"80\" w=\"80\" h=\"28\" text=\"OK\"/>\n"
     "</Skin>\n",
     L"IDC_NOT_IN_RESOURCE_H has no id in Resource.h"},
    {"not a number", "<Skin width=\"200\" height=\"120\">\n"
                     "  <Control name=\"IDC_TEST_OK\" type=\"button\" x=\"ten\" y=\"80\" w=\"80\" h=\"28\"/>\n</Skin>\n",
     L"attribute x is not a number"},
    {"empty file", "", L"no top-level element"},
};

// GoogleTest accepts only letters, digits and underscores here and rejects duplicates: "malformed
// XML" becomes "malformed_XML". The cast matters because isalnum is undefined for negative char
// values.
std::string CaseName(const ::testing::TestParamInfo<FaultCase>& info)
{
    std::string name;
    for (const char* p = info.param.what; *p; ++p)
        name += isalnum((unsigned char)*p) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Faults, SkinFaultTest, ::testing::ValuesIn(kFaults), CaseName);

// Relies on no file of this name being in the skin folder.
TEST(SkinFaultMissingFile, AMissingSkinFileGivesAPlainWindow)
{
    CLogCapture log;
    CTestAppServices app;
    CTestSkinDialog dlg(app.GetLayoutMgr(), L"skin_NoSuchWindow.xml");
    ASSERT_TRUE(dlg.CreateModeless());
    EXPECT_TRUE(log.Contains(L"skin_NoSuchWindow.xml: cannot load the skin")) << log.All();
    EXPECT_TRUE(log.Contains(L"file not found"));
    CRect rc;
    dlg.GetClientRect(&rc);
    EXPECT_GT(rc.Width(), 0);
    dlg.ShowWindow(SW_SHOWNA);
    // No check follows the painting: getting through it without a crash is the test.
    dlg.RedrawWindow();
    PumpMessages(20);
    dlg.DestroyWindow();
}

} // namespace

// The engine log: nothing while DumpMsg is 0; "[Reelcore] <message> [<ms>]" lines while it is 1.
#include <gtest/gtest.h>

#include <shlwapi.h>
#include <string>
#include <vector>

#include "Reelcore/Engine/DVRecorder.h"

namespace
{

// A global, because a vectored handler gets no pointer of the caller's. CatchDebugOutput appends
// to it, Ours picks the engine's lines from it, and the tests empty it once the engine has its
// registry key.
std::vector<std::string> g_lines;

// Debugger output is raised as an exception that a vectored handler sees first.
LONG CALLBACK CatchDebugOutput(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* r = info->ExceptionRecord;
    // The first parameter is the length and the second the address of the text.
    if (r->ExceptionCode == 0x40010006 && r->NumberParameters >= 2)  // DBG_PRINTEXCEPTION_C
        g_lines.push_back(std::string(reinterpret_cast<const char*>(r->ExceptionInformation[1]),
                                      static_cast<size_t>(r->ExceptionInformation[0])));
    else if (r->ExceptionCode == 0x4001000A && r->NumberParameters >= 2) {  // the wide form
        const wchar_t* w = reinterpret_cast<const wchar_t*>(r->ExceptionInformation[1]);
        std::string s;
        // Stops at the length or at a null, whichever comes first. The cast keeps the low byte,
        // enough for the ASCII text these tests log.
        for (size_t i = 0; i < static_cast<size_t>(r->ExceptionInformation[0]) && w[i]; i++)
            s += static_cast<char>(w[i]);
        g_lines.push_back(s);
    }
    // The handler just listens: the search goes on, so the exception is still handled as it would
    // be without it.
    return EXCEPTION_CONTINUE_SEARCH;
}

class EngineLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test runs side by side out of each other's keys. The backslash at
        // the end matters, since subkey names are appended directly.
        m_base = L"Software\\Valdrex\\ReelcoreLogTest-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        // The 1 puts this handler first in the list, and it is in place before the engine is
        // constructed.
        m_handler = AddVectoredExceptionHandler(1, CatchDebugOutput);
        HRESULT hr = S_OK;
        m_pEngine = new DVRecorder(NULL, &hr);
        m_pEngine->NonDelegatingAddRef();
    }
    void TearDown() override
    {
        // The engine goes while the handler is still listening; the lines are emptied last, so the
        // next test starts with none.
        m_pEngine->NonDelegatingRelease();
        RemoveVectoredExceptionHandler(m_handler);
        SHDeleteKeyW(HKEY_CURRENT_USER, m_base.c_str());
        g_lines.clear();
    }
    void UseDumpMsg(DWORD value)
    {
        HKEY key = NULL;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, (m_base + L"Reelcore").c_str(), 0, NULL, 0,
                                                 KEY_ALL_ACCESS, NULL, &key, NULL));
        RegSetValueExW(key, L"DumpMsg", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof(value));
        RegCloseKey(key);
        // The value is written before the engine is pointed at the key, so it is there to be read.
        // Type 1 goes with the "Reelcore" subkey. A failed ASSERT here leaves this helper, not the
        // test that called it.
        ASSERT_EQ(S_OK, m_pEngine->SetModuleRegPathW(HKEY_CURRENT_USER, m_base.c_str(),
                                                     static_cast<int>(m_base.size()), 1));
    }
    std::vector<std::string> Ours() const
    {
        std::vector<std::string> ours;
        // 11 is the length of "[Reelcore] ", with its space.
        for (const std::string& s : g_lines)
            if (s.compare(0, 11, "[Reelcore] ") == 0)
                ours.push_back(s);
        return ours;
    }

    DVRecorder* m_pEngine = nullptr;
    PVOID m_handler = nullptr;
    std::wstring m_base;
};

} // namespace

TEST_F(EngineLog, SilentWhileDumpMsgIsZero)
{
    UseDumpMsg(0);
    g_lines.clear();
    m_pEngine->LogMessage(L"hello %d", 1);
    m_pEngine->LogFailure(L"Step", E_FAIL);
    IWebCamPropertyProxy* property = NULL;
    m_pEngine->NonDelegatingQueryInterface(IID_IWebCamPropertyProxy, reinterpret_cast<void**>(&property));
    property->SetIMMode(TRUE);  // logs "SetIMMode 1" even without the filter
    property->Release();
    EXPECT_TRUE(Ours().empty());
}

TEST_F(EngineLog, LinesCarryTheMillisecondsSinceConstruction)
{
    UseDumpMsg(1);
    g_lines.clear();
    Sleep(30);
    m_pEngine->LogMessage(L"hello %d %s", 42, L"world");
    m_pEngine->LogFailure(L"Connect Tee(Video) and Tapewell", 0x80004005);
    IWebCamPropertyProxy* property = NULL;
    m_pEngine->NonDelegatingQueryInterface(IID_IWebCamPropertyProxy, reinterpret_cast<void**>(&property));
    property->SetIMMode(TRUE);
    property->Release();
    m_pEngine->LogMessage(L"%s", std::wstring(700, L'x').c_str());

    std::vector<std::string> lines = Ours();
    // One line for each of the two LogMessage calls, one for LogFailure and one for SetIMMode.
    ASSERT_EQ(4u, lines.size());
    unsigned ms = 0;
    char text[64] = "";
    // Two conversions mean that the number was read and that a character follows the bracket; the
    // next check wants it to be the line end.
    ASSERT_EQ(2, sscanf(lines[0].c_str(), "[Reelcore] hello 42 world [%u]%c", &ms, text));
    EXPECT_EQ('\n', text[0]);
    // 25 leaves the 30 ms sleep some timer slack. The upper limit would catch a raw uptime in
    // place of the time since construction on a machine up for over a minute.
    EXPECT_GE(ms, 25u);
    EXPECT_LT(ms, 60000u);
    EXPECT_EQ(0u, lines[1].find("[Reelcore] Connect Tee(Video) and Tapewell Failed with code 0x80004005 ["));
    EXPECT_EQ(0u, lines[2].find("[Reelcore] SetIMMode 1 ["));
    // A long message is cut at 512 characters.
    EXPECT_EQ(std::string(512, 'x'), lines[3].substr(11, 512));
    EXPECT_EQ(" [", lines[3].substr(11 + 512, 2));
}

/*
 * Tests how a language choice decides which text DLL and which help, readme and tutorial files a
 * program uses. One group assembles a small program folder with a copied component DLL and XML
 * descriptions, binds the component through InitLingshiftFrom and then queries it by way of global
 * functions. That binding is state of the whole process, so the fixture releases it when a test
 * ends. The other tests cover the text DLL by itself, the language settings kept in the registry,
 * and the Language.xml file that gives an effect its display name.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "Outside/Lingshift/ILingshift.h"
#include "Program/Common/LanguageSwitch.h"
#include "Program/Common/LanguageXml.h"
#include "Program/Common/PathAux.h"
#include "Program/tests/RegistrySandbox.h"
#include "Program/tests/ScratchFolder.h"

namespace {

std::string Utf8(const std::wstring& s)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, s.c_str(), -1, NULL, 0, NULL, NULL);
    // With length -1 the count includes the terminating NUL: "Help" gives n = 5 and a string of 4
    // characters, and the second call puts its NUL where the string keeps its own. A failed
    // conversion gives n = 0 and an empty result.
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, s.c_str(), -1, &out[0], n, NULL, NULL);
    return out;
}

std::wstring Text(HMODULE module, UINT id)
{
    WCHAR buffer[512] = {0};
    LoadStringW(module, id, buffer, 512);
    return buffer;
}

// A program folder with the language-switch component and description files of a test's own.
class LanguageSwitchTest : public ::testing::Test
{
protected:
    // Runs before the fixture's members are destroyed, so the component is released while
    // m_program still exists. After a test that released it already, the call just returns E_FAIL.
    void TearDown() override { ReleaseLingshiftObject(); }

    // Copies the stand-in DLL; writes the files that are given (empty text: not written).
    void Install(const std::string& resources, const std::string& references = "<MUIReference/>",
                 const std::string& startMenu = "<MUIStartMenu/>")
    {
        ASSERT_TRUE(m_program.MakeFolder(L"Lingshift"));
        ASSERT_TRUE(CopyFileW((DeliverablesFolder() + L"Lingshift\\Lingshift.dll").c_str(),
                              m_program.File(L"Lingshift\\Lingshift.dll").c_str(), FALSE))
            << "the stand-in is built into " << Utf8(DeliverablesFolder());
        if (!resources.empty()) {
            ASSERT_TRUE(m_program.Write(L"Lingshift\\MUIResource.xml", resources));
        }
        if (!references.empty()) {
            ASSERT_TRUE(m_program.Write(L"Lingshift\\MUIReference.xml", references));
        }
        if (!startMenu.empty()) {
            ASSERT_TRUE(m_program.Write(L"Lingshift\\MUIStartMenu.xml", startMenu));
        }
    }
    // Two languages: English (the shipped Resora.dll) and German (the test DLL).
    std::string TwoLanguages(const char* defaultCode, LANGID enuId = 0x0409, LANGID deuId = 0x0407)
    {
        // DEU is written before ENU, and the test of a refused language depends on that order. A
        // LANGID has 16 bits, so %04X gives four digits, such as 0407. The Resource paths join
        // folder and name without a separator, so the folder strings have to end in a backslash.
        char ids[2][8];
        sprintf(ids[0], "%04X", enuId);
        sprintf(ids[1], "%04X", deuId);
        return std::string("<MUIResource Default=\"") + defaultCode + "\">" + "<Language Code=\"DEU\" Name=\"Deutsch\" LangID=\"" +
               ids[1] + "\" Resource=\"" + Utf8(TestExeFolder()) + "ResoraTestDeu.dll\"/>" +
               "<Language Code=\"ENU\" Name=\"English\" LangID=\"" + ids[0] + "\" Resource=\"" +
               Utf8(DeliverablesFolder()) + "Resora.dll\"/>" + "</MUIResource>";
    }
    std::wstring Current()
    {
        WCHAR code[LINGSHIFT_TEXT_CHARS] = {0};
        if (FAILED(GetCurrentLanguageId(code)))
            return L"(none)";
        return code;
    }

    CScratchFolder m_program;
};

} // namespace

TEST_F(LanguageSwitchTest, WithoutTheComponentEverythingFallsBack)
{
    EXPECT_EQ(InitLingshiftFrom(m_program.Path().c_str(), TRUE, L"ENU", TRUE), E_FAIL);
    EXPECT_FALSE(IsLingshiftBound());
    WCHAR buffer[LINGSHIFT_TEXT_CHARS];
    EXPECT_EQ(GetCurrentLanguageId(buffer), E_FAIL);
    EXPECT_EQ(GetLingshiftEntryPath(L"Help", buffer), E_FAIL);
    EXPECT_EQ(ReleaseLingshiftObject(), E_FAIL);
    EXPECT_STREQ(GetHelpFilePath(), GetExeFolder() + L"Facetto.chm");
    EXPECT_STREQ(GetTutorialFilePath(), GetExeFolder() + L"VistelleFlash.txt");
    EXPECT_STREQ(GetReadmeFilePath(), GetExeFolder() + L"VistelleReadme.htm");
    EXPECT_STREQ(GetProfileFolder(), GetExeFolder() + L"Profile") << "the program's own folder";

    // The resource DLL of the program folder; the stand-in carries the quoted texts.
    HMODULE resora = LoadResourceDllFrom(DeliverablesFolder().c_str());
    ASSERT_NE(resora, nullptr);
    EXPECT_EQ(Text(resora, 160), L"Vistelle");
    EXPECT_EQ(Text(resora, 151), L"Cancel");
    EXPECT_EQ(Text(resora, 158), L"Tahoma");
    EXPECT_GT(_wtoi(Text(resora, 130).c_str()), 0) << "the UI font size is a number";
    EXPECT_GT(_wtoi(Text(resora, 410).c_str()), 0);
    CString formatted;
    formatted.Format(Text(resora, 1274).c_str(), L"640x480");
    EXPECT_NE(formatted.Find(L"640x480"), -1) << formatted.GetString();
    FreeLibrary(resora);
}

// Every text id the program asks the resource DLL for has a text.
TEST(ResoraTest, CarriesEveryTextThePartsNameById)
{
    const UINT ids[] = {130, 155, 158, 410, 160, 156, 744, 789, 1259, 743, 268, 134, 150, 151, 603, 604, 1020, 135,
                        301, 302, 144, 145, 254, 354, 253, 351, 251, 913, 1050, 1445, 1446, 1447, 1448, 1478, 1449,
                        255, 256, 257, 215, 1251, 260, 261, 262, 263, 267, 736, 737, 738, 740, 742, 791, 1019, 1190,
                        1210, 1211, 1255, 1257, 1258, 1261, 1262, 1263, 1264, 1265, 1274, 1275, 1276, 1277, 1411,
                        1480, 357, 618, 623, 624, 1356, 1192, 1193, 1194, 1200, 1201, 1252, 1253, 1357, 1440, 152,
                        729, 730, 852, 871, 252, 259, 265, 266, 1441, 614, 615, 616, 716, 726, 727, 728, 735, 853,
                        854, 856, 857, 881, 882, 883, 884, 1049, 1052, 905, 909, 952, 955, 1470, 1471, 1472, 1473,
                        1474, 1475, 1476, 1477, 1479, 1483, 1484, 1485, 1486, 233, 238, 219, 222, 223, 224, 423,
                        424, 434, 435, 441, 444, 446, 447, 448, 612, 613, 1358};
    HMODULE resora = LoadLibraryExW((DeliverablesFolder() + L"Resora.dll").c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(resora, nullptr);
    for (UINT id : ids)
        EXPECT_FALSE(Text(resora, id).empty()) << id;
    // Format strings take what the program fills in.
    CString s;
    // Format does not check its arguments against the text, so a text DLL has to keep the number,
    // order and type of the fields: two integers here, one string in 265.
    s.Format(Text(resora, 716).c_str(), 1, 10);
    EXPECT_NE(s.Find(L"1 to 10"), -1) << s.GetString();
    s.Format(Text(resora, 265).c_str(), L"C:\\Pictures");
    EXPECT_NE(s.Find(L"C:\\Pictures"), -1) << s.GetString();
    FreeLibrary(resora);
}

TEST_F(LanguageSwitchTest, AResoraOnTheSearchPathIsNeverLoaded)
{
    CScratchFolder planted;
    // m_program holds neither a Resora.dll nor a component, while the current directory, which
    // Windows can search for a DLL named without a path, holds a loadable copy. A load by bare
    // name could find it and return a module.
    ASSERT_TRUE(CopyFileW((DeliverablesFolder() + L"Resora.dll").c_str(), planted.File(L"Resora.dll").c_str(), FALSE));
    WCHAR previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(planted.Path().c_str()));
    HMODULE module = LoadResourceDllFrom(m_program.Path().c_str());
    // Put back before planted goes out of scope, because Windows does not let the current
    // directory of a running process be removed.
    SetCurrentDirectoryW(previous);
    EXPECT_EQ(module, nullptr) << "only the program folder's own copy";
    if (module)
        FreeLibrary(module);
}

TEST_F(LanguageSwitchTest, AMissingDescriptionFileLeavesNothingBound)
{
    // The empty last argument leaves out MUIStartMenu.xml while the DLL and the other two files
    // are in place. Binding is all or nothing: the failing release shows that no object was kept.
    Install(TwoLanguages("ENU"), "<MUIReference/>", "");
    EXPECT_EQ(InitLingshiftFrom(m_program.Path().c_str(), FALSE, L"DEU", TRUE), E_FAIL);
    EXPECT_FALSE(IsLingshiftBound());
    EXPECT_EQ(ReleaseLingshiftObject(), E_FAIL);
}

TEST_F(LanguageSwitchTest, ChosenLanguageSelectsItsResourceDllAndFiles)
{
    ASSERT_TRUE(m_program.MakeFolder(L"Help"));
    ASSERT_TRUE(m_program.Write(L"Help\\Hilfe.chm", "chm"));
    ASSERT_TRUE(m_program.Write(L"Help\\English.chm", "chm"));
    ASSERT_TRUE(m_program.Write(L"Readme.htm", "htm"));
    Install(TwoLanguages("ENU"),
            "<MUIReference>"
            "<Entry Name=\"Help\" Lang=\"DEU\" Path=\"Help\\Hilfe.chm\"/>"
            "<Entry Name=\"Help\" Lang=\"ENU\" Path=\"Help\\English.chm\"/>"
            "<Entry Name=\"Tutorial\" Lang=\"DEU\" Path=\"Help\\Missing.txt\"/>"
            "<Entry Name=\"Readme\" Path=\"Readme.htm\"/>"
            "</MUIReference>");
    // The default in the description is ENU, so a current language of DEU shows that the code
    // passed here takes precedence over it.
    ASSERT_EQ(InitLingshiftFrom(m_program.Path().c_str(), FALSE, L"DEU", FALSE), S_OK);
    ASSERT_TRUE(IsLingshiftBound());
    EXPECT_EQ(Current(), L"DEU");

    // m_program has no Resora.dll of its own: with a component bound, the module comes from the
    // Resource path of the current language, here ResoraTestDeu.dll.
    HMODULE resources = LoadResourceDllFrom(m_program.Path().c_str());
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(Text(resources, 160), L"Vistelle (Deutsch)");
    EXPECT_EQ(Text(resources, 151), L"Abbrechen");
    FreeLibrary(resources);

    WCHAR path[LINGSHIFT_TEXT_CHARS];
    ASSERT_EQ(GetLingshiftEntryPath(L"hElP", path), S_OK) << "names compare ignoring case";
    EXPECT_EQ(_wcsicmp(path, m_program.File(L"Help\\Hilfe.chm").c_str()), 0);
    EXPECT_EQ(GetLingshiftEntryPath(L"Profile", path), E_FAIL);
    EXPECT_EQ(GetLingshiftEntryPath(L"Help", NULL), E_FAIL);
    EXPECT_EQ(_wcsicmp(GetHelpFilePath(), m_program.File(L"Help\\Hilfe.chm").c_str()), 0);
    EXPECT_EQ(_wcsicmp(GetReadmeFilePath(), m_program.File(L"Readme.htm").c_str()), 0) << "an entry for every language";
    // Missing.txt is described but was not written, so the path falls back to the file in the
    // executable's folder.
    EXPECT_STREQ(GetTutorialFilePath(), GetExeFolder() + L"VistelleFlash.txt") << "a missing file is not offered";

    // Switching the language switches the files.
    ASSERT_HRESULT_SUCCEEDED(GetLingshiftObject()->SetLanguage(L"enu"));
    EXPECT_EQ(Current(), L"ENU");
    EXPECT_EQ(_wcsicmp(GetHelpFilePath(), m_program.File(L"Help\\English.chm").c_str()), 0);
    resources = LoadResourceDllFrom(m_program.Path().c_str());
    EXPECT_EQ(Text(resources, 160), L"Vistelle");
    FreeLibrary(resources);
    EXPECT_EQ(GetLingshiftObject()->SetLanguage(L"XXX"), E_INVALIDARG);

    EXPECT_EQ(ReleaseLingshiftObject(), S_OK);
    EXPECT_FALSE(IsLingshiftBound());
    EXPECT_EQ(ReleaseLingshiftObject(), E_FAIL);
}

TEST_F(LanguageSwitchTest, TheUsersLanguageAppliesWhenSwitchingIsAllowed)
{
    LANGID user = GetUserDefaultUILanguage();
    // ENU takes the user's own language id and DEU a different one: 0407, or 040C on a German
    // system. The default and the stored language are both DEU, so an answer of ENU can only come
    // from matching the id.
    Install(TwoLanguages("DEU", user, user == 0x0407 ? 0x040C : 0x0407));
    // The stored language is not applied when the component picks the language.
    ASSERT_EQ(InitLingshiftFrom(m_program.Path().c_str(), TRUE, L"DEU", TRUE), S_OK);
    EXPECT_EQ(Current(), L"ENU");
}

TEST_F(LanguageSwitchTest, AComponentThatRefusesTheUsersLanguageIsAskedAgain)
{
    // Neither language is the user's: the first call gives no object, the second
    // (without switching) is set to its first language, not to its default.
    LANGID user = GetUserDefaultUILanguage();
    // Primary languages are compared, so regional variants count too. An English system gives ENU
    // 0411 and DEU 0412; a Japanese one changes the first to 0412, a Korean one the second to
    // 0804.
    LANGID other1 = PRIMARYLANGID(user) == LANG_JAPANESE ? 0x0412 : 0x0411;
    LANGID other2 = PRIMARYLANGID(user) == LANG_KOREAN ? 0x0804 : 0x0412;
    Install(TwoLanguages("ENU", other1, other2));
    ASSERT_EQ(InitLingshiftFrom(m_program.Path().c_str(), TRUE, L"ENU", TRUE), S_OK);
    // ENU is both the default and the language passed in, so DEU can only come from being listed
    // first.
    EXPECT_EQ(Current(), L"DEU");
}

TEST_F(LanguageSwitchTest, BrokenDescriptionsGiveNoComponent)
{
    // The text stops inside a start tag, so it is not well-formed XML, while the DLL and the other
    // files are intact. LoadResourceDllFrom then goes back to the Resora.dll of the folder it is
    // given.
    Install("<MUIResource><Language Code=\"ENU\"", "<MUIReference/>", "<MUIStartMenu/>");
    EXPECT_EQ(InitLingshiftFrom(m_program.Path().c_str(), TRUE, L"ENU", TRUE), E_FAIL);
    EXPECT_FALSE(IsLingshiftBound());
    HMODULE fallback = LoadResourceDllFrom(DeliverablesFolder().c_str());
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(Text(fallback, 160), L"Vistelle");
    FreeLibrary(fallback);
}

TEST(LanguagePreferenceTest, DefaultsAndStoredValues)
{
    CRegistrySandbox sandbox;
    ASSERT_TRUE(sandbox.IsActive());
    CString lang;
    BOOL mui = FALSE;
    // The return value does not report success: it is TRUE for the default ENU and FALSE for the
    // stored DEU, though lang is filled in both times. mui starts as FALSE so that the default
    // TRUE has to come from the call.
    EXPECT_TRUE(GetCurrentLang(lang));
    EXPECT_STREQ(lang, L"ENU");
    EXPECT_TRUE(GetEnableMUI(&mui));
    EXPECT_EQ(mui, TRUE);
    ASSERT_TRUE(WriteRawText(HKEY_CURRENT_USER, L"Software\\Norvane\\Valdrex Glintor\\1.1", L"CurrentLang", L"DEU", false));
    DWORD zero = 0;
    ASSERT_TRUE(WriteRaw(HKEY_CURRENT_USER, L"Software\\Norvane\\Valdrex Glintor\\1.1", L"EnableMUI", REG_BINARY, &zero, 4));
    EXPECT_FALSE(GetCurrentLang(lang));
    EXPECT_STREQ(lang, L"DEU");
    EXPECT_FALSE(GetEnableMUI(&mui));
    EXPECT_EQ(mui, FALSE);
}

namespace {

class LanguageXmlTest : public ::testing::Test
{
protected:
    // The tests do not write Happy.vfx; its path only leads to the Language.xml in the same
    // folder.
    std::wstring Effect() { return m_folder.File(L"Happy.vfx"); }
    CScratchFolder m_folder;
};

} // namespace

TEST_F(LanguageXmlTest, NamesAreFoundByKeyAmongTheRootsChildren)
{
    // Without this folder the deu resource would be dropped like the FRA one, and its translations
    // with it.
    ASSERT_TRUE(m_folder.MakeFolder(L"deu"));
    ASSERT_TRUE(m_folder.Write(L"Language.xml",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<Language>\n"
                               "  <Resource Lang=\"deu\" Path=\"deu\">\n"
                               "    <Trans Name=\"ENU\" Desc=\"Inside a resource\"/>\n"
                               "    <Trans Name=\"Deu\" Desc=\"Fr\xC3\xB6hlich\"/>\n"
                               "  </Resource>\n"
                               "  <Resource Lang=\"FRA\" Path=\"no\\such\\folder\">\n"
                               "    <Trans Name=\"FRA\" Desc=\"Dropped\"/>\n"
                               "  </Resource>\n"
                               "  <Trans name=\"enu\" desc=\"Happy face\"/>\n"
                               "  <Trans Name=\"ENU\" Desc=\"Second\"/>\n"
                               "</Language>\n"));
    CString text;
    GetLanguageXmlText(text, Effect().c_str(), L"Happy", L"Enu");
    EXPECT_STREQ(text, L"Happy face") << "lower-case names, the first match, not the nested one";
    // The match is on the Lang of the resource, and the names of its children are not compared:
    // the answer is the first child, named ENU, although the second is named Deu.
    GetLanguageXmlText(text, Effect().c_str(), L"Happy", L"DEU");
    EXPECT_STREQ(text, L"Inside a resource") << "a matching resource answers its first translation";
    GetLanguageXmlText(text, Effect().c_str(), L"Happy", L"FRA");
    EXPECT_STREQ(text, L"Happy") << "a resource whose path does not exist is dropped with its children";
    EXPECT_STREQ(GetEffectDisplayName(Effect().c_str(), L"Happy", L"JPN"), L"Happy");

    CLanguageXml xml;
    // Path values such as deu are relative, so the folder is set before Load, which already leaves
    // out the resource whose folder is missing.
    xml.GetContext().strFolder = m_folder.Path().c_str();
    ASSERT_HRESULT_SUCCEEDED(GetXmlTreeReader()->Load(m_folder.File(L"Language.xml").c_str(), &xml));
    // The root has four children; without the FRA resource three remain, one resource and two
    // translations, at positions 0 to 2. That is why position 3 fails further down.
    EXPECT_EQ(xml.GetCount(), 3);
    ASSERT_EQ(xml.GetLanguages().size(), 1u);
    EXPECT_STREQ(xml.GetLanguages()[0], L"DEU") << "stored upper-cased";
    CLanguageNode* node = NULL;
    ASSERT_HRESULT_SUCCEEDED(xml.GetAt(0, &node));
    CResourceNode* resource = dynamic_cast<CResourceNode*>(node);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->GetChildCount(), 2);
    CTransNode* german = dynamic_cast<CTransNode*>(resource->GetChild(1));
    ASSERT_NE(german, nullptr);
    EXPECT_STREQ(german->Name, L"DEU");
    EXPECT_STREQ(german->Desc, L"Fr\x00f6hlich");
    EXPECT_EQ(xml.GetAt(-1, &node), E_FAIL);
    EXPECT_EQ(xml.GetAt(3, &node), E_FAIL);
}

TEST_F(LanguageXmlTest, MissingOrBrokenFilesGiveTheDefault)
{
    CString text;
    GetLanguageXmlText(text, Effect().c_str(), L"Happy", L"Enu");
    EXPECT_STREQ(text, L"Happy");
    // An unclosed Trans element, an empty file, control bytes that XML forbids, and two root
    // elements where XML allows one.
    const char* broken[] = {"<Language><Trans Name=\"ENU\" Desc=\"x\"></Language>", "", "\x01\x02\x03",
                            "<Trans Name=\"ENU\" Desc=\"x\"/><Trans/>"};
    for (const char* b : broken)
    {
        ASSERT_TRUE(m_folder.Write(L"Language.xml", b));
        GetLanguageXmlText(text, Effect().c_str(), L"Happy", L"Enu");
        EXPECT_STREQ(text, L"Happy") << b;
    }
    // Deeply nested elements are walked only so far, without exhausting the stack.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    deep += "<Trans Name=\"ENU\" Desc=\"deep\"/>";
    for (int i = 0; i < 5000; ++i)
        deep += "</a>";
    ASSERT_TRUE(m_folder.Write(L"Language.xml", deep));
    GetLanguageXmlText(text, Effect().c_str(), L"Happy", L"Enu");
    // Both answers pass, because the test does not fix how deep the walk goes; what counts is that
    // the call returns after 5000 levels.
    EXPECT_TRUE(text == L"Happy" || text == L"deep") << text.GetString();
}

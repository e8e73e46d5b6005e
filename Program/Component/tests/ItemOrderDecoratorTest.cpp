// The item order: key placement, pinned placeholders, the chain's routing,
// and the order file written, read back and refused when it is bad.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Common/RegValue.h"
#include "Program/Component/tests/ThumbListTestKit.h"
#include "Program/tests/RegistrySandbox.h"

using namespace thumbtest;

namespace
{
// Tests the order decorator first as a plain key list, then as part of a decorator chain, and last
// together with its order file. This helper turns the keys into a vector in position order, with
// an empty string for a vacant position, so that a whole order is compared at once. The file tests
// make a decorator, change it and let it go out of scope, then look at the file or make another
// one under the same name, which stands for the next run of the program.
std::vector<std::wstring> Keys(const CListOrderDecorator& d)
{
    std::vector<std::wstring> out;
    for (int i = 0; i < d.GetCount(); ++i)
        out.push_back(d.KeyAt(i).GetString());
    return out;
}

// An order decorator in front of a view without a window: the key logic only.
std::unique_ptr<CListOrderDecorator> Bare(LPCWSTR name = nullptr)
{
    return std::unique_ptr<CListOrderDecorator>(new CListOrderDecorator(new CTestThumbView(1), name));
}

// One call of PlaceKey on the list a, b, c, with its expected answer and the order it leaves.
struct PlaceCase
{
    const wchar_t* key;
    int position;
    // TRUE moves the keys in between along by one; FALSE exchanges the key with the one at the
    // target.
    BOOL shift;
    // FALSE stands for a call that changed nothing, be it refused or already in place.
    BOOL answer;
    std::vector<std::wstring> after;
};
} // namespace

TEST(ItemOrder, KeysArePlacedShiftedOrSwapped)
{
    // Moving a to 2 with shift closes the gap and gives b, c, a; without shift a and c trade
    // places, giving c, b, a. A new key has no place to trade, so d at 1 without shift sends b to
    // the end: a, d, c, b. Placing d at 5 leaves positions 3 and 4 vacant.
    const PlaceCase cases[] = {
        {L"c", 0, TRUE, TRUE, {L"c", L"a", L"b"}},
        {L"a", 2, TRUE, TRUE, {L"b", L"c", L"a"}},
        {L"a", 2, FALSE, TRUE, {L"c", L"b", L"a"}},
        {L"b", 1, TRUE, FALSE, {L"a", L"b", L"c"}},
        {L"d", 1, TRUE, TRUE, {L"a", L"d", L"b", L"c"}},
        {L"d", 1, FALSE, TRUE, {L"a", L"d", L"c", L"b"}},
        {L"d", 5, TRUE, TRUE, {L"a", L"b", L"c", L"", L"", L"d"}},
        // A key moved past the used positions stays in use.
        {L"a", 4, TRUE, TRUE, {L"b", L"c", L"", L"", L"a"}},
        {L"d", -1, TRUE, FALSE, {L"a", L"b", L"c"}},
        {L"", 0, TRUE, FALSE, {L"a", L"b", L"c"}},
    };
    for (const auto& c : cases)
    {
        // Each case starts from a new list, so a failing case cannot disturb the next.
        auto d = Bare();
        for (auto k : {L"a", L"b", L"c"})
            d->AddKey(k);
        ASSERT_EQ(Keys(*d), (std::vector<std::wstring>{L"a", L"b", L"c"}));
        EXPECT_EQ(d->PlaceKey(c.key, c.position, c.shift, FALSE), c.answer) << c.key << " " << c.position;
        EXPECT_EQ(Keys(*d), c.after) << c.key << " " << c.position << " shift " << c.shift;
    }
}

TEST(ItemOrder, PlaceholdersArePinnedFirstAndKeysMove)
{
    auto d = Bare();
    CTestItem more(L"more", TRUE), x(L"x"), y(L"y"), z(L"z");
    // Position -1 means the first place open to ordinary items. Step by step the order is x; then
    // y, x; then more, y, x; and z at 1 gives more, z, y, x.
    d->InsertKeyedItem(&x, -1, TRUE, FALSE);
    d->InsertKeyedItem(&y, -1, TRUE, FALSE);
    d->InsertKeyedItem(&more, -1, TRUE, FALSE);
    d->InsertKeyedItem(&z, 1, TRUE, FALSE);
    EXPECT_EQ(Keys(*d), (std::vector<std::wstring>{L"more", L"z", L"y", L"x"}));
    // Position 0 is held by the placeholder, so nothing may be moved there.
    EXPECT_FALSE(d->CanMoveTo(0));
    EXPECT_TRUE(d->CanMoveTo(1));
    EXPECT_TRUE(d->HasKeys());
    EXPECT_EQ(d->FindKey(L"y"), 2);
    EXPECT_EQ(d->FindKey(L"Y"), -1); // ordinal, case-sensitive
    EXPECT_EQ(d->FindKey(L""), -1);  // the vacant key is nobody's

    // x goes from 3 to 1 and the two keys it passes move down by one; the opposite move below
    // restores the order.
    d->MoveKey(3, 1);
    EXPECT_EQ(Keys(*d), (std::vector<std::wstring>{L"more", L"x", L"z", L"y"}));
    d->MoveKey(1, 3);
    EXPECT_EQ(Keys(*d), (std::vector<std::wstring>{L"more", L"z", L"y", L"x"}));
    // An invalid source or a target far beyond the list is ignored, as the unchanged order shows.
    d->MoveKey(-1, 2);
    d->MoveKey(2, 100000);
    EXPECT_EQ(Keys(*d), (std::vector<std::wstring>{L"more", L"z", L"y", L"x"}));

    // Copies between key lists, and the order comparison.
    CItemOrderList copy(L"", 100);
    // The copy is taken before the order is cleared and then used to restore it.
    d->CopyOrderTo(&copy);
    EXPECT_EQ(copy.m_nCount, 4);
    d->ClearOrder();
    EXPECT_FALSE(d->HasKeys());
    EXPECT_TRUE(d->CanMoveTo(0));
    d->CopyOrderFrom(&copy);
    EXPECT_EQ(Keys(*d), (std::vector<std::wstring>{L"more", L"z", L"y", L"x"}));
    CTestItem stranger(L"stranger");
    LPARAM self = (LPARAM)d.get();
    // The result has the form a list sort expects: z at 1 comes before x at 3, so it is -1.
    EXPECT_EQ(CListOrderDecorator::OrderCompare((LPARAM)&z, (LPARAM)&x, self), -1);
    EXPECT_EQ(CListOrderDecorator::OrderCompare((LPARAM)&x, (LPARAM)&z, self), 1);
    // An item without a key sorts behind those that have one.
    EXPECT_EQ(CListOrderDecorator::OrderCompare((LPARAM)&stranger, (LPARAM)&x, self), 1);
    // A null item compares as equal, so it is not looked up.
    EXPECT_EQ(CListOrderDecorator::OrderCompare(0, (LPARAM)&x, self), 0);
}

TEST(ItemOrder, ChainsAnswerForTheirDecorators)
{
    // The chain is built from the inside out: view, smooth scroll, drag, order. The raw pointers
    // are kept to question the inner parts directly.
    CTestThumbView* view = new CTestThumbView(7);
    auto* smooth = new CListSmoothScrollDecorator(view, view);
    auto* drag = new CListDragDecorator(smooth);
    std::unique_ptr<CListOrderDecorator> media(new CListOrderDecorator(drag, nullptr));
    EXPECT_TRUE(media->HasDecorator(LIST_DECORATOR_ORDER));
    EXPECT_TRUE(media->HasDecorator(LIST_DECORATOR_DRAG));
    EXPECT_TRUE(media->HasDecorator(LIST_DECORATOR_SMOOTH_SCROLL));
    EXPECT_FALSE(media->HasDecorator(2));
    // A question goes inwards only, so the view does not answer for the decorators around it.
    EXPECT_FALSE(view->HasDecorator(LIST_DECORATOR_ORDER));
    EXPECT_EQ(media->FindRealList(), static_cast<IListViewOps*>(view));
    // Wrapping also links outwards: an inner decorator can find the head of its chain.
    EXPECT_EQ(smooth->GetOutermost(), media.get());
    EXPECT_EQ(media->GetViewId(), 7);
    EXPECT_FALSE(media->IsRealList());
    EXPECT_TRUE(view->IsRealList());

    CTestThumbView* view2 = new CTestThumbView(8);
    std::unique_ptr<CListOrderDecorator> effects(
        new CListOrderDecorator(new CListSmoothScrollDecorator(view2, view2), nullptr));
    EXPECT_FALSE(effects->HasDecorator(LIST_DECORATOR_DRAG));
    // Operations no decorator of the chain has answer 0.
    EXPECT_FALSE(effects->IsDragging());
    EXPECT_EQ(effects->GetDropArea(), nullptr);
    EXPECT_EQ(effects->CreateDragImage(), (HBITMAP)NULL);
    EXPECT_EQ(effects->ReservedA(), 0);
    EXPECT_EQ(effects->ReservedB(), 0);
    EXPECT_EQ(effects->ReservedC(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11), 0);
    POINT p = {5, 5};
    EXPECT_FALSE(effects->Drop(&p));
    // A list without a window answers its failures.
    LPARAM data = 77;
    EXPECT_FALSE(effects->GetItemParam(0, &data));
    // A failed call leaves the caller's variable as it was.
    EXPECT_EQ(data, 77);
    EXPECT_EQ(effects->GetItemCount(), 0);
    EXPECT_EQ(effects->HitTest(&p), -1);
    EXPECT_EQ(effects->GetSafeHwnd(), (HWND)NULL);
    // A chain without an order decorator moves no key.
    CListSmoothScrollDecorator* bare = static_cast<CListSmoothScrollDecorator*>(effects->GetInner());
    EXPECT_EQ(bare->CanMoveTo(0), FALSE);
    // This 0 is the general answer of a chain lacking the operation, not position 0. With an order
    // decorator an unknown key gives -1.
    EXPECT_EQ(bare->FindKey(L"a"), 0);
}

// The order files of these tests live in the save folder under names of
// their own; the first-launch flag in a registry sandbox.
class ItemOrderFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = GetSaveFolder(); // read before the sandbox hides the shell folders
        m_sandbox.reset(new CRegistrySandbox(false));
        // The state is reset on both sides of the question, so that the answer for the first run
        // is used up here and does not reach the test, where it would delete the order file.
        ResetFirstLaunchState();
        IsFirstLaunch(); // the first run is over
        ResetFirstLaunchState();
        WCHAR name[64];
        // The process id separates test runs and the counter separates the tests within one run.
        swprintf(name, 64, L"OrderTest_%lu_%d", GetCurrentProcessId(), ++s_counter);
        m_name = name;
        m_path = m_folder + L"\\CustomizeOrder_" + name + L".xml";
    }
    void TearDown() override
    {
        ::SetFileAttributesW(m_path, FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(m_path);
        ResetFirstLaunchState();
        m_sandbox.reset();
    }
    // Windows refuses to truncate an existing hidden file opened with normal attributes, and saved
    // order files are hidden, so the attribute is cleared first.
    void WriteFile(const char* text)
    {
        ::SetFileAttributesW(m_path, FILE_ATTRIBUTE_NORMAL);
        std::ofstream f(std::wstring(m_path.GetString()).c_str(), std::ios::binary | std::ios::trunc);
        f << text;
    }
    std::string ReadFile()
    {
        std::ifstream f(std::wstring(m_path.GetString()).c_str(), std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    bool Exists() { return ::GetFileAttributesW(m_path) != INVALID_FILE_ATTRIBUTES; }

    CString m_folder, m_name, m_path;
    std::unique_ptr<CRegistrySandbox> m_sandbox;
    // Static because a new fixture object is made for every test; a plain member would start at 0
    // each time.
    static int s_counter;
};
int ItemOrderFile::s_counter = 0;

TEST_F(ItemOrderFile, TheOrderIsWrittenHiddenAndReadBackOnTheNextRun)
{
    {
        // No call in this block saves; the file is expected once the decorator goes out of scope
        // at its end.
        auto d = Bare(m_name);
        EXPECT_STREQ(d->GetPath().GetString(), m_path.GetString());
        for (auto k : {L"a", L"b", L"c"})
            d->AddKey(k);
        // Turns a, b, c into b, c, a, the order looked for in the file below.
        d->MoveKey(0, 2);
    }
    ASSERT_TRUE(Exists());
    EXPECT_TRUE(::GetFileAttributesW(m_path) & FILE_ATTRIBUTE_HIDDEN);
    std::string text = ReadFile();
    size_t b = text.find("Order=\"0\">b<"), c = text.find("Order=\"1\">c<"), a = text.find("Order=\"2\">a<");
    EXPECT_NE(b, std::string::npos) << text;
    EXPECT_NE(c, std::string::npos) << text;
    EXPECT_NE(a, std::string::npos) << text;
    EXPECT_NE(text.find("<RootTag>"), std::string::npos) << text;

    // The next run: each key takes its remembered place when it is added.
    {
        auto d = Bare(m_name);
        // Remembered positions alone are neither keys nor a change.
        EXPECT_FALSE(d->IsDirty());
        EXPECT_FALSE(d->HasKeys());
        // The keys are added in another order than the saved one: a goes to 2, c to 1 and b to 0.
        // The unknown key follows at 3.
        d->AddKey(L"a");
        d->AddKey(L"c");
        d->AddKey(L"b");
        d->AddKey(L"new");
        EXPECT_EQ(Keys(*d), (std::vector<std::wstring>{L"b", L"c", L"a", L"new"}));
        // Saving over the hidden file works; a key at its own place changes nothing.
        d->SaveIfDirty();
        EXPECT_FALSE(d->IsDirty());
        EXPECT_FALSE(d->PlaceKey(L"c", 1, TRUE, FALSE));
        EXPECT_FALSE(d->IsDirty());
    }
    EXPECT_NE(ReadFile().find("Order=\"3\">new<"), std::string::npos);
}

TEST_F(ItemOrderFile, ARememberedPositionIsTakenEvenBehindVacantOnes)
{
    WriteFile("<?xml version='1.0' encoding='UTF-8'?><RootTag><Elem Order=\"5\">x</Elem></RootTag>");
    auto d = Bare(m_name);
    // With no other key in the list, x still goes to 5 and leaves 0 to 4 vacant, which makes the
    // count 6.
    EXPECT_EQ(d->AddKey(L"x"), TRUE);
    EXPECT_EQ(d->FindKey(L"x"), 5);
    EXPECT_EQ(d->GetCount(), 6);
    EXPECT_EQ(d->AddKey(L"y"), TRUE);
    // A key without a remembered position takes the first vacant one.
    EXPECT_EQ(d->FindKey(L"y"), 0);
}

TEST_F(ItemOrderFile, AbsurdOrMalformedFilesGiveNoRememberedOrder)
{
    // Each element but the last breaks one rule: a number too large, one that overflows, a
    // negative one, a word, no position, one just past the limit, and an empty key. Only "fine"
    // should be remembered.
    WriteFile("<?xml version='1.0' encoding='UTF-8'?><RootTag>"
              "<Elem Order=\"200000000\">huge</Elem>"
              "<Elem Order=\"99999999999999999999\">overflow</Elem>"
              "<Elem Order=\"-3\">negative</Elem>"
              "<Elem Order=\"abc\">word</Elem>"
              "<Elem>none</Elem>"
              "<Elem Order=\"4097\">beyond</Elem>"
              "<Elem Order=\"7\"></Elem>"
              "<Elem Order=\"2\">fine</Elem>"
              "</RootTag>");
    {
        auto d = Bare(m_name);
        for (auto k : {L"huge", L"overflow", L"negative", L"word", L"none", L"beyond", L"fine"})
            d->AddKey(k);
        // The six keys before it fill 0 to 5, then "fine" claims its remembered 2 and is fitted
        // in, making 7 keys without a gap.
        EXPECT_EQ(d->FindKey(L"fine"), 2);
        EXPECT_EQ(d->FindKey(L"huge"), 0);
        EXPECT_EQ(d->GetCount(), 7);
        // The bound shows that no list grew towards the huge positions in the file.
        EXPECT_LT(d->GetKeys().m_keys.size(), 200u);
        EXPECT_LT(d->GetKeys().m_remembered.size(), 200u);
        d->ClearOrder();
    }
    // An order that became empty removes its file.
    EXPECT_FALSE(Exists());

    // In turn an empty file, text that is not XML, a wrong root element and an element left open.
    // A remembered 1 for q would show, since q must land at 0.
    for (const char* bad : {"", "not xml at all <<<", "<Other><Elem Order=\"1\">q</Elem></Other>",
                            "<RootTag><Elem Order=\"1\">unclosed</RootTag>"})
    {
        WriteFile(bad);
        auto d = Bare(m_name);
        d->AddKey(L"q");
        d->AddKey(L"unclosed");
        EXPECT_EQ(d->FindKey(L"q"), 0) << bad;
        EXPECT_EQ(d->FindKey(L"unclosed"), 1) << bad;
        // Emptying the order also removes the file, so the next round starts without one.
        d->ClearOrder();
    }
}

TEST_F(ItemOrderFile, RemovingItemsAloneKeepsTheFileAndTheFirstLaunchDeletesIt)
{
    WriteFile("<?xml version='1.0' encoding='UTF-8'?><RootTag><Elem Order=\"0\">k</Elem></RootTag>");
    std::string before = ReadFile();
    {
        auto d = Bare(m_name);
        // Nothing was added, so these calls have no key to remove; they must not count as a
        // change, or the remembered k would be lost from the file.
        d->RemoveItem(0, TRUE);
        d->RemoveAllItems(TRUE);
        EXPECT_FALSE(d->IsDirty());
    }
    EXPECT_EQ(ReadFile(), before);

    // On the program's first run the old order is thrown away unread.
    ResetFirstLaunchState();
    // Sets the flag in the sandboxed registry so that the next question is answered as on a first
    // run.
    CRegFlag first(HKEY_CURRENT_USER, GetProductKeyPath(), L"IsFirstLaunchVistelle", TRUE);
    first.Set(1);
    ResetFirstLaunchState();
    {
        auto d = Bare(m_name);
        // Making the decorator is enough to delete the file; no key has been added yet.
        EXPECT_FALSE(Exists());
        d->AddKey(L"other");
        EXPECT_EQ(d->FindKey(L"other"), 0);
        EXPECT_FALSE(d->PlaceKey(L"k", -5, TRUE, FALSE));
    }
    // A list without a name has no file.
    auto unnamed = Bare(L"");
    EXPECT_TRUE(unnamed->GetPath().IsEmpty());
    auto tricky = Bare(L"..\\..\\escape");
    // A name that would lead out of the save folder gets no path at all, like the empty name
    // above.
    EXPECT_TRUE(tricky->GetPath().IsEmpty());
}

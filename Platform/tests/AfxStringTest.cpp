/*
 * Pins down the behaviour of the string classes and the conversion helpers by comparing results
 * with literal values. Most cases concern the edges: null pointers, positions outside the text,
 * empty search strings, and sources that lie in the string's own buffer. The resource test borrows
 * a string table from a system module, and the last test converts between UTF-16, UTF-8 and the
 * ANSI code page.
 */
#include <gtest/gtest.h>

#include "Platform/Afx/AfxConv.h"
#include "Platform/Afx/AfxString.h"

#include <map>

namespace {

// Builds the copy from the stored length instead of the terminator, so a wrong length or an
// embedded null shows up in the comparison.
std::wstring W(const CString& s) { return std::wstring(s.GetString(), s.GetLength()); }

// Receives the resource names of a module one by one. Names given as strings are passed over with
// TRUE; the first integer name is stored through param, and FALSE ends the enumeration.
BOOL CALLBACK FirstStringBlock(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param)
{
    if (!IS_INTRESOURCE(name))
        return TRUE;
    *(UINT*)param = (UINT)(ULONG_PTR)name;
    return FALSE;
}

} // namespace

TEST(AfxString, ConstructsFromWideNarrowCountsAndRepeats)
{
    EXPECT_EQ(W(CString()), L"");
    EXPECT_EQ(W(CString(L"abc")), L"abc");
    EXPECT_EQ(W(CString("abc")), L"abc");
    EXPECT_EQ(W(CString(L"abcdef", 3)), L"abc");
    EXPECT_EQ(W(CString("abcdef", 2)), L"ab");
    EXPECT_EQ(W(CString(L'x', 3)), L"xxx");
    // The casts choose the wide or narrow constructor; a null pointer gives an empty string in
    // both.
    EXPECT_EQ(W(CString((LPCWSTR)nullptr)), L"");
    EXPECT_EQ(W(CString((LPCSTR)nullptr)), L"");
    CStringA a(L"wide");
    EXPECT_STREQ(a.GetString(), "wide");
    CString fromA(a);
    EXPECT_EQ(W(fromA), L"wide");
    LPCWSTR p = CString(L"z");
    (void)p;
    CString s(L"q");
    EXPECT_EQ(wcslen((LPCWSTR)s), 1u);
}

TEST(AfxString, AccessEmptyAndCharacters)
{
    CString s(L"hello");
    EXPECT_EQ(s.GetLength(), 5);
    EXPECT_FALSE(s.IsEmpty());
    EXPECT_EQ(s.GetAt(1), L'e');
    EXPECT_EQ(s[4], L'o');
    EXPECT_EQ(s[5], 0);                  // out of range reads as terminator
    s.SetAt(0, L'j');
    s.SetAt(99, L'!');                   // ignored
    EXPECT_EQ(W(s), L"jello");
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_STREQ((LPCWSTR)s, L"");
}

TEST(AfxString, ComparesExactlyAndIgnoringCase)
{
    CString a(L"Apple"), b(L"apple");
    EXPECT_TRUE(a == L"Apple");
    EXPECT_TRUE(L"Apple" == a);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a < b);                  // 'A' < 'a'
    // With a common prefix the shorter text sorts first.
    EXPECT_LT(a.Compare(L"Apples"), 0);
    EXPECT_GT(a.Compare(L"Ap"), 0);
    // Null compares as smaller than a non-empty string.
    EXPECT_EQ(a.Compare(nullptr), 1);
    EXPECT_EQ(a.CompareNoCase(L"APPLE"), 0);
    EXPECT_LT(a.CompareNoCase(L"banana"), 0);
    // The first letters differ only in case and count as equal, so the extra final r decides.
    EXPECT_GT(CString(L"\x00C4rger").CompareNoCase(L"\x00E4rge"), 0);
    EXPECT_EQ(CString(L"\x00C4").CompareNoCase(L"\x00E4"), 0);
    // The map orders its keys with operator<, so "a" comes first although it was added second.
    std::map<CString, int> m;
    m[L"b"] = 2;
    m[L"a"] = 1;
    EXPECT_EQ(m.begin()->second, 1);
}

TEST(AfxString, ConcatenatesWithEveryOperandKind)
{
    CString s(L"a");
    s += L"b";
    s += CString(L"c");
    s += L'd';
    s += "e";
    EXPECT_EQ(W(s), L"abcde");
    EXPECT_EQ(W(s + L"f"), L"abcdef");
    EXPECT_EQ(W(L"<" + s), L"<abcde");
    EXPECT_EQ(W(s + L'\\'), L"abcde\\");
    EXPECT_EQ(W(L'\\' + s), L"\\abcde");
    EXPECT_EQ(W(s + s), L"abcdeabcde");
    // The source lies in the buffer that has to grow, so its text must survive until it has been
    // copied.
    s += (LPCWSTR)s;                     // appending itself
    EXPECT_EQ(W(s), L"abcdeabcde");
    // Skips the first five of ten characters, leaving the second "abcde".
    s = s.GetString() + 5;               // assigning from its own buffer
    EXPECT_EQ(W(s), L"abcde");
    CString shortOne(L"xyz");
    shortOne = shortOne.GetString() + 1; // a short text lives inside the object
    EXPECT_EQ(W(shortOne), L"yz");
    shortOne = (LPCWSTR)shortOne;
    EXPECT_EQ(W(shortOne), L"yz");
}

TEST(AfxString, FormatsWithTheRuntimeConventions)
{
    CString s;
    // In a wide format %s and %c take wide arguments, while %S and %hs take narrow ones. %05.2f
    // pads to five characters with zeros, so 3.14159 becomes 03.14.
    s.Format(L"[%s: %d] %u %x %X %05.2f %c %S %hs %ls %%", L"file.cpp", -12, 4000000000u, 0xbeefu, 0xabu,
             3.14159, L'W', "narrow", "hs", L"ls");
    EXPECT_EQ(W(s), L"[file.cpp: -12] 4000000000 beef AB 03.14 W narrow hs ls %");
    s.AppendFormat(L"+%d", 7);
    EXPECT_EQ(W(s).substr(W(s).size() - 2), L"+7");
    std::wstring big(5000, L'x');
    s.Format(L"%s|%s", big.c_str(), L"end");
    // 5000 characters, the bar and "end" make 5004, so the result must not be cut at a small fixed
    // buffer.
    EXPECT_EQ(s.GetLength(), 5004);
    EXPECT_EQ(W(s.Right(4)), L"|end");
    // 1 << 40 doesn't fit in 32 bits, so a truncated argument would be noticed.
    s.Format(L"%I64d %I64u", (__int64)-5, (unsigned __int64)1 << 40);
    EXPECT_EQ(W(s), L"-5 1099511627776");

    CStringA a;
    // In a narrow format the meaning is reversed: %s is narrow and %S is wide.
    a.Format("%s=%d %S", "n", 5, L"w");
    EXPECT_STREQ(a.GetString(), "n=5 w");
}

TEST(AfxString, ExtractsWithClampedRanges)
{
    CString s(L"abcdef");
    // A negative start moves to 0 and keeps its count, so {-3, 2} gives "ab". A count past the end
    // is cut, and a start at or behind the end or a negative count gives an empty string.
    struct Case { int first, count; const wchar_t* want; } cases[] = {
        {0, 3, L"abc"}, {2, 100, L"cdef"}, {-3, 2, L"ab"}, {6, 2, L""}, {10, 1, L""}, {1, -1, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(W(s.Mid(c.first, c.count)), c.want) << c.first << "," << c.count;
    EXPECT_EQ(W(s.Mid(4)), L"ef");
    EXPECT_EQ(W(s.Left(2)), L"ab");
    EXPECT_EQ(W(s.Left(-1)), L"");
    EXPECT_EQ(W(s.Left(99)), L"abcdef");
    EXPECT_EQ(W(s.Right(2)), L"ef");
    EXPECT_EQ(W(s.Right(99)), L"abcdef");
    EXPECT_EQ(W(s.Right(-2)), L"");
    // SpanIncluding returns the leading run made up of the given characters; SpanExcluding returns
    // the text before the first of them.
    EXPECT_EQ(W(CString(L"123abc").SpanIncluding(L"0123456789")), L"123");
    EXPECT_EQ(W(CString(L"key=value").SpanExcluding(L"=;")), L"key");
    EXPECT_EQ(W(CString(L"abc").SpanIncluding(L"x")), L"");
}

TEST(AfxString, FindsCharactersAndSubstrings)
{
    // The text has 19 characters: backslashes at 2 and 6, dots at 11 and 15.
    CString s(L"C:\\dir\\file.ext.bak");
    EXPECT_EQ(s.Find(L'\\'), 2);
    EXPECT_EQ(s.Find(L'\\', 3), 6);
    EXPECT_EQ(s.Find(L'\\', 100), -1);
    EXPECT_EQ(s.Find(L".ext"), 11);
    // "dir" begins at 3, so a search from 4 misses it.
    EXPECT_EQ(s.Find(L"dir", 4), -1);
    // An empty search text is found at the start position as long as that is at most the length;
    // 20 is past it.
    EXPECT_EQ(s.Find(L"", 19), 19);
    EXPECT_EQ(s.Find(L"", 20), -1);
    EXPECT_EQ(s.ReverseFind(L'.'), 15);
    EXPECT_EQ(s.ReverseFind(L'#'), -1);
    // The earliest position of any listed character wins: the backslash at 2 comes before the dot
    // at 11.
    EXPECT_EQ(s.FindOneOf(L".\\"), 2);
    EXPECT_EQ(s.FindOneOf(L"#"), -1);
}

TEST(AfxString, ModifiesInPlace)
{
    CString s(L"a-b-c");
    EXPECT_EQ(s.Replace(L'-', L'+'), 2);
    EXPECT_EQ(W(s), L"a+b+c");
    // The replacement is longer than the match, so the text grows from 5 to 7 characters.
    EXPECT_EQ(s.Replace(L"+", L"--"), 2);
    EXPECT_EQ(W(s), L"a--b--c");
    EXPECT_EQ(s.Replace(L"--", L""), 2);
    EXPECT_EQ(W(s), L"abc");
    // An empty search text matches nothing, so the string stays as it is.
    EXPECT_EQ(s.Replace(L"", L"x"), 0);
    EXPECT_EQ(s.Replace(L"aa", L"x"), 0);
    CString r(L"aaaa");
    EXPECT_EQ(r.Replace(L"aa", L"a"), 2);    // non-overlapping, left to right
    EXPECT_EQ(W(r), L"aa");

    CString m(L"m.i.s.s");
    EXPECT_EQ(m.Remove(L'.'), 3);
    EXPECT_EQ(W(m), L"miss");
    // Insert returns the new length. Positions outside the text are clamped: 99 appends and -5
    // goes to the front.
    EXPECT_EQ(m.Insert(0, L'<'), 5);
    EXPECT_EQ(m.Insert(99, L">"), 6);
    EXPECT_EQ(m.Insert(-5, L"["), 7);
    EXPECT_EQ(W(m), L"[<miss>");
    // Removing "[<" leaves "miss>". Deleting from 3 then cuts the count at the end and leaves
    // "mis", and a start of 50 changes nothing.
    EXPECT_EQ(m.Delete(0, 2), 5);
    EXPECT_EQ(m.Delete(3, 100), 3);
    EXPECT_EQ(m.Delete(50, 1), 3);
    EXPECT_EQ(W(m), L"mis");

    CString c(L"MiXeD \x00C4\x00E4");
    c.MakeUpper();
    EXPECT_EQ(W(c), L"MIXED \x00C4\x00C4");
    c.MakeLower();
    EXPECT_EQ(W(c), L"mixed \x00E4\x00E4");
}

TEST(AfxString, TrimsSpacesCharactersAndSets)
{
    CString s(L" \t value \r\n");
    // Trimming a copy keeps the blanks in s for the next checks.
    EXPECT_EQ(W(CString(s).Trim()), L"value");
    EXPECT_EQ(W(CString(s).TrimLeft()), L"value \r\n");
    EXPECT_EQ(W(CString(s).TrimRight()), L" \t value");
    EXPECT_EQ(W(CString(L"xxaxx").Trim(L'x')), L"a");
    // The argument is a set, so both kinds of quote are removed at either end in whatever order
    // they occur.
    EXPECT_EQ(W(CString(L"\"'q'\"").Trim(L"\"'")), L"q");
    EXPECT_EQ(W(CString(L"   ").Trim()), L"");
}

TEST(AfxString, BufferAccessKeepsAndSetsLength)
{
    CString s(L"abc");
    // The buffer holds at least MAX_PATH characters and still begins with the old text.
    LPWSTR p = s.GetBuffer(MAX_PATH);
    EXPECT_EQ(wcscmp(p, L"abc"), 0);
    DWORD n = GetWindowsDirectoryW(p, MAX_PATH);
    // Without an argument the length is taken from the terminator that the API call wrote.
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), (int)n);
    p = s.GetBufferSetLength(2);
    p[0] = L'o';
    p[1] = L'k';
    // An explicit length sets the end of the text directly; further down, 4 cuts ten written
    // characters to "0123".
    s.ReleaseBuffer(2);
    EXPECT_EQ(W(s), L"ok");
    p = s.GetBuffer(10);
    wcscpy(p, L"0123456789");
    s.ReleaseBuffer(4);
    EXPECT_EQ(W(s), L"0123");
}

TEST(AfxString, TokenizesLikeTheClassLibrary)
{
    CString s(L"%one two%%three%");
    int pos = 0;
    std::vector<std::wstring> tokens;
    // The loop ends on pos, which becomes -1 when no token is left. Adjacent delimiters count as
    // one, so "%%" doesn't produce an empty token.
    for (CString t = s.Tokenize(L"% ", pos); pos != -1; t = s.Tokenize(L"% ", pos))
        tokens.push_back(W(t));
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0], L"one");
    EXPECT_EQ(tokens[1], L"two");
    EXPECT_EQ(tokens[2], L"three");
    pos = 0;
    CString d(L";;;");
    EXPECT_EQ(W(d.Tokenize(L";", pos)), L"");
    EXPECT_EQ(pos, -1);
    // A position of -1, as left by a finished run, gives an empty string again.
    pos = -1;
    EXPECT_EQ(W(s.Tokenize(L"%", pos)), L"");
}

TEST(AfxString, LoadsStringsFromAGivenModule)
{
    // Any system module with a string table will do: take its first block.
    struct Found { HMODULE module; UINT block; };
    Found found = {NULL, 0};
    for (const wchar_t* dll : {L"user32.dll", L"comctl32.dll", L"shell32.dll", L"kernel32.dll"})
    {
        // Loaded as a data file, the module serves its resources without its code being run.
        HMODULE h = LoadLibraryExW(dll, NULL, LOAD_LIBRARY_AS_DATAFILE);
        if (!h)
            continue;
        found.block = 0;
        EnumResourceNamesW(h, (LPCWSTR)RT_STRING, FirstStringBlock, (LONG_PTR)&found.block);
        if (found.block)
        {
            found.module = h;
            break;
        }
        // Only modules without a usable block are released here; the chosen one stays loaded until
        // the end of the test.
        FreeLibrary(h);
    }
    if (!found.module)
        GTEST_SKIP() << "no string table in the system modules";
    HMODULE user32 = found.module;
    WCHAR want[1024] = {0};
    UINT id = 0;
    // Block n holds the 16 ids from (n - 1) * 16 on, so block 7 covers 96 to 111. The search stops
    // at the first id with text.
    for (UINT i = (found.block - 1) * 16; i < found.block * 16 && !want[0]; ++i)
        if (LoadStringW(user32, i, want, 1024) > 0)
            id = i;
    ASSERT_NE(want[0], 0);
    CString s;
    EXPECT_TRUE(s.LoadString(user32, id));
    EXPECT_EQ(W(s), want);
    EXPECT_FALSE(s.LoadString(user32, 0xFFF0));
    HINSTANCE old = AfxGetResourceHandle();
    AfxSetResourceHandle(user32);
    // MAKEINTRESOURCEW packs the id into a pointer value, which makes the constructor load a
    // string from the current resource module instead of reading characters.
    CString r(MAKEINTRESOURCEW(id));
    EXPECT_EQ(W(r), want);
    // The previous handle is put back before the module is freed, so that no later lookup uses an
    // unloaded module.
    AfxSetResourceHandle(old);
    FreeLibrary(user32);
}

TEST(AfxConv, RoundTripsUtf8AndAnsi)
{
    // Covers UTF-8 sequences of one to four bytes; the surrogate pair D83D DE00 is a single
    // character and becomes F0 9F 98 80.
    const wchar_t* text = L"Gr\x00FC\x00DF \x4E2D\x6587 \xD83D\xDE00";
    CStringA utf8 = AfxWideToUtf8(text);
    EXPECT_STREQ(utf8.GetString(), "Gr\xC3\xBC\xC3\x9F \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80");
    EXPECT_EQ(W(AfxUtf8ToWide(utf8)), text);
    EXPECT_STREQ((LPSTR)CW2A(L"plain"), "plain");
    EXPECT_STREQ((LPWSTR)CA2W("plain"), L"plain");
    EXPECT_STREQ((LPWSTR)CA2W("\xC3\xBC", CP_UTF8), L"\x00FC");
    // Null stays null instead of becoming an empty string.
    EXPECT_EQ((LPSTR)CW2A(nullptr), nullptr);
    EXPECT_EQ(AfxWideToUtf8(L"").GetLength(), 0);
}

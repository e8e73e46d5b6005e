/*
 * Checks the XML wrapper from writing a document to reading it back, including what it refuses.
 * Input files are written into a scratch folder, loaded, and examined through the wrapper together
 * with the raw MSXML interfaces. Node and list pointers obtained on the way are released by the
 * tests themselves. Log lines are collected through a sink, so a test can also count what the
 * parser reported. The stepping tests drive a handler through open, read and close until a step
 * says to stop.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Program/Common/DumpMsg.h"
#include "Program/Helper/XML_Parser.h"
#include "Program/Common/Preference.h"
#include "Program/tests/RegistrySandbox.h"
#include "Program/tests/ScratchFolder.h"

namespace {

// Switches the log on (in a registry of its own) and collects its lines.
class CLogCapture
{
public:
    // Members are constructed before this body runs, so the sandbox is already in place and the
    // setting goes to its registry, not to the user's.
    CLogCapture()
    {
        WriteRawDword(HKEY_CURRENT_USER, GetProductKeyPath(), L"DumpMsg", 1);
        SetDumpMsgSink(&CLogCapture::Sink, this);
    }
    // The sink is removed before the members are destroyed, so no later message can reach a dead
    // list.
    ~CLogCapture() { SetDumpMsgSink(NULL, NULL); }
    CRegistrySandbox sandbox;
    std::vector<std::wstring> lines;
    // Counts lines, not occurrences: a line containing the text twice adds 1.
    int Count(const std::wstring& part) const
    {
        int n = 0;
        for (const auto& l : lines)
            if (l.find(part) != std::wstring::npos)
                ++n;
        return n;
    }

private:
    static void Sink(const char*, const wchar_t* wide, void* context)
    {
        if (wide)
            static_cast<CLogCapture*>(context)->lines.push_back(wide);
    }
};

// Returns -1 for a null list, so that no list at all can be told from an empty one, which gives 0.
long Length(IXMLDOMNodeList* list)
{
    long n = -1;
    if (list)
        list->get_length(&n);
    return n;
}

// Gives an empty name when the list is null, the index yields no node or the node has no parent.
// Whatever was obtained up to that point is still released.
CString ParentName(IXMLDOMNodeList* list, long index)
{
    IXMLDOMNode* node = NULL;
    IXMLDOMNode* parent = NULL;
    CString name;
    if (list && SUCCEEDED(list->get_item(index, &node)) && node && SUCCEEDED(node->get_parentNode(&parent)) && parent)
        name = XML_Parser::GetNodeName(parent);
    if (parent)
        parent->Release();
    if (node)
        node->Release();
    return name;
}

// Item occurs four times at three depths and Leaf once, so a search of direct children gives a
// different count from a search of the whole tree.
const char kNested[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<RootTag>\n"
    "  <Item n=\"1\"/>\n"
    "  <Group><Item n=\"2\"/><Deep><Item n=\"3\"/></Deep></Group>\n"
    "  <Item n=\"4\"/>\n"
    "  <Other><Leaf/></Other>\n"
    "</RootTag>\n";

class XmlParserTest : public ::testing::Test
{
protected:
    CScratchFolder m_folder;
};

// A handler that records its steps and can refuse one.
class CRecordingHandler : public IXmlFileHandler
{
public:
    // The two flags are the answers of Open and Read; Close has no result and so cannot refuse.
    CRecordingHandler(bool openOk, bool readOk) : m_openOk(openOk), m_readOk(readOk) {}
    BOOL Open(XML_Parser*) override
    {
        steps += "O";
        return m_openOk;
    }
    void Close(XML_Parser*) override { steps += "C"; }
    BOOL Read(XML_Parser*) override
    {
        steps += "R";
        return m_readOk;
    }
    std::string steps;

private:
    bool m_openOk, m_readOk;
};

} // namespace

TEST_F(XmlParserTest, WritesAndReadsBackADocument)
{
    std::wstring path = m_folder.File(L"order.xml");
    {
        // The writer is gone before the file is read back, so the reader sees only what was saved.
        XML_Parser writer;
        ASSERT_HRESULT_SUCCEEDED(writer.Create());
        ASSERT_TRUE(writer.CreateDocument(L"RootTag"));
        for (int i = 0; i < 3; ++i)
        {
            // The parent tag is found regardless of case: "roottag" matches RootTag. The returned
            // element holds a reference, which is released at the end of each round.
            IXMLDOMElement* e = writer.AddElementUnderTag(L"roottag", L"Elem");
            ASSERT_NE(e, nullptr);
            WCHAR order[8];
            swprintf(order, 8, L"%d", i);
            EXPECT_TRUE(writer.SetAttribute(e, L"Order", order));
            // The middle element carries an accented letter and two Japanese characters, so a loss
            // in the UTF-8 encoding would show.
            EXPECT_TRUE(writer.SetText(e, i == 1 ? L"Caf\x00e9 \x65e5\x672c" : L"plain"));
            e->Release();
        }
        ASSERT_TRUE(writer.Save(path.c_str()));
    }
    XML_Parser reader;
    ASSERT_TRUE(reader.Load(path.c_str(), L"RootTag"));
    IXMLDOMNodeList* roots = reader.SelectNodes(L"RootTag");
    ASSERT_EQ(Length(roots), 1);
    IXMLDOMNode* root = NULL;
    roots->get_item(0, &root);
    IXMLDOMNodeList* elems = reader.SelectNodes(root, L"Elem");
    ASSERT_EQ(Length(elems), 3);
    IXMLDOMNode* second = NULL;
    elems->get_item(1, &second);
    long order = -1;
    // The number must lie between the two bounds, here 0 and 100, to be accepted.
    EXPECT_TRUE(XML_Parser::GetAttributeNumber(second, L"Order", 0, 100, &order));
    EXPECT_EQ(order, 1);
    CString text;
    EXPECT_TRUE(XML_Parser::GetText(second, text));
    EXPECT_STREQ(text, L"Caf\x00e9 \x65e5\x672c");
    second->Release();
    elems->Release();
    root->Release();
    roots->Release();

    // The declaration is the one the writer puts first.
    FILE* f = _wfopen(path.c_str(), L"rb");
    ASSERT_NE(f, nullptr);
    char head[64] = {0};
    // One byte less than the buffer is read, so the zeroed last byte ends the text.
    fread(head, 1, sizeof(head) - 1, f);
    fclose(f);
    EXPECT_EQ(std::string(head).find("<?xml version='1.0' encoding='UTF-8'?>"), 0u) << head;
}

TEST_F(XmlParserTest, LoadRefusesMissingMalformedOversizedAndWrongRoot)
{
    CLogCapture log;
    XML_Parser parser;
    EXPECT_FALSE(parser.Load(m_folder.File(L"absent.xml").c_str()));
    EXPECT_EQ(parser.GetDocument(), nullptr) << "a missing file creates nothing";
    EXPECT_NE(parser.GetLoadError().Find(L"not found"), -1);

    // In turn: an empty file, crossed end tags, an attribute without its closing quote, a UTF-16
    // byte order mark followed by junk, and two root elements.
    const char* malformed[] = {"", "<a><b></a>", "<RootTag attr=\"x></RootTag>", "\xFF\xFE\x00garbage", "<a/><b/>"};
    for (const char* bytes : malformed)
    {
        // The entry starting with FF holds a zero byte, where strlen stops at 2. Adding 3 writes
        // five bytes: FF, FE, 00, "g" and "a".
        ASSERT_TRUE(m_folder.Write(L"bad.xml", std::string(bytes, strlen(bytes) + (bytes[0] == '\xFF' ? 3 : 0))));
        EXPECT_FALSE(parser.Load(m_folder.File(L"bad.xml").c_str())) << bytes;
        EXPECT_NE(parser.GetLoadError().Find(L"not well-formed"), -1) << parser.GetLoadError().GetString();
    }
    EXPECT_GE(log.Count(L"not well-formed"), 5);

    ASSERT_TRUE(m_folder.Write(L"other.xml", "<Other/>"));
    // The file is well-formed, so only the expected root name decides: RootTag is refused and
    // Other accepted.
    EXPECT_FALSE(parser.Load(m_folder.File(L"other.xml").c_str(), L"RootTag"));
    EXPECT_TRUE(parser.Load(m_folder.File(L"other.xml").c_str(), L"Other"));

    // A file above the size bound is refused before it is parsed.
    std::string big = "<RootTag>";
    // The blanks alone reach the limit and the two tags add 19 bytes. The text is well-formed, so
    // its size is the only reason to refuse it.
    big.append(XML_Parser::kMaxFileBytes, ' ');
    big += "</RootTag>";
    ASSERT_TRUE(m_folder.Write(L"big.xml", big));
    EXPECT_FALSE(parser.Load(m_folder.File(L"big.xml").c_str()));
    EXPECT_NE(parser.GetLoadError().Find(L"too large"), -1);
}

TEST_F(XmlParserTest, FindTagUnderTagAnswersTheFirstPlaceItOccurs)
{
    ASSERT_TRUE(m_folder.Write(L"n.xml", kNested));
    XML_Parser parser;
    ASSERT_TRUE(parser.Load(m_folder.File(L"n.xml").c_str()));
    IXMLDOMElement* root = parser.GetDocumentElement();
    ASSERT_NE(root, nullptr);

    // Items under the root and deeper: only the root's own children.
    IXMLDOMNodeList* items = parser.FindTagUnderTag(L"Item", root);
    // The document has four Items, but the two inside Group and Deep are left out because the root
    // has matching children of its own.
    ASSERT_EQ(Length(items), 2);
    EXPECT_STREQ(ParentName(items, 0), L"RootTag");
    EXPECT_STREQ(ParentName(items, 1), L"RootTag");
    items->Release();

    // Only deeper: the depth-first search finds it below Other.
    IXMLDOMNodeList* leaf = parser.FindTagUnderTag(L"Leaf", root);
    ASSERT_EQ(Length(leaf), 1);
    EXPECT_STREQ(ParentName(leaf, 0), L"Other");
    leaf->Release();

    // Absent: one log line per visited element, and null.
    {
        // Capturing starts only here, so lines logged by the searches above are not counted.
        CLogCapture log;
        // A search without a match returns null and not an empty list, so callers must check
        // before they use or release it.
        EXPECT_EQ(parser.FindTagUnderTag(L"Nothing", root), nullptr);
        // RootTag, Item, Group, Item, Deep, Item, Item, Other, Leaf
        EXPECT_EQ(log.Count(L"Can't find tag<Nothing> under <"), 9);
        EXPECT_EQ(log.Count(L"under <RootTag>"), 1);
    }
    root->Release();
}

TEST_F(XmlParserTest, AddElementUnderTagNeedsTheParentTag)
{
    XML_Parser parser;
    // Without a document the call returns null, so the parser can be asked before Create.
    EXPECT_EQ(parser.AddElementUnderTag(L"RootTag", L"Elem"), nullptr) << "no document";
    ASSERT_HRESULT_SUCCEEDED(parser.Create());
    ASSERT_TRUE(parser.CreateDocument(L"RootTag"));
    // AddElement takes the parent node itself, while AddElementUnderTag looks the parent up by its
    // tag name.
    IXMLDOMElement* group = parser.AddElement(parser.GetRoot(), L"Group");
    ASSERT_NE(group, nullptr);

    IXMLDOMElement* underRoot = parser.AddElementUnderTag(L"ROOTTAG", L"A");
    IXMLDOMElement* underGroup = parser.AddElementUnderTag(L"Group", L"B");
    EXPECT_EQ(parser.AddElementUnderTag(L"Missing", L"C"), nullptr);
    ASSERT_NE(underRoot, nullptr);
    ASSERT_NE(underGroup, nullptr);

    IXMLDOMNode* parent = NULL;
    underRoot->get_parentNode(&parent);
    EXPECT_STREQ(XML_Parser::GetNodeName(parent), L"RootTag");
    parent->Release();
    underGroup->get_parentNode(&parent);
    EXPECT_STREQ(XML_Parser::GetNodeName(parent), L"Group");
    parent->Release();
    // A refused add must leave nothing behind, so the whole tree is searched for C.
    IXMLDOMNodeList* c = parser.SelectNodes(L"//C");
    EXPECT_EQ(Length(c), 0);
    c->Release();
    underRoot->Release();
    underGroup->Release();
    group->Release();
}

// A refused open ends the run at "O" and a refused read at "OR". Close follows only a successful
// read, so a handler cannot count on Close to clean up after its own refusal.
TEST_F(XmlParserTest, StepRunsOpenReadCloseAndStopsAtARefusal)
{
    std::wstring path = m_folder.File(L"n.xml");
    ASSERT_TRUE(m_folder.Write(L"n.xml", kNested));
    struct Case
    {
        bool openOk, readOk;
        const char* steps;
    } cases[] = {{true, true, "ORC"}, {false, true, "O"}, {true, false, "OR"}};
    for (const Case& c : cases)
    {
        XML_Parser parser;
        CRecordingHandler handler(c.openOk, c.readOk);
        int guard = 0;
        // The guard ends the loop after ten steps, so a Step that kept returning TRUE would fail
        // the comparison below and not hang the test.
        while (parser.Step(&handler) && ++guard < 10)
        {
        }
        EXPECT_EQ(handler.steps, c.steps);
    }

    // The file-path handler's open step loads the file; a missing one ends the loop.
    class CCounting : public CXmlFileHandlerBase
    {
    public:
        using CXmlFileHandlerBase::CXmlFileHandlerBase;
        BOOL Read(XML_Parser* parser) override
        {
            // The double slash searches at every depth, so all four Items are counted, unlike the
            // two that FindTagUnderTag gives from the root.
            IXMLDOMNodeList* items = parser->SelectNodes(L"//Item");
            count = Length(items);
            if (items)
                items->Release();
            return TRUE;
        }
        long count = -1;
    };
    XML_Parser parser;
    CCounting good(path.c_str());
    while (parser.Step(&good))
    {
    }
    EXPECT_EQ(good.count, 4);
    // The same parser is used again, now with a handler whose file does not exist.
    CCounting missing(m_folder.File(L"none.xml").c_str());
    while (parser.Step(&missing))
    {
    }
    // The count keeps its starting value of -1, which shows that Read was not run.
    EXPECT_EQ(missing.count, -1);
}

// An order file may ask for any position: bounded reading refuses what the
// program itself could never have written, so no reader grows to fit it.
TEST_F(XmlParserTest, BoundedNumbersRefuseUnboundedPositions)
{
    // With bounds 0 and 4095, 5 passes, 200000000 is too large, the twenty-digit number does not
    // fit a long, and -3 is too small. "abc" has no digits and the last element has no attribute.
    // " 7xyz" gives 7: the leading blank is skipped and the text after the digits ignored.
    ASSERT_TRUE(m_folder.Write(L"order.xml",
                               "<RootTag>"
                               "<Elem Order=\"5\">x</Elem>"
                               "<Elem Order=\"200000000\">huge</Elem>"
                               "<Elem Order=\"99999999999999999999\">overflow</Elem>"
                               "<Elem Order=\"-3\">negative</Elem>"
                               "<Elem Order=\"abc\">text</Elem>"
                               "<Elem Order=\" 7xyz\">lead</Elem>"
                               "<Elem>none</Elem>"
                               "</RootTag>"));
    XML_Parser parser;
    ASSERT_TRUE(parser.Load(m_folder.File(L"order.xml").c_str()));
    IXMLDOMNodeList* elems = parser.SelectNodes(L"RootTag/Elem");
    ASSERT_EQ(Length(elems), 7);
    const struct
    {
        BOOL ok;
        long value;
    } expected[] = {{TRUE, 5}, {FALSE, 0}, {FALSE, 0}, {FALSE, 0}, {FALSE, 0}, {TRUE, 7}, {FALSE, 0}};
    for (long i = 0; i < 7; ++i)
    {
        IXMLDOMNode* e = NULL;
        elems->get_item(i, &e);
        long value = 0;
        EXPECT_EQ(XML_Parser::GetAttributeNumber(e, L"Order", 0, 4095, &value), expected[i].ok) << i;
        // The value is compared only on success, so the test sets no rule for what a refused read
        // leaves in it.
        if (expected[i].ok) {
            EXPECT_EQ(value, expected[i].value);
        }
        e->Release();
    }
    elems->Release();
}

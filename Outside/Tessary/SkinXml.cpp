/*
 * Reads an XML skin file into a tree of SkinXmlNode objects holding names, attributes and source
 * lines. LoadSkinXmlFile decodes the bytes to UTF-16 and passes them to ParseSkinXml, which runs a
 * recursive-descent Parser over the text. The Parser's methods share one position, line counter
 * and error message, and the first error stops the parse. Failure gives a null pointer and a
 * message in error. Text between elements is checked but not stored.
 */
#include "Outside/Tessary/SkinXml.h"

#include <stdio.h>
#include <wchar.h>

// Ignores case in the key. The returned pointer refers into attrs, so it holds only while the node
// exists and its attributes do not change.
const std::wstring* SkinXmlNode::Attr(const wchar_t* key) const
{
    for (const auto& a : attrs)
        if (_wcsicmp(a.first.c_str(), key) == 0)
            return &a.second;
    return nullptr;
}

namespace {

// Keeps a reference to the text, which must outlive the parser. An instance is good for one
// Document call, since the position is not reset.
class Parser
{
public:
    explicit Parser(const std::wstring& t) : m_text(t), m_pos(0), m_line(1) {}

    std::unique_ptr<SkinXmlNode> Document(std::wstring& error)
    {
        std::unique_ptr<SkinXmlNode> root;
        while (Fail().empty())
        {
            SkipBlanks();
            if (AtEnd())
                break;
            // The order of these tests matters: "<!--" must come before "<!", or a comment would
            // end at its first '>'.
            if (Starts(L"<?"))
                SkipPast(L"?>", L"processing instruction");
            else if (Starts(L"<!--"))
                SkipPast(L"-->", L"comment");
            else if (Starts(L"<!"))
                SkipPast(L">", L"declaration");
            else if (Peek() == L'<')
            {
                if (root)
                {
                    SetError(L"a second top-level element");
                    break;
                }
                root = Element();
            }
            else
            {
                SetError(L"text outside the top-level element");
                break;
            }
        }
        // Reached without an error when the text is empty or has only comments and declarations.
        if (Fail().empty() && !root)
            SetError(L"no top-level element");
        if (!Fail().empty())
        {
            error = Fail();
            return nullptr;
        }
        return root;
    }

private:
    const std::wstring& Fail() const { return m_error; }
    void SetError(const std::wstring& what)
    {
        // Later calls are ignored, so the message names the first cause and not what followed from
        // it.
        if (!m_error.empty())
            return;
        wchar_t buf[32];
        swprintf(buf, 32, L"line %d: ", m_line);
        m_error = buf + what;
    }
    bool AtEnd() const { return m_pos >= m_text.size(); }
    wchar_t Peek() const { return AtEnd() ? 0 : m_text[m_pos]; }
    // The only place that advances m_pos. Going through it keeps m_line right and stops the
    // position at the end of the text, which Starts relies on.
    wchar_t Next()
    {
        wchar_t c = Peek();
        if (c)
        {
            ++m_pos;
            if (c == L'\n')
                ++m_line;
        }
        return c;
    }
    bool Starts(const wchar_t* s) const { return m_text.compare(m_pos, wcslen(s), s) == 0; }
    void SkipBlanks()
    {
        while (!AtEnd() && iswspace(Peek()))
            Next();
    }
    void SkipPast(const wchar_t* end, const wchar_t* what)
    {
        // The opening line is put in the message, because the line added by SetError is the one
        // where the text ran out.
        int startLine = m_line;
        size_t n = wcslen(end);
        while (!AtEnd() && !Starts(end))
            Next();
        if (AtEnd())
        {
            wchar_t buf[96];
            swprintf(buf, 96, L"%ls opened at line %d is not closed", what, startLine);
            SetError(buf);
            return;
        }
        for (size_t i = 0; i < n; ++i)
            Next();
    }
    static bool IsNameChar(wchar_t c) { return iswalnum(c) || c == L'_' || c == L'-' || c == L'.' || c == L':'; }
    std::wstring Name()
    {
        std::wstring n;
        while (!AtEnd() && IsNameChar(Peek()))
            n += Next();
        return n;
    }
    // Appends the decoded character to out and leaves the position after ';'. On failure the error
    // is set and false returned.
    bool Reference(std::wstring& out)
    {
        // At '&': a named or numeric character reference.
        Next();
        std::wstring ref;
        // The length limit stops the scan soon after a stray '&' instead of running on to some
        // distant ';'.
        while (!AtEnd() && Peek() != L';' && ref.size() < 12)
            ref += Next();
        if (Peek() != L';')
        {
            SetError(L"'&' without a complete reference (write &amp;)");
            return false;
        }
        Next();
        if (ref == L"amp") out += L'&';
        else if (ref == L"lt") out += L'<';
        else if (ref == L"gt") out += L'>';
        else if (ref == L"quot") out += L'"';
        else if (ref == L"apos") out += L'\'';
        else if (ref.size() > 1 && ref[0] == L'#')
        {
            unsigned long v = (ref[1] == L'x' || ref[1] == L'X') ? wcstoul(ref.c_str() + 2, nullptr, 16)
                                                                 : wcstoul(ref.c_str() + 1, nullptr, 10);
            // Zero also covers references without digits, since wcstoul then returns 0.
            if (v == 0 || v > 0x10FFFF)
            {
                SetError(L"bad character reference &" + ref + L";");
                return false;
            }
            // Characters above 0xFFFF need two UTF-16 units. For &#x1F600; the remainder 0xF600
            // splits into 0x3D and 0x200, giving 0xD83D and 0xDE00.
            if (v >= 0x10000)
            {
                v -= 0x10000;
                out += (wchar_t)(0xD800 + (v >> 10));
                out += (wchar_t)(0xDC00 + (v & 0x3FF));
            }
            else
                out += (wchar_t)v;
        }
        else
        {
            SetError(L"unknown reference &" + ref + L";");
            return false;
        }
        return true;
    }
    // Must be called at '<'. On success the position is just after the element's end; on failure
    // the result is null with the error set, and each enclosing call returns null in turn.
    std::unique_ptr<SkinXmlNode> Element()
    {
        auto node = std::make_unique<SkinXmlNode>();
        node->line = m_line;
        Next(); // '<'
        node->name = Name();
        if (node->name.empty())
        {
            SetError(L"'<' not followed by an element name");
            return nullptr;
        }
        for (;;)
        {
            SkipBlanks();
            if (AtEnd())
            {
                SetError(L"end of file inside the tag <" + node->name + L">");
                return nullptr;
            }
            if (Starts(L"/>"))
            {
                Next();
                Next();
                // A self-closing tag has no content, so the second loop is skipped.
                return node;
            }
            if (Peek() == L'>')
            {
                Next();
                break;
            }
            std::wstring key = Name();
            if (key.empty())
            {
                SetError(std::wstring(L"unexpected '") + Peek() + L"' in the tag <" + node->name + L">");
                return nullptr;
            }
            SkipBlanks();
            if (Peek() != L'=')
            {
                SetError(L"attribute " + key + L" of <" + node->name + L"> has no '=' and value");
                return nullptr;
            }
            Next();
            SkipBlanks();
            wchar_t q = Peek();
            if (q != L'"' && q != L'\'')
            {
                SetError(L"value of attribute " + key + L" is not in quotes");
                return nullptr;
            }
            Next();
            std::wstring value;
            while (!AtEnd() && Peek() != q)
            {
                // Refusing '<' here reports a missing closing quote near its place, before the
                // value swallows the tags that follow.
                if (Peek() == L'<')
                {
                    SetError(L"'<' inside the value of attribute " + key);
                    return nullptr;
                }
                if (Peek() == L'&')
                {
                    if (!Reference(value))
                        return nullptr;
                }
                else
                    value += Next();
            }
            if (AtEnd())
            {
                SetError(L"value of attribute " + key + L" is not closed");
                return nullptr;
            }
            Next();
            // Attr ignores case, so Width and width in one tag count as the same attribute.
            if (node->Attr(key.c_str()))
            {
                SetError(L"attribute " + key + L" given twice in <" + node->name + L">");
                return nullptr;
            }
            node->attrs.emplace_back(key, value);
        }
        // Content: child elements; text and comments are skipped.
        for (;;)
        {
            if (AtEnd())
            {
                wchar_t buf[32];
                swprintf(buf, 32, L"%d", node->line);
                SetError(L"end of file: <" + node->name + L"> opened at line " + buf + L" is not closed");
                return nullptr;
            }
            // Comments, CDATA and closing tags also begin with '<', so they have to be tested
            // before the branch for a child element.
            if (Starts(L"<!--"))
            {
                SkipPast(L"-->", L"comment");
                if (!m_error.empty())
                    return nullptr;
            }
            else if (Starts(L"<![CDATA["))
            {
                SkipPast(L"]]>", L"CDATA section");
                if (!m_error.empty())
                    return nullptr;
            }
            else if (Starts(L"</"))
            {
                Next();
                Next();
                std::wstring end = Name();
                SkipBlanks();
                // Element names must match exactly, including case, unlike attribute names.
                if (end != node->name || Peek() != L'>')
                {
                    wchar_t buf[32];
                    swprintf(buf, 32, L"%d", node->line);
                    SetError(L"closing tag </" + end + L"> does not match <" + node->name + L"> opened at line " + buf);
                    return nullptr;
                }
                Next();
                return node;
            }
            else if (Peek() == L'<')
            {
                auto child = Element();
                if (!child)
                    return nullptr;
                node->children.push_back(std::move(child));
            }
            else if (Peek() == L'&')
            {
                // The decoded text is dropped, but a malformed reference between elements still
                // fails the parse.
                std::wstring dummy;
                if (!Reference(dummy))
                    return nullptr;
            }
            else
                Next();
        }
    }

    const std::wstring& m_text;
    size_t m_pos;
    int m_line;
    std::wstring m_error;
};

} // namespace

std::unique_ptr<SkinXmlNode> ParseSkinXml(const std::wstring& text, std::wstring& error)
{
    Parser p(text);
    return p.Document(error);
}

// Accepts UTF-16 little-endian with a byte order mark, or UTF-8 with or without one.
std::unique_ptr<SkinXmlNode> LoadSkinXmlFile(const wchar_t* path, std::wstring& error)
{
    if (!path || !path[0])
    {
        error = L"no file name";
        return nullptr;
    }
    HANDLE f = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (f == INVALID_HANDLE_VALUE)
    {
        error = L"file not found";
        return nullptr;
    }
    LARGE_INTEGER size;
    // The size limit also keeps the later casts of the length to DWORD and int within range.
    if (!::GetFileSizeEx(f, &size) || size.QuadPart > 8 * 1024 * 1024)
    {
        ::CloseHandle(f);
        error = L"file cannot be read or is larger than 8 MB";
        return nullptr;
    }
    std::string bytes((size_t)size.QuadPart, '\0');
    DWORD got = 0;
    // An empty file skips the read and reaches the parser as empty text, which reports that there
    // is no top-level element.
    BOOL ok = bytes.empty() || ::ReadFile(f, &bytes[0], (DWORD)bytes.size(), &got, NULL);
    ::CloseHandle(f);
    if (!ok || got != bytes.size())
    {
        error = L"file cannot be read";
        return nullptr;
    }
    std::wstring text;
    // The bytes FF FE mark UTF-16 in the platform's own byte order, so the rest is copied
    // unconverted; an odd last byte is dropped by the division.
    if (bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFF && (unsigned char)bytes[1] == 0xFE)
        text.assign((const wchar_t*)(bytes.data() + 2), (bytes.size() - 2) / 2);
    else
    {
        size_t start = (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) ? 3 : 0;
        // The first call validates the bytes and returns the length, the second converts. Zero is
        // an error only when there was something to convert.
        int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data() + start, (int)(bytes.size() - start),
                                      NULL, 0);
        if (n <= 0 && bytes.size() > start)
        {
            error = L"file is not UTF-8 text";
            return nullptr;
        }
        text.resize(n);
        if (n)
            ::MultiByteToWideChar(CP_UTF8, 0, bytes.data() + start, (int)(bytes.size() - start), &text[0], n);
    }
    return ParseSkinXml(text, error);
}

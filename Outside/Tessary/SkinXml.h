// A small XML reader for skin files: elements, attributes, comments and the
// five named and numeric character references; UTF-8 (with or without a BOM)
// or UTF-16 LE with a BOM. Errors carry the line they were found on.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct SkinXmlNode
{
    std::wstring name;
    std::vector<std::pair<std::wstring, std::wstring>> attrs;
    std::vector<std::unique_ptr<SkinXmlNode>> children;
    int line = 0;

    // The attribute's value, or null when the element has none of that name (case-insensitive).
    const std::wstring* Attr(const wchar_t* key) const;
};

// Parses text; on failure returns null and sets error to "line N: what".
std::unique_ptr<SkinXmlNode> ParseSkinXml(const std::wstring& text, std::wstring& error);
// Reads and parses a file; error says why when it returns null.
std::unique_ptr<SkinXmlNode> LoadSkinXmlFile(const wchar_t* path, std::wstring& error);

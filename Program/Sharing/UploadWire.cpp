/*
 * Builds the text pieces of a multipart upload and picks the size of its next chunk. One boundary
 * from MakeBoundary has to serve the headers, every part and the closing delimiter, or the
 * receiver cannot split the body. The Atom part comes first, then each file's header followed by
 * its bytes, then the closing delimiter. Missing fields become empty text.
 */
#include "Program/Sharing/UploadWire.h"

#include <stdio.h>

#include <ntsecapi.h>

namespace {

const char kCrLf[] = "\r\n";

std::string Field(const CUploadFieldMap& fields, const char* name)
{
    CUploadFieldMap::const_iterator it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

bool HasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

// Two 16-bit numbers; the system's random source, so that threads started
// one after another never repeat a boundary.
void RandomWords(USHORT* words)
{
    if (RtlGenRandom(words, 2 * sizeof(USHORT)))
        return;
    static LONG s_counter = 0;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Used only if the system source fails. The counter separates two calls that read the same
    // tick value, and the interlocked increment gives each thread its own number.
    DWORD mixed = (DWORD)now.LowPart * 2654435761u ^ (DWORD)InterlockedIncrement(&s_counter) * 40503u;
    words[0] = (USHORT)mixed;
    words[1] = (USHORT)(mixed >> 16);
}

} // namespace

std::string CUploadWire::MakeBoundary()
{
    USHORT words[2];
    RandomWords(words);
    char text[16];
    // The two dashes are part of the boundary itself, so a delimiter line starts with four. Ten
    // characters and the terminator fit the buffer.
    snprintf(text, sizeof(text), "--%04X%04X", words[0], words[1]);
    return text;
}

std::string CUploadWire::XmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // Each input byte is examined once, so inserted entities are not escaped again, but text
    // already escaped is: "&lt;" becomes "&amp;lt;". UTF-8 multibyte sequences pass through
    // unchanged.
    for (char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string CUploadWire::AtomEntry(const CUploadFieldMap& fields, const std::string& schemaNamespace)
{
    std::string e;
    e += "<?xml version=\"1.0\"  encoding=\"UTF-8\" standalone=\"no\"?>\r\n";
    e += "<entry xmlns=\"http://www.w3.org/2005/Atom\" \txmlns:media=\"http://search.yahoo.com/mrss/\" \txmlns:yt=\"";
    e += XmlEscape(schemaNamespace) + "\">\r\n";
    e += "\t<media:group>\r\n";
    e += "\t\t<media:title type=\"plain\">" + XmlEscape(Field(fields, "video_title")) + "</media:title>\r\n";
    e += "\t\t<media:description type=\"plain\">" + XmlEscape(Field(fields, "video_description")) +
         "</media:description>\r\n";
    e += "\t\t<media:category scheme=\"" + XmlEscape(Field(fields, "category_scheme")) + "\">" +
         XmlEscape(Field(fields, "video_category")) + "</media:category>\r\n";
    e += "\t\t<media:keywords>" + XmlEscape(Field(fields, "video_tags")) + "</media:keywords>\r\n";
    // Only the exact text "true" marks the entry private; "TRUE" or "1" does not.
    if (Field(fields, "privacy") == "true")
        e += "\t\t<yt:private/>\r\n";
    e += "\t</media:group>\r\n";
    e += "</entry>\r\n";
    return e;
}

bool CUploadWire::RequestHeaders(const CUploadFieldMap& fields, const std::string& slugUtf8,
                                 const std::string& boundary, std::string& out)
{
    std::string token = Field(fields, "auth_token");
    std::string key = Field(fields, "developer_key");
    // Tested before out is assigned, so a refusal leaves the caller's string as it was.
    if (HasLineBreak(token) || HasLineBreak(key) || HasLineBreak(slugUtf8) || HasLineBreak(boundary))
        return false;
    out = "Authorization: GoogleLogin auth=" + token + kCrLf;
    out += "X-GData-Key: key=" + key + kCrLf;
    out += "Slug: " + slugUtf8 + kCrLf;
    out += "Content-Type: multipart/related; boundary=" + boundary;
    return true;
}

std::string CUploadWire::AtomPart(const std::string& boundary, const std::string& atom)
{
    // The empty line ends the part's headers; the last CR LF belongs to the delimiter that
    // follows.
    return "--" + boundary + kCrLf + "Content-Type: application/atom+xml; charset=UTF-8" + kCrLf + kCrLf + atom +
           kCrLf;
}

std::string CUploadWire::FilePartHeader(const std::string& boundary, const std::string& contentType)
{
    return "--" + boundary + kCrLf + "Content-Type: " + contentType + kCrLf + "Content-Transfer-Encoding: binary" +
           kCrLf + kCrLf;
}

std::string CUploadWire::ClosingDelimiter(const std::string& boundary)
{
    // Brings no CR LF of its own, so one must precede it after the last file's bytes.
    return "--" + boundary + "--";
}

std::string CUploadWire::RequestPath(const std::string& path, const CUploadFieldMap& fields)
{
    return path + "?client=" + Field(fields, "client_id");
}

DWORD CUploadWire::NextChunkSize(DWORD chunk, DWORD elapsedMs)
{
    // Starting at 32768, nine fast writes reach the 16 MiB limit, where the size stays.
    if (elapsedMs < 500)
        return chunk < kMaxChunk ? chunk * 2 : chunk;
    // 65536 halves to 32768, which a further slow write leaves unchanged.
    if (elapsedMs > 1250)
        return chunk / 2 >= kMinChunk ? chunk / 2 : kMinChunk;
    return chunk;
}

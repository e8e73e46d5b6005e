// The texts of one multipart/related upload: boundary, request headers, the
// Atom entry with the video's metadata and the part delimiters.
#pragma once

#include <windows.h>

#include <string>

#include "Program/Sharing/UploadRequest.h"

class CUploadWire
{
public:
    // "--" and eight upper-case hexadecimal digits, fresh on every call.
    static std::string MakeBoundary();
    // The five characters that XML reserves as their predefined entities.
    static std::string XmlEscape(const std::string& text);
    // The Atom entry built from the fields, every line ending in CR LF.
    static std::string AtomEntry(const CUploadFieldMap& fields, const std::string& schemaNamespace);
    // The request headers, CR LF between lines and none after the last; FALSE
    // when a value would break a header line (a CR or LF in it).
    static bool RequestHeaders(const CUploadFieldMap& fields, const std::string& slugUtf8,
                               const std::string& boundary, std::string& out);
    static std::string AtomPart(const std::string& boundary, const std::string& atom);
    static std::string FilePartHeader(const std::string& boundary, const std::string& contentType);
    static std::string ClosingDelimiter(const std::string& boundary);
    // The request path: the URL path, "?client=" and the client id.
    static std::string RequestPath(const std::string& path, const CUploadFieldMap& fields);

    // The next chunk after a write that took elapsedMs: doubled below 500 ms
    // (up to 16 MiB), halved above 1250 ms (down to 32 KiB), else unchanged.
    enum { kMinChunk = 32768, kMaxChunk = 0x1000000 };
    static DWORD NextChunkSize(DWORD chunk, DWORD elapsedMs);
};

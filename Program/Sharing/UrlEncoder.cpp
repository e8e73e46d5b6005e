/*
 * Turns text into percent-encoded form byte by byte; CYouTubeService::BuildLoginForm sends the
 * address and the password through it.
 */
#include "Program/Sharing/UrlEncoder.h"

#include <string.h>

std::string CUrlEncoder::Encode(const std::string& text)
{
    static const char kReserved[] = "\"<>%\\^[]`+$,@:;/!#?=&";
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char c : text)
    {
        // Read as signed, bytes from 0x80 up are negative and fall below 0x21: 0xFC becomes "%FC".
        signed char s = (signed char)c;
        if (s < 0x21 || s > 0x7A || strchr(kReserved, c))
        {
            unsigned char b = (unsigned char)c;
            out += '%';
            out += kDigits[b >> 4];
            out += kDigits[b & 0xF];
        }
        else
            out += c;
    }
    return out;
}

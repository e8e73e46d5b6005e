// Percent-encoding of form values: reserved characters, control characters,
// the blank and every byte above 'z' become "%" and two upper-case digits.
#pragma once

#include <string>

class CUrlEncoder
{
public:
    static std::string Encode(const std::string& text);
};

// The recycle bin as the shell lists it, and a guard that takes a test's own
// files out of it again (they are erased, not restored).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace LibraryTest
{

// The display names (file names) of the items in the recycle bin.
std::vector<std::wstring> RecycleBinNames();

class CRecycleBinGuard
{
public:
    // names: file names (without folder) that the test sends to the bin; they
    // must be unique to the test.
    explicit CRecycleBinGuard(std::vector<std::wstring> names) : m_names(std::move(names)) { Erase(); }
    ~CRecycleBinGuard() { Erase(); }
    CRecycleBinGuard(const CRecycleBinGuard&) = delete;
    CRecycleBinGuard& operator=(const CRecycleBinGuard&) = delete;

    bool Holds(const std::wstring& name) const;

private:
    void Erase();
    std::vector<std::wstring> m_names;
};

} // namespace LibraryTest

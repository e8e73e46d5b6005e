// What this process holds: its open handles and its private bytes, for tests that check that a
// long run of work gives back what it takes.
#pragma once
#include <windows.h>
#include <psapi.h>
#include <wchar.h>

#include <string>

namespace VeilcastTest
{

// Calls visit for every open handle. Wine 8's GetProcessHandleCount answers 0, so the handle
// table is walked: handle values are multiples of 4, handed out from the lowest free one.
template <class Visit> void ForEachHandle(Visit visit)
{
    DWORD misses = 0;
    for (ULONG_PTR value = 4; misses < 4096; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            visit(reinterpret_cast<HANDLE>(value));
            misses = 0;
        } else {
            ++misses;
        }
    }
}

inline DWORD HandleCount()
{
    DWORD count = 0;
    ForEachHandle([&count](HANDLE) { ++count; });
    return count;
}

// The open handles but the registry keys of the system device enumerator. Wine 8's enumerator
// leaves one key open for every device it lists, and its own ActiveMovie\devenum key of the
// user once that exists, at each enumeration in any program (a bare CreateClassEnumerator and
// walk of the monikers shows it); those are not the caller's to close.
inline DWORD HandleCountBesideDeviceKeys()
{
    typedef LONG(NTAPI * QueryObject)(HANDLE, int, PVOID, ULONG, PULONG);
    static const QueryObject query =
        reinterpret_cast<QueryObject>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject"));
    const WCHAR deviceKeys[] = L"\\{860BB310-5D01-11D0-BD3B-00A0C911CE86}\\Instance\\";
    const WCHAR enumeratorKey[] = L"\\Software\\Microsoft\\ActiveMovie\\devenum";
    DWORD count = 0;
    ForEachHandle([&](HANDLE handle) {
        // OBJECT_NAME_INFORMATION: a UNICODE_STRING and the text after it.
        union { BYTE bytes[2048]; struct { USHORT length, room; WCHAR* text; } name; } info = {};
        ULONG size = 0;
        if (query != NULL && query(handle, 1, &info, sizeof(info) - sizeof(WCHAR), &size) >= 0 &&
            info.name.text != NULL) {
            std::wstring name(info.name.text, info.name.length / sizeof(WCHAR));
            if (_wcsnicmp(name.c_str(), L"\\REGISTRY\\", 10) == 0 &&
                (wcsstr(name.c_str(), deviceKeys) != NULL || wcsstr(name.c_str(), enumeratorKey) != NULL))
                return;
        }
        ++count;
    });
    return count;
}

// The process's private (committed, unshared) bytes.
inline SIZE_T PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof(counters)))
        return 0;
    return counters.PrivateUsage;
}

} // namespace VeilcastTest

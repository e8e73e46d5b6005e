// Quirkset.dll loaded from the deliverables' folder and called through its
// export, on fake device keys of the imaging class in the prefix.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Program/tests/RegistrySandbox.h"
#include "Program/tests/ScratchFolder.h"
#include "Quirkset/ImagingDeviceFlags.h"

namespace {

typedef int(WINAPI* PFN_QUIRKSET)();

// Fake device keys are named with this prefix, so that one left by a crashed
// run is swept before the next, never a real device's key.
const wchar_t kFakePrefix[] = L"ValdrexTest_";
// A class of other devices (sound, video and game controllers).
const wchar_t kOtherClassKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E96C-E325-11CE-BFC1-08002BE10318}";

#define WIDE_(text) L##text
#define WIDE(text) WIDE_(text)

std::wstring ImagingClassKey()
{
    return WIDE(QS_IMAGING_CLASS_KEY);
}

// Fake device keys under the imaging class and one under another class, all
// removed again when the guard ends (and keys of the other class's path that
// the guard had to make).
class CDeviceKeysGuard
{
public:
    CDeviceKeysGuard() : m_bMadeOtherClass(false)
    {
        __Sweep(ImagingClassKey());
        __Sweep(kOtherClassKey);
    }
    ~CDeviceKeysGuard()
    {
        __Sweep(ImagingClassKey());
        __Sweep(kOtherClassKey);
        if (m_bMadeOtherClass)
            SHDeleteKeyW(HKEY_LOCAL_MACHINE, kOtherClassKey);
    }
    CDeviceKeysGuard(const CDeviceKeysGuard&) = delete;
    CDeviceKeysGuard& operator=(const CDeviceKeysGuard&) = delete;

    // Key path of a fake device of the imaging class.
    static std::wstring Device(const std::wstring& name) { return ImagingClassKey() + L"\\" + kFakePrefix + name; }
    static std::wstring OtherDevice() { return std::wstring(kOtherClassKey) + L"\\" + kFakePrefix + L"Other"; }

    bool Add(const std::wstring& path)
    {
        HKEY h = NULL;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &h, NULL) !=
            ERROR_SUCCESS)
            return false;
        RegCloseKey(h);
        return true;
    }
    bool AddOther()
    {
        HKEY h = NULL;
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kOtherClassKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &h, &disposition) !=
            ERROR_SUCCESS)
            return false;
        RegCloseKey(h);
        m_bMadeOtherClass = m_bMadeOtherClass || disposition == REG_CREATED_NEW_KEY;
        return Add(OtherDevice());
    }

    // Subkeys of the imaging class that are no fake device of a test.
    static std::vector<std::wstring> RealDevices()
    {
        std::vector<std::wstring> names;
        for (const std::wstring& n : __Names(ImagingClassKey()))
            if (n.compare(0, wcslen(kFakePrefix), kFakePrefix) != 0)
                names.push_back(n);
        return names;
    }

private:
    static std::vector<std::wstring> __Names(const std::wstring& key)
    {
        std::vector<std::wstring> names;
        HKEY h = NULL;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
            return names;
        WCHAR name[256];
        for (DWORD i = 0;; ++i)
        {
            DWORD cch = 256;
            if (RegEnumKeyExW(h, i, name, &cch, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
                break;
            names.push_back(name);
        }
        RegCloseKey(h);
        return names;
    }
    static void __Sweep(const std::wstring& key)
    {
        for (const std::wstring& n : __Names(key))
            if (n.compare(0, wcslen(kFakePrefix), kFakePrefix) == 0)
                SHDeleteKeyW(HKEY_LOCAL_MACHINE, (key + L"\\" + n).c_str());
    }

    bool m_bMadeOtherClass;
};

// Quirkset.dll and its export.
class CLoadedQuirkset
{
public:
    CLoadedQuirkset() : m_module(L"Quirkset.dll"), m_pfn((PFN_QUIRKSET)m_module.Export("Quirkset")) {}

    const CDeliverableModule& Module() const { return m_module; }
    int Call() const { return m_pfn ? m_pfn() : -2; }
    bool IsBound() const { return m_pfn != NULL; }

private:
    CDeliverableModule m_module;
    PFN_QUIRKSET m_pfn;
};

bool IsFlagged(const std::wstring& device)
{
    RawValue v = ReadRaw(HKEY_LOCAL_MACHINE, device.c_str(), L"UvcFlags");
    return v.bFound && v.dwType == REG_DWORD && v.data.size() == 4 && *(const DWORD*)v.data.data() == QS_UVC_FLAGS;
}

// A value's bytes: UTF-16 text as the registry keeps it, or raw bytes.
std::basic_string<BYTE> Text(const std::wstring& text)
{
    return std::basic_string<BYTE>((const BYTE*)text.c_str(), (text.size() + 1) * sizeof(WCHAR));
}
std::basic_string<BYTE> Bytes(const void* data, size_t count)
{
    return std::basic_string<BYTE>((const BYTE*)data, count);
}

struct DeviceCase
{
    const char* what;
    std::wstring name;
    bool hasInfPath;
    DWORD type;
    std::basic_string<BYTE> data;
    bool written;
    // The text in data is stored without its terminator.
    bool unterminated = false;
};

// A name that makes the device key's path exactly 259 characters, and one
// that begins with it: a path cut at 260 characters would name the first.
const std::wstring kLongName = std::wstring(259 - strlen(QS_IMAGING_CLASS_KEY "\\") - wcslen(kFakePrefix), L'L');

std::vector<DeviceCase> Devices()
{
    DWORD zero = 0;
    return {
        {"camera driver", L"Usb", true, REG_SZ, Text(L"usbvideo.inf"), true},
        {"no InfPath", L"NoInf", false, REG_NONE, {}, true},
        {"DV driver", L"Dv", true, REG_SZ, Text(L"msdv.inf"), false},
        {"DV driver in upper case", L"DvUpper", true, REG_SZ, Text(L"MSDV.INF"), false},
        {"DV driver, expandable text", L"DvExpand", true, REG_EXPAND_SZ, Text(L"MsDv.Inf"), false},
        {"DV name without terminator", L"DvOpen", true, REG_SZ, Text(L"msdv.inf"), true, true},
        {"DV name as binary", L"DvBinary", true, REG_BINARY, Bytes("msdv.inf", 9), true},
        {"number", L"DvDword", true, REG_DWORD, Bytes(&zero, 4), true},
        {"empty text", L"EmptyInf", true, REG_SZ, {}, true},
        {"DV name with a blank", L"DvBlank", true, REG_SZ, Text(L"msdv.inf "), true},
        {"DV name inside another", L"OemDv", true, REG_SZ, Text(L"oemmsdv.inf"), true},
        {"InfPath longer than its buffer", L"LongInf", true, REG_SZ, Text(std::wstring(300, L'x') + L"msdv.inf"), true},
        {"path of 259 characters", kLongName, false, REG_NONE, {}, true},
        {"path beyond 259 characters", kLongName + L"MMMMMMMM", false, REG_NONE, {}, true},
    };
}

class QuirksetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The prefix has no imaging devices of its own, so every count below is exact.
        ASSERT_TRUE(CDeviceKeysGuard::RealDevices().empty());
        ASSERT_TRUE(m_quirkset.IsBound()) << GetLastError();
    }

    CDeviceKeysGuard m_keys;
    CLoadedQuirkset m_quirkset;
};

} // namespace

TEST(QuirksetModuleTest, ExportsTheFunctionByNameAsOrdinalOne)
{
    CLoadedQuirkset quirkset;
    ASSERT_NE(quirkset.Module().Get(), (HMODULE)NULL) << GetLastError();
    FARPROC byName = quirkset.Module().Export("Quirkset");
    ASSERT_NE(byName, (FARPROC)NULL);
    EXPECT_EQ(quirkset.Module().Export(MAKEINTRESOURCEA(1)), byName);
}

TEST_F(QuirksetTest, MarksEveryImagingDeviceButDvCameras)
{
    std::vector<DeviceCase> devices = Devices();
    int expected = 0;
    for (const DeviceCase& d : devices)
    {
        SCOPED_TRACE(d.what);
        std::wstring key = CDeviceKeysGuard::Device(d.name);
        ASSERT_TRUE(m_keys.Add(key));
        if (d.unterminated)
        {
            ASSERT_TRUE(WriteRawText(HKEY_LOCAL_MACHINE, key.c_str(), L"InfPath", (LPCWSTR)d.data.c_str(), false));
        }
        else if (d.hasInfPath)
        {
            ASSERT_TRUE(WriteRaw(HKEY_LOCAL_MACHINE, key.c_str(), L"InfPath", d.type, d.data.data(), (DWORD)d.data.size()));
        }
        expected += d.written ? 1 : 0;
    }
    ASSERT_TRUE(m_keys.AddOther());

    for (int call = 1; call <= 2; ++call)
    {
        SCOPED_TRACE(call == 1 ? "first call" : "second call");
        EXPECT_EQ(m_quirkset.Call(), expected);
        for (const DeviceCase& d : devices)
        {
            SCOPED_TRACE(d.what);
            std::wstring key = CDeviceKeysGuard::Device(d.name);
            EXPECT_EQ(IsFlagged(key), d.written);
            if (!d.written)
            {
                EXPECT_FALSE(ReadRaw(HKEY_LOCAL_MACHINE, key.c_str(), L"UvcFlags").bFound);
            }
            RawValue inf = ReadRaw(HKEY_LOCAL_MACHINE, key.c_str(), L"InfPath");
            EXPECT_EQ(inf.bFound, d.hasInfPath) << "InfPath is only read";
        }
        EXPECT_FALSE(ReadRaw(HKEY_LOCAL_MACHINE, CDeviceKeysGuard::OtherDevice().c_str(), L"UvcFlags").bFound)
            << "devices of other classes are left alone";
    }
}

TEST_F(QuirksetTest, EarlierFlagsAreReplacedOnlyOutsideDvCameras)
{
    std::wstring camera = CDeviceKeysGuard::Device(L"Camera");
    std::wstring dv = CDeviceKeysGuard::Device(L"Dv");
    std::wstring text = CDeviceKeysGuard::Device(L"TextFlags");
    ASSERT_TRUE(m_keys.Add(camera));
    ASSERT_TRUE(m_keys.Add(dv));
    ASSERT_TRUE(m_keys.Add(text));
    ASSERT_TRUE(WriteRawDword(HKEY_LOCAL_MACHINE, camera.c_str(), L"UvcFlags", 3));
    ASSERT_TRUE(WriteRawText(HKEY_LOCAL_MACHINE, dv.c_str(), L"InfPath", L"msdv.inf"));
    ASSERT_TRUE(WriteRawDword(HKEY_LOCAL_MACHINE, dv.c_str(), L"UvcFlags", 5));
    ASSERT_TRUE(WriteRawText(HKEY_LOCAL_MACHINE, text.c_str(), L"UvcFlags", L"7"));

    EXPECT_EQ(m_quirkset.Call(), 2);
    EXPECT_TRUE(IsFlagged(camera));
    EXPECT_TRUE(IsFlagged(text)) << "a text value becomes the number";
    RawValue kept = ReadRaw(HKEY_LOCAL_MACHINE, dv.c_str(), L"UvcFlags");
    ASSERT_TRUE(kept.bFound);
    EXPECT_EQ(*(const DWORD*)kept.data.data(), 5u);
}

// The prefix has the imaging class key; its absence, and an empty class, are
// made for this process alone by mapping HKEY_LOCAL_MACHINE onto a fresh key.
TEST(QuirksetClassKeyTest, NoClassKeyGivesMinusOneAndAnEmptyClassZero)
{
    CLoadedQuirkset quirkset;
    ASSERT_TRUE(quirkset.IsBound());
    CRegistrySandbox sandbox(false);
    ASSERT_TRUE(sandbox.IsActive());
    EXPECT_EQ(quirkset.Call(), -1);

    HKEY h = NULL;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, ImagingClassKey().c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &h, NULL),
              ERROR_SUCCESS);
    RegCloseKey(h);
    EXPECT_EQ(quirkset.Call(), 0);
}

/*
 * Describes the test cameras, stores them in the registry, and reads and writes the switches that
 * steer them. Capability and control lists are structs in memory and text in the registry:
 * RegisterDevice writes them through FormatCaps and FormatControls, and ParseCaps and
 * ParseControls read such text, so each pair must change together. Registrations live under
 * HKEY_CLASSES_ROOT, while the switches have a key per device under HKEY_CURRENT_USER. COM must be
 * initialised on the calling thread before RegisterDevice.
 */
#include "TestSupport/Core/TestCameraDevice.h"

#include "TestSupport/Core/TestCameraIds.h"

#include <dshow.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

namespace TestCamera
{

// A const at namespace scope has internal linkage by default; the extern declarations in the
// header included above are what make these names visible to other source files.
const wchar_t kDefaultDeviceName[] = L"Valdrex Test Camera";

const wchar_t kValueDevicePath[] = L"DevicePath";
const wchar_t kValueDevice[] = L"ValdrexDevice";
const wchar_t kValueCaps[] = L"ValdrexCaps";
const wchar_t kValueStillCaps[] = L"ValdrexStillCaps";
const wchar_t kValueFeatures[] = L"ValdrexFeatures";
const wchar_t kValueCapsSize[] = L"ValdrexCapsSize";
const wchar_t kValueControls[] = L"ValdrexControls";

const wchar_t kSwitchRoot[] = L"Software\\Valdrex\\TestCamera";
const wchar_t kSwitchRefuseConnect[] = L"RefuseConnect";
const wchar_t kSwitchFailRun[] = L"FailRun";
const wchar_t kSwitchStopDelivering[] = L"StopDelivering";
const wchar_t kSwitchDeviceError[] = L"DeviceError";
const wchar_t kSwitchStillButton[] = L"StillButton";
const wchar_t kSwitchIgnoreTrigger[] = L"IgnoreTrigger";
const wchar_t kSwitchStaticBody[] = L"StaticBody";

const SIZE kStandardSizes[7] = {{160, 120}, {176, 144}, {320, 240}, {352, 288},
                                {640, 480}, {800, 600}, {1280, 720}};

namespace
{

// Must name the same category as CLSID_VideoInputDeviceCategory: the mapper registers under that
// one, and RegisterDevice then opens the key through a path built from this text.
const wchar_t kCategoryText[] = L"{860BB310-5D01-11D0-BD3B-00A0C911CE86}";

// Turns a rate into 100 ns units, rounded to nearest: 30 fps gives 333333 and 15 fps gives 666667.
// A rate of zero or below gives 0 and never reaches the division.
REFERENCE_TIME IntervalFromFps(double fps)
{
    if (fps <= 0)
        return 0;
    return (REFERENCE_TIME)floor(10000000.0 / fps + 0.5);
}

std::wstring FpsText(REFERENCE_TIME interval)
{
    // An interval of 333333 gives about 30.00003, which lies within 0.001 of 30 and so prints as
    // "30"; parsing that gives 333333 again. Without the tolerance the rounding of the interval
    // would show in the text.
    double fps = interval > 0 ? 10000000.0 / (double)interval : 0;
    wchar_t buf[32];
    // Whole rates print as integers; others with enough digits to give the same interval back.
    if (fabs(fps - floor(fps + 0.5)) < 1e-3)
        swprintf(buf, 32, L"%d", (int)floor(fps + 0.5));
    else
        swprintf(buf, 32, L"%.6g", fps);
    return buf;
}

// Folds each lowercased character into the hash in FNV-1a fashion, XOR first and then multiply,
// with unsigned overflow wrapping as the language defines. Names that differ only in case share a
// hash, which suits registry keys, as their names ignore case too.
unsigned NameHash(const std::wstring& name)
{
    unsigned h = 2166136261u;
    for (wchar_t c : name)
    {
        h ^= (unsigned)towlower(c);
        h *= 16777619u;
    }
    return h;
}

CaptureCap Cap(PixelFormat f, int w, int h, double fps, double maxFps)
{
    CaptureCap c;
    c.format = f;
    c.width = w;
    c.height = h;
    c.frameInterval = IntervalFromFps(fps);
    c.minInterval = IntervalFromFps(maxFps);
    c.maxInterval = 10000000;
    return c;
}

DeviceSpec MakeDevice(const wchar_t* name, const std::vector<PixelFormat>& formats, int pid)
{
    DeviceSpec d;
    d.name = name;
    for (PixelFormat f : formats)
    {
        std::vector<CaptureCap> caps = StandardCaps(f);
        d.caps.insert(d.caps.end(), caps.begin(), caps.end());
    }
    d.stillCaps = StandardStillCaps(formats);
    wchar_t path[256];
    swprintf(path, 256, L"\\\\?\\usb#vid_fedc&pid_%04x&mi_00#7&2b4f1c3&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global",
             pid);
    d.devicePath = path;
    return d;
}

} // namespace

bool CaptureCap::operator==(const CaptureCap& o) const
{
    return format == o.format && width == o.width && height == o.height && frameInterval == o.frameInterval &&
           minInterval == o.minInterval && maxInterval == o.maxInterval && videoInfo2 == o.videoInfo2;
}

std::wstring DeviceSpec::DevicePath() const
{
    if (!devicePath.empty())
        return devicePath;
    wchar_t path[256];
    // The modulus keeps the product id within 0x1000..0xFFFE: four hex digits, and clear of the
    // 0x0a01..0x0a04 that BuiltInDevices uses. The full hash follows in the instance part, so two
    // names that share an id still get different paths unless their whole hashes are equal.
    unsigned h = NameHash(name);
    swprintf(path, 256,
             L"\\\\?\\usb#vid_fedc&pid_%04x&mi_00#8&%08x&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global",
             0x1000 + (h % 0xEFFF), h);
    return path;
}

// Writes a limit only when ParseCaps would not assume it: a 640 x 480 YUY2 entry with both
// frameInterval and minInterval at 333333 and maxInterval at 10000000 becomes "YUY2 640x480@30".
std::wstring FormatCaps(const std::vector<CaptureCap>& caps)
{
    std::wstring out;
    for (const CaptureCap& c : caps)
    {
        if (!out.empty())
            out += L';';
        wchar_t buf[64];
        swprintf(buf, 64, L"%ls %dx%d@", TestPattern::FormatName(c.format), c.width, c.height);
        out += buf;
        out += FpsText(c.frameInterval);
        // The words name rates and the fields name intervals, so max= carries minInterval and min=
        // carries maxInterval.
        if (c.minInterval != c.frameInterval)
            out += L" max=" + FpsText(c.minInterval);
        if (c.maxInterval != 10000000)
            out += L" min=" + FpsText(c.maxInterval);
        if (c.videoInfo2)
            out += L" vi2";
    }
    return out;
}

// All or nothing: entries gather in a local list, and *caps is replaced only once the whole text
// has parsed. A null caps just checks the text. Empty text is valid and gives an empty list.
bool ParseCaps(const std::wstring& text, std::vector<CaptureCap>* caps)
{
    std::vector<CaptureCap> result;
    size_t pos = 0;
    // The bound is <= so that empty text, or the position just past a trailing ';', still gets a
    // pass; substr accepts a start equal to the size. The end == text.size() tests leave the loop
    // after the last entry.
    while (pos <= text.size())
    {
        size_t end = text.find(L';', pos);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring entry = text.substr(pos, end - pos);
        pos = end + 1;

        // Tokens separated by spaces.
        std::vector<std::wstring> tokens;
        size_t i = 0;
        while (i < entry.size())
        {
            while (i < entry.size() && iswspace(entry[i]))
                ++i;
            size_t j = i;
            while (j < entry.size() && !iswspace(entry[j]))
                ++j;
            if (j > i)
                tokens.push_back(entry.substr(i, j - i));
            i = j;
        }
        if (tokens.empty())
        {
            if (end == text.size())
                break;
            continue;
        }
        if (tokens.size() < 2)
            return false;
        CaptureCap c;
        c.format = TestPattern::FormatFromName(tokens[0].c_str());
        if (c.format == PixelFormat::Unknown)
            return false;
        int w = 0, h = 0;
        double fps = 30;
        wchar_t tail[64] = {};
        // n tells which parts were present: "1280x720" gives 2 and keeps 30 fps, "640x480@15"
        // gives 3 with "@15" in tail. A space before the '@' would make the rate an unknown option
        // and fail the text.
        int n = swscanf(tokens[1].c_str(), L"%dx%d%63ls", &w, &h, tail);
        if (n < 2 || w <= 0 || h <= 0)
            return false;
        if (n == 3)
        {
            if (tail[0] != L'@' || swscanf(tail + 1, L"%lf", &fps) != 1 || fps <= 0)
                return false;
        }
        c.width = w;
        c.height = h;
        c.frameInterval = IntervalFromFps(fps);
        c.minInterval = c.frameInterval;
        c.maxInterval = 10000000;
        for (size_t t = 2; t < tokens.size(); ++t)
        {
            double v = 0;
            if (tokens[t] == L"vi2")
                c.videoInfo2 = true;
            else if (swscanf(tokens[t].c_str(), L"max=%lf", &v) == 1 && v > 0)
                c.minInterval = IntervalFromFps(v);
            else if (swscanf(tokens[t].c_str(), L"min=%lf", &v) == 1 && v > 0)
                c.maxInterval = IntervalFromFps(v);
            else
                return false;
        }
        // Keeps minInterval <= frameInterval <= maxInterval whatever the options say: "@30 max=15"
        // asks for 666667 and is pulled back to 333333, and "@0.5" needs 20000000, so maxInterval
        // is raised to that.
        if (c.minInterval > c.frameInterval)
            c.minInterval = c.frameInterval;
        if (c.maxInterval < c.frameInterval)
            c.maxInterval = c.frameInterval;
        result.push_back(c);
        if (end == text.size())
            break;
    }
    if (caps)
        *caps = result;
    return true;
}

bool ControlSetting::operator==(const ControlSetting& o) const
{
    return _wcsicmp(name.c_str(), o.name.c_str()) == 0 && min == o.min && max == o.max && step == o.step &&
           def == o.def && value == o.value && caps == o.caps && flags == o.flags;
}

namespace
{

const wchar_t* const kControlNames[] = {L"Brightness", L"Contrast", L"Saturation", L"Sharpness", L"WhiteBalance",
                                        L"Gain", L"Exposure", L"Iris", L"Zoom", L"Focus"};

// Hands back the table's spelling, and leaves *canonical alone when nothing matches. AutoCapable
// compares exactly, so ParseControls has to pass it this form and not the text as typed.
bool KnownControl(const std::wstring& name, std::wstring* canonical)
{
    for (const wchar_t* n : kControlNames)
    {
        if (_wcsicmp(n, name.c_str()) == 0)
        {
            *canonical = n;
            return true;
        }
    }
    return false;
}

bool AutoCapable(const std::wstring& name)
{
    return name == L"Exposure" || name == L"Iris" || name == L"Focus" || name == L"WhiteBalance";
}

const wchar_t* CapsText(long caps)
{
    return caps == 1 ? L"auto" : (caps == 2 ? L"manual" : L"both");
}

} // namespace

// Spells out every field, so the text does not lean on the defaults that ParseControls fills in.
// Any flags value other than 1 is written as manual.
std::wstring FormatControls(const std::vector<ControlSetting>& controls)
{
    std::wstring out;
    for (const ControlSetting& c : controls)
    {
        if (!out.empty())
            out += L';';
        wchar_t buf[160];
        swprintf(buf, 160, L"%ls %ld..%ld step=%ld default=%ld value=%ld %ls caps=%ls", c.name.c_str(), c.min, c.max,
                 c.step, c.def, c.value, c.flags == 1 ? L"auto" : L"manual", CapsText(c.caps));
        out += buf;
    }
    return out;
}

bool ParseControls(const std::wstring& text, std::vector<ControlSetting>* controls)
{
    std::vector<ControlSetting> result;
    size_t pos = 0;
    while (pos <= text.size())
    {
        size_t end = text.find(L';', pos);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring entry = text.substr(pos, end - pos);
        pos = end + 1;
        std::vector<std::wstring> tokens;
        size_t i = 0;
        while (i < entry.size())
        {
            while (i < entry.size() && iswspace(entry[i]))
                ++i;
            size_t j = i;
            while (j < entry.size() && !iswspace(entry[j]))
                ++j;
            if (j > i)
                tokens.push_back(entry.substr(i, j - i));
            i = j;
        }
        if (tokens.empty())
        {
            if (end == text.size())
                break;
            continue;
        }
        ControlSetting c;
        if (tokens.size() < 2 || !KnownControl(tokens[0], &c.name))
            return false;
        if (swscanf(tokens[1].c_str(), L"%ld..%ld", &c.min, &c.max) != 2 || c.max < c.min)
            return false;
        c.caps = AutoCapable(c.name) ? 3 : 2;
        // These record what the text gave, since 0 is a legal default or value and cannot mark a
        // missing one.
        bool haveDef = false, haveValue = false, haveMode = false;
        for (size_t t = 2; t < tokens.size(); ++t)
        {
            const std::wstring& k = tokens[t];
            long v = 0;
            if (swscanf(k.c_str(), L"step=%ld", &v) == 1 && v > 0)
                c.step = v;
            else if (swscanf(k.c_str(), L"default=%ld", &v) == 1)
            {
                c.def = v;
                haveDef = true;
            }
            else if (swscanf(k.c_str(), L"value=%ld", &v) == 1)
            {
                c.value = v;
                haveValue = true;
            }
            else if (k == L"auto" || k == L"manual")
            {
                c.flags = k == L"auto" ? 1 : 2;
                haveMode = true;
            }
            else if (k == L"caps=auto")
                c.caps = 1;
            else if (k == L"caps=manual")
                c.caps = 2;
            else if (k == L"caps=both")
                c.caps = 3;
            else
                return false;
        }
        // The default must be settled before the value, which falls back on it: "Exposure -10..-1
        // default=-5" starts at -5.
        if (!haveDef)
            c.def = c.min;
        if (!haveValue)
            c.value = c.def;
        // Waits until the loop has fixed the caps, as a caps= token may come last. Auto wins when
        // bit 1 allows it, so Focus with "caps=manual" starts in manual.
        if (!haveMode)
            c.flags = (c.caps & 1) ? 1 : 2;
        // The start mode must be one that the caps permit: "Gain 0..10 auto" fails, because Gain's
        // caps are 2, the mode is 1, and 1 & 2 is 0.
        if (c.def < c.min || c.def > c.max || c.value < c.min || c.value > c.max || !(c.flags & c.caps))
            return false;
        result.push_back(c);
        if (end == text.size())
            break;
    }
    if (controls)
        *controls = result;
    return true;
}

std::vector<CaptureCap> StandardCaps(PixelFormat format)
{
    std::vector<CaptureCap> caps;
    for (const SIZE& s : kStandardSizes)
    {
        // Compares pixel counts: 800 x 600 = 480000 exceeds 307200 and drops to 15 fps, while 640
        // x 480 equals the limit and stays at 30.
        bool slow = format == PixelFormat::YUY2 && s.cx * s.cy > 640 * 480;
        double fps = slow ? 15 : 30;
        caps.push_back(Cap(format, s.cx, s.cy, fps, fps));
    }
    return caps;
}

std::vector<CaptureCap> StandardStillCaps(const std::vector<PixelFormat>& formats)
{
    std::vector<CaptureCap> caps;
    for (PixelFormat f : formats)
    {
        caps.push_back(Cap(f, 640, 480, 30, 30));
        caps.push_back(Cap(f, 1280, 720, 30, 30));
    }
    return caps;
}

std::vector<DeviceSpec> BuiltInDevices()
{
    std::vector<DeviceSpec> list;
    list.push_back(MakeDevice(kDefaultDeviceName, {PixelFormat::RGB24, PixelFormat::YUY2, PixelFormat::MJPG}, 0x0a01));
    list.push_back(MakeDevice(L"Valdrex Test Camera RGB24", {PixelFormat::RGB24}, 0x0a02));
    list.push_back(MakeDevice(L"Valdrex Test Camera YUY2", {PixelFormat::YUY2}, 0x0a03));
    list.push_back(MakeDevice(L"Valdrex Test Camera MJPG", {PixelFormat::MJPG}, 0x0a04));
    return list;
}

DeviceSpec DefaultDevice()
{
    // Depends on BuiltInDevices keeping the kDefaultDeviceName entry first.
    return BuiltInDevices()[0];
}

std::wstring DeviceKeyPath(const std::wstring& name)
{
    return std::wstring(L"CLSID\\") + kCategoryText + L"\\Instance\\" + name;
}

std::wstring DeviceDisplayName(const std::wstring& name)
{
    return std::wstring(L"@device:sw:") + kCategoryText + L"\\" + name;
}

namespace
{

HRESULT SetString(HKEY key, const wchar_t* name, const std::wstring& value)
{
    LONG rc = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             (DWORD)((value.size() + 1) * sizeof(wchar_t)));
    return HRESULT_FROM_WIN32(rc);
}

HRESULT SetDword(HKEY key, const wchar_t* name, DWORD value)
{
    LONG rc = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    return HRESULT_FROM_WIN32(rc);
}

std::wstring SwitchKey(const std::wstring& device)
{
    return std::wstring(kSwitchRoot) + L"\\" + device;
}

} // namespace

// Works in two stages: the mapper creates the instance key, then the device's own values are added
// to it. The second stage opens the key without creating it, so it cannot run before the first.
HRESULT RegisterDevice(const DeviceSpec& spec)
{
    // The name becomes a single key component; a backslash would split it into nested keys.
    if (spec.name.empty() || spec.name.find(L'\\') != std::wstring::npos)
        return E_INVALIDARG;
    IFilterMapper2* mapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&mapper));
    if (FAILED(hr))
        return hr;
    // Clears an earlier registration of the same name. The result is ignored because on a first
    // registration there is nothing to remove.
    mapper->UnregisterFilter(&CLSID_VideoInputDeviceCategory, spec.name.c_str(), CLSID_ValdrexTestCamera);

    // One media type per distinct format of each pin.
    std::vector<const GUID*> captureTypes, stillTypes;
    // Compares GUIDs by value and keeps the order of first appearance. The stored pointers outlive
    // the lambda's arguments because FormatSubtype refers to static GUIDs.
    auto addType = [](std::vector<const GUID*>& list, PixelFormat f) {
        const GUID* g = &TestPattern::FormatSubtype(f);
        for (const GUID* e : list)
            if (IsEqualGUID(*e, *g))
                return;
        list.push_back(g);
    };
    for (const CaptureCap& c : spec.caps)
        addType(captureTypes, c.format);
    for (const CaptureCap& c : spec.stillCaps)
        addType(stillTypes, c.format);
    std::vector<REGPINTYPES> captureRegTypes, stillRegTypes;
    for (const GUID* g : captureTypes)
        captureRegTypes.push_back(REGPINTYPES{&MEDIATYPE_Video, g});
    for (const GUID* g : stillTypes)
        stillRegTypes.push_back(REGPINTYPES{&MEDIATYPE_Video, g});

    // The pin records only point into the two type vectors, so those must stay alive and unchanged
    // until RegisterFilter has returned.
    REGFILTERPINS2 pins[2] = {};
    pins[0].dwFlags = REG_PINFLAG_B_OUTPUT;
    pins[0].cInstances = 1;
    pins[0].nMediaTypes = (UINT)captureRegTypes.size();
    pins[0].lpMediaType = captureRegTypes.empty() ? nullptr : captureRegTypes.data();
    pins[0].clsPinCategory = &PIN_CATEGORY_CAPTURE;
    pins[1].dwFlags = REG_PINFLAG_B_OUTPUT;
    pins[1].cInstances = 1;
    pins[1].nMediaTypes = (UINT)stillRegTypes.size();
    pins[1].lpMediaType = stillRegTypes.empty() ? nullptr : stillRegTypes.data();
    pins[1].clsPinCategory = &PIN_CATEGORY_STILL;

    REGFILTER2 rf = {};
    rf.dwVersion = 2;
    // Keeps the filter graph manager from picking this filter by itself during automatic
    // connection; it has to be added explicitly.
    rf.dwMerit = MERIT_DO_NOT_USE;
    rf.cPins2 = spec.stillCaps.empty() ? 1 : 2;
    rf.rgPins2 = pins;

    hr = mapper->RegisterFilter(CLSID_ValdrexTestCamera, spec.FriendlyName().c_str(), nullptr,
                                &CLSID_VideoInputDeviceCategory, spec.name.c_str(), &rf);
    mapper->Release();
    if (FAILED(hr))
        return hr;

    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_CLASSES_ROOT, DeviceKeyPath(spec.name).c_str(), 0, KEY_SET_VALUE, &key);
    if (rc != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(rc);
    // The first failing write skips the rest and its code becomes the result; the key is closed
    // either way.
    hr = SetString(key, kValueDevicePath, spec.DevicePath());
    if (SUCCEEDED(hr))
        hr = SetString(key, kValueDevice, spec.name);
    if (SUCCEEDED(hr))
        hr = SetString(key, kValueCaps, FormatCaps(spec.caps));
    if (SUCCEEDED(hr))
        hr = SetString(key, kValueStillCaps, FormatCaps(spec.stillCaps));
    if (SUCCEEDED(hr))
        hr = SetDword(key, kValueFeatures, spec.features);
    if (SUCCEEDED(hr))
        hr = SetDword(key, kValueCapsSize, spec.capsSize);
    if (SUCCEEDED(hr))
        hr = SetString(key, kValueControls, FormatControls(spec.controls));
    RegCloseKey(key);
    return hr;
}

// Best effort: once the name has passed the check, failures of the mapper or of the key deletions
// are not reported.
HRESULT UnregisterDevice(const std::wstring& name)
{
    if (name.empty() || name.find(L'\\') != std::wstring::npos)
        return E_INVALIDARG;
    IFilterMapper2* mapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&mapper));
    if (SUCCEEDED(hr))
    {
        mapper->UnregisterFilter(&CLSID_VideoInputDeviceCategory, name.c_str(), CLSID_ValdrexTestCamera);
        mapper->Release();
    }
    // Whatever the mapper left behind.
    RegDeleteKeyW(HKEY_CLASSES_ROOT, DeviceKeyPath(name).c_str());
    // The switches go with the device, so a later one of the same name starts with all of them at
    // 0.
    RegDeleteKeyW(HKEY_CURRENT_USER, SwitchKey(name).c_str());
    return S_OK;
}

Switches ReadSwitches(const std::wstring& device)
{
    Switches s;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SwitchKey(device).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return s;
    struct
    {
        const wchar_t* name;
        DWORD* target;
    } values[] = {{kSwitchRefuseConnect, &s.refuseConnect}, {kSwitchFailRun, &s.failRun},
                  {kSwitchStopDelivering, &s.stopDelivering}, {kSwitchDeviceError, &s.deviceError},
                  {kSwitchStillButton, &s.stillButton}, {kSwitchIgnoreTrigger, &s.ignoreTrigger},
                  {kSwitchStaticBody, &s.staticBody}};
    for (auto& v : values)
    {
        DWORD data = 0, type = 0, size = sizeof(data);
        // A value of another type or size is ignored and its field stays 0. size is both input and
        // output of the call, so it has to be set afresh for each value, as the declaration inside
        // the loop does.
        if (RegQueryValueExW(key, v.name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) == ERROR_SUCCESS &&
            type == REG_DWORD && size == sizeof(data))
            *v.target = data;
    }
    RegCloseKey(key);
    return s;
}

// Applies the same checks as ReadSwitches to one value. The caller cannot tell an absent switch or
// a failed read from a stored 0.
DWORD ReadSwitch(const std::wstring& device, const wchar_t* value)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SwitchKey(device).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    DWORD data = 0, type = 0, size = sizeof(data);
    LONG rc = RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(data))
        return 0;
    return data;
}

// Creates the switch key on first use, so a switch can be set even before the device is
// registered.
HRESULT WriteSwitch(const std::wstring& device, const wchar_t* value, DWORD data)
{
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, SwitchKey(device).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr);
    if (rc != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(rc);
    HRESULT hr = SetDword(key, value, data);
    RegCloseKey(key);
    return hr;
}

// Deleting the whole key puts every switch back to 0 for the readers above; a key that does not
// exist counts as success.
HRESULT ClearSwitches(const std::wstring& device)
{
    LONG rc = RegDeleteKeyW(HKEY_CURRENT_USER, SwitchKey(device).c_str());
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(rc);
}

} // namespace TestCamera

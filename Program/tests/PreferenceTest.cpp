/*
 * Checks the stored settings against a table written out by hand, so a change to the program's
 * catalogue has to be repeated here. Small adapters bring the differing getters and setters to one
 * shape, and one loop takes each row through the absent, machine preset, user preset and written
 * states. The other tests cover what the loop cannot express: packing of corners, the first launch
 * answer, the messenger values and text that does not parse. Registry access goes through a
 * CRegistrySandbox, and the save folder is fetched before one is opened.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Common/RegValue.h"
#include "Program/tests/RegistrySandbox.h"

namespace {

// Carries a setting of whatever form: flags and numbers use dw, texts and secrets use s. The other
// member keeps its initial value and is ignored by Same().
struct Value
{
    DWORD dw = 0;
    std::wstring s;
};

typedef std::function<bool(Value&)> Getter;         // returns "default used"
typedef std::function<void(const Value&)> Setter;

enum Root { U, M };                // per user with fallback, machine-wide only
enum Form { FL, DW, TX, SE };      // flag, number, text, secret

// The values as the program stores them: name, form, root, key, default, written.
struct Row
{
    const wchar_t* name;
    Form form;
    Root root;
    // Kept as a function, so the path is fetched when a row is run, and a row can be told apart by
    // comparing this pointer with Product.
    LPCWSTR (*key)();
    // When false, an absent value must still be reported as default, but what the getter leaves in
    // the output is not compared.
    bool hasDefault;
    DWORD dwDef;
    const wchar_t* sDef;           // NULL with hasDefault: computed (VideoWorkFolder)
    bool written;
    Getter get;                    // empty: the catalogue's generic getter
    Setter set;                    // empty: the generic setter when written
    // The index is the "which" of Sample(). Given where the text must have a certain format, as in
    // "640 x 480", or where the program writes a fixed text.
    const wchar_t* samples[3];     // texts for machine, user, written (NULL: made up)
};

// Wraps a typed getter so that the loop can treat it like the others; the BOOL result becomes a
// plain bool meaning "default used".
Getter Text(BOOL (*fn)(CString&))
{
    return [fn](Value& v) {
        CString s;
        bool used = fn(s) != FALSE;
        v.s = s.GetString();
        return used;
    };
}
Setter SetText(void (*fn)(const CString&))
{
    return [fn](const Value& v) { fn(CString(v.s.c_str())); };
}
Getter Number(BOOL (*fn)(DWORD*))
{
    return [fn](Value& v) { return fn(&v.dw) != FALSE; };
}
Setter SetNumber(void (*fn)(DWORD))
{
    return [fn](const Value& v) { fn(v.dw); };
}
Getter Flag(BOOL (*fn)(BOOL*))
{
    return [fn](Value& v) {
        // 7 is neither TRUE nor FALSE, so a getter that leaves its output alone fails the
        // comparison with 0 or 1.
        BOOL b = 7;
        bool used = fn(&b) != FALSE;
        v.dw = (DWORD)b;
        return used;
    };
}
Setter SetFlag(void (*fn)(BOOL))
{
    return [fn](const Value& v) { fn((BOOL)v.dw); };
}
// Packs the point as it is stored, y in the high word and x in the low word, so that it can be
// compared as one number.
Getter Corner(BOOL (*fn)(POINT*))
{
    return [fn](Value& v) {
        POINT p = {-1, -1};
        bool used = fn(&p) != FALSE;
        // An absent corner leaves the point at -1, -1, which would pack to a meaningless number,
        // so 0 is used instead.
        v.dw = used ? 0 : (((DWORD)p.y << 16) | (DWORD)p.x);
        return used;
    };
}
Setter SetCorner(void (*fn)(const POINT*))
{
    return [fn](const Value& v) {
        // Undoes the packing in Corner(). The written sample 303 becomes x = 303 and y = 0, and
        // packs back to 303.
        POINT p = {(LONG)(v.dw & 0xFFFF), (LONG)(v.dw >> 16)};
        fn(&p);
    };
}

const Getter kRect = [](Value& v) {
    // The marker -9 occurs in no sample and not in the default, so a side the getter did not set
    // shows up in the text.
    RECT r = {-9, -9, -9, -9};
    bool used = GetDetectionRect(&r) != FALSE;
    wchar_t buf[64];
    swprintf(buf, 64, L"%ld %ld %ld %ld", r.left, r.top, r.right, r.bottom);
    v.s = buf;
    return used;
};
// Takes the rectangle from the sample text, so the loop can compare the stored text with the same
// sample. Its -1 checks that a negative side survives.
const Setter kSetRect = [](const Value& v) {
    RECT r = {0, 0, 0, 0};
    swscanf(v.s.c_str(), L"%ld %ld %ld %ld", &r.left, &r.top, &r.right, &r.bottom);
    SetDetectionRect(&r);
};
// Rebuilds the text in its stored format, so 640 and 480 compare equal to the preset "640 x 480".
const Getter kAvatar = [](Value& v) {
    UINT cx = 0, cy = 0;
    bool used = GetCustomizeAvatarSize(&cx, &cy) != FALSE;
    wchar_t buf[64];
    swprintf(buf, 64, L"%u x %u", cx, cy);
    v.s = buf;
    return used;
};

// Gives the rows one address for the program's own key; the round trip loop compares against it to
// find the messenger switch.
LPCWSTR Product() { return GetProductKeyPath(); }

#define NONE {NULL, NULL, NULL}
// There must be exactly one row per catalogue entry, since the counts are compared. The rows copy
// kRect, kSetRect and kAvatar, so those have to be defined above this table. An empty getter or
// setter means that the generic one for the form is used.
const Row kRows[] = {
    {L"StandaloneTopLeft", DW, U, Product, false, 0, NULL, true, Corner(GetStandaloneTopLeft), SetCorner(SetStandaloneTopLeft), NONE},
    {L"IM_TopLeft", DW, U, Product, false, 0, NULL, true, Corner(GetIMTopLeft), SetCorner(SetIMTopLeft), NONE},
    {L"ShowAnimationSplash", FL, U, Product, true, 1, NULL, false, Flag(GetShowAnimationSplash), {}, NONE},
    {L"IsFirstLaunchVistelle", FL, U, Product, true, 1, NULL, true, {}, {}, NONE},
    {L"CaptureDevice", TX, U, Product, true, 0, L"", true, Text(GetCaptureDevice), SetText(SetCaptureDevice), NONE},
    {L"CaptureDeviceMonikerName", TX, U, Product, true, 0, L"", true, Text(GetCaptureDeviceMonikerName), SetText(SetCaptureDeviceMonikerName), NONE},
    {L"DefaultCaptureDevice", TX, M, Product, true, 0, L"", false, Text(GetDefaultCaptureDevice), {}, NONE},
    {L"CaptureQuality", DW, U, Product, true, 0, NULL, true, Number(GetCaptureQuality), SetNumber(SetCaptureQuality), NONE},
    {L"ShutterSpeed", DW, U, Product, true, 0, NULL, true, Number(GetShutterSpeed), SetNumber(SetShutterSpeed), NONE},
    {L"DeviceResolution", TX, U, Product, true, 0, L"", true, Text(GetDeviceResolution), SetText(SetDeviceResolution), {L"640 x 480", L"320 x 240", L"1280 x 720"}},
    {L"DeviceStillResolution", TX, U, Product, true, 0, L"", true, Text(GetDeviceStillResolution), SetText(SetDeviceStillResolution), {L"640 x 480", L"320 x 240", L"1600 x 1200"}},
    {L"IsCaptureWithAudio", FL, U, Product, true, 1, NULL, true, Flag(GetCaptureWithAudio), SetFlag(SetCaptureWithAudio), NONE},
    {L"IsLoadAfterLaunch", FL, U, Product, false, 0, NULL, true, {}, SetFlag(SetLoadAfterLaunch), NONE},
    {L"AudioDevice", TX, U, Product, true, 0, L"", true, Text(GetAudioDevice), SetText(SetAudioDevice), NONE},
    {L"BurstCount", TX, U, Product, true, 0, L"1", true, Text(GetBurstCount), SetText(SetBurstCount), {L"3", L"5", L"10"}},
    {L"VideoWorkFolder", TX, U, Product, true, 0, NULL, true, Text(GetVideoWorkFolder), SetText(SetVideoWorkFolder), {L"D:\\Machine", L"E:\\User", L"F:\\Written"}},
    {L"ConnectForUpdate", FL, U, Product, true, 1, NULL, false, Flag(GetConnectForUpdate), {}, NONE},
    {L"DisableBannerAndRunningText", FL, M, Product, true, 0, NULL, false, Flag(GetDisableBannerAndRunningText), {}, NONE},
    {L"DetectionRect", TX, U, Product, true, 0, L"10 10 50 40", true, kRect, kSetRect, {L"1 2 3 4", L"5 6 7 8", L"-1 0 80 60"}},
    {L"YouTubeUserName", SE, U, Product, true, 0, L"", true, Text(GetYouTubeUserName), SetText(SetYouTubeUserName), NONE},
    {L"YouTubePassword", SE, U, Product, true, 0, L"", true, Text(GetYouTubePassword), SetText(SetYouTubePassword), NONE},
    {L"PreferedPlaybackVMRenderer", DW, U, Product, true, 2, NULL, false, Number(GetPreferedPlaybackVMRenderer), {}, NONE},
    {L"ResolutionLowerBound", DW, U, Product, true, 320, NULL, false, Number(GetResolutionLowerBound), {}, NONE},
    {L"BackupBrightnessValue", TX, U, Product, true, 0, L"", true, Text(GetBackupBrightnessValue), SetText(SetBackupBrightnessValue), NONE},
    {L"BackupContrastValue", TX, U, Product, true, 0, L"", true, Text(GetBackupContrastValue), SetText(SetBackupContrastValue), NONE},
    {L"DumpMsg", DW, U, Product, true, 0, NULL, false, {}, {}, NONE},
    {L"CustomizeAvatarSize", TX, U, Product, true, 0, L"320 x 240", false, kAvatar, {}, {L"640 x 480", L"160 x 120", NULL}},
    {L"Device", TX, U, Product, true, 0, L"Panel", false, {}, {}, NONE},
    {L"IsDelOriginalFile", FL, U, Product, true, 0, NULL, true, {}, {}, NONE},
    {L"IsCloseConverterDialog", FL, U, Product, true, 0, NULL, true, {}, {}, NONE},
    {L"PenWidthIndex", DW, U, Product, true, 3, NULL, true, {}, {}, NONE},
    {L"EraserWidthIndex", DW, U, Product, true, 3, NULL, true, {}, {}, NONE},
    {L"PenColorIndex", DW, U, Product, true, 0, NULL, true, {}, {}, NONE},
    {L"StampStyleIndex", DW, U, Product, true, 0, NULL, true, {}, {}, NONE},
    {L"IsSupportStillPin", FL, U, Product, true, 0, NULL, false, {}, {}, NONE},
    {L"IsSupportMJPEG", FL, U, Product, true, 0, NULL, false, {}, {}, NONE},
    {L"VideoSourceFrameRate", DW, U, Product, true, 30, NULL, false, {}, {}, NONE},
    {L"PreferedVideoRenderer", DW, U, Product, false, 0, NULL, false, {}, {}, NONE},
    {L"ShowSplashLogoInIM_Mode", FL, U, Product, true, 1, NULL, false, {}, {}, NONE},
    {L"EnableTransparentWindow", FL, U, Product, true, 0, NULL, false, {}, {}, NONE},
    {L"IsSupportPPT", FL, U, Product, true, 1, NULL, false, {}, {}, NONE},
    {L"StagehallURL", TX, U, Product, true, 0, L"", false, {}, {}, NONE},
    {L"IsEnableBoundRecord", FL, U, Product, true, 0, NULL, false, {}, {}, NONE},
    {L"InstantPreviewRate", DW, U, Product, true, 10, NULL, false, {}, {}, NONE},
    {L"IsSupportHighResolutionRecording", FL, U, Product, true, 1, NULL, false, {}, {}, NONE},
    {L"oemlogo", FL, U, Product, true, 0, NULL, false, {}, {}, NONE},
    {L"EnableFullscreen", FL, U, Product, true, 0, NULL, false, {}, {}, NONE},
    {L"IsSupportYouTube", FL, U, Product, true, 1, NULL, false, {}, {}, NONE},
    {L"ShowMailWarningMsg", FL, U, Product, true, 0, NULL, false, {}, {}, NONE},
    {L"IsRemainMeMailWarningMsg", FL, U, Product, true, 1, NULL, true, {}, {}, NONE},
    {L"IsQuitafterResume", FL, U, Product, true, 0, NULL, false, {}, {}, NONE},
    {L"TimeLapsedIntervalTime", DW, U, Product, true, 3, NULL, true, {}, {}, NONE},
    {L"TimerRecordType", DW, U, Product, true, 0, NULL, true, {}, {}, NONE},
    {L"LargeSkinAlways", FL, U, Product, true, 1, NULL, false, {}, {}, NONE},
    {L"CQBtnTextColor", DW, U, Product, true, 0xFFFFFF, NULL, false, {}, {}, NONE},
    {L"CQStaticTextColor", DW, U, Product, true, 0xFFFFFF, NULL, false, {}, {}, NONE},
    {L"CQStaticTextColor_Customize1", DW, U, Product, true, 0xFFCC9A, NULL, false, {}, {}, NONE},
    {L"CurrentLang", TX, U, Product, true, 0, L"ENU", false, {}, {}, {L"DEU", L"JPN", NULL}},
    {L"EnableMUI", FL, U, Product, true, 1, NULL, false, {}, {}, NONE},
    {L"FileSharingImageDuration", DW, U, Product, true, 1, NULL, true, {}, {}, NONE},
    {L"FileSharingPPT_Duration", DW, U, Product, true, 1, NULL, true, {}, {}, NONE},
    {L"IsMirrorImage", FL, U, Product, true, 0, NULL, true, {}, {}, NONE},
    {L"TimeStampFormat", DW, U, Product, true, 0, NULL, true, {}, {}, NONE},
    {L"TimeStampFont", DW, U, Product, true, 0xFFFFFFFF, NULL, true, {}, {}, NONE},
    {L"TimeStampFontSize", DW, U, Product, true, 0, NULL, true, {}, {}, NONE},
    {L"TimeStampFontColor", DW, U, Product, true, 0, NULL, true, {}, {}, NONE},
    {L"TimeStampPlacement", DW, U, Product, true, 0, NULL, true, {}, {}, NONE},
    {L"IsSupportStillpinUnder320x240", FL, U, Product, true, 0, NULL, false, {}, {}, NONE},
    {L"IsRemeberYouTubeInfo", FL, U, Product, true, 0, NULL, true, {}, {}, NONE},
    {L"AppRunBefore", FL, U, Product, false, 0, NULL, true, {}, {}, NONE},
    {L"VersionRename", TX, M, Product, true, 0, L"", false, Text(GetVersionRename), {}, NONE},
    {L"USERNAME", TX, M, Product, true, 0, L"", false, Text(GetRegisteredUserName), {}, NONE},
    {L"DisplayBuildNumber", TX, M, GetBuildInfoKeyPath, true, 0, L"", false, Text(GetDisplayBuildNumber), {}, NONE},
    {L"SR_No", TX, M, GetBuildInfoKeyPath, true, 0, L"", false, Text(GetServiceReleaseNumber), {}, NONE},
    {L"Prod_Name", TX, M, GetProductNameKeyPath, true, 0, L"Vistelle", false, {}, {}, NONE},
    {L"TermVideoCapture", TX, U, GetRtcKeyPath, false, 0, NULL, true, {}, [](const Value&) { SetMessengerCameraDefaults(); }, {NULL, NULL, L"Valdrex Web Camera Filter"}},
    {L"PrefVideoCapture", TX, U, GetMessengerKeyPath, false, 0, NULL, true, {}, [](const Value&) { SetMessengerCameraDefaults(); }, {NULL, NULL, L"Valdrex Web Camera Filter"}},
    {L"PrefVideoCaptureIsManual", DW, U, GetMessengerKeyPath, false, 0, NULL, true, {}, [](const Value&) { SetMessengerCameraDefaults(); }, NONE},
    {L"RecentUsr", TX, U, GetSkypePluginKeyPath, true, 0, L"", false, Text(GetSkypeRecentUser), {}, NONE},
};
#undef NONE

// The lambdas hold the row by reference, which works because the rows live in kRows for the whole
// run. No default is passed, so the one returned has to come from the catalogue.
Getter GenericGetter(const Row& r)
{
    switch (r.form)
    {
    case FL:
        return [&r](Value& v) {
            BOOL b = 7;
            bool used = GetPrefFlag(&b, r.name) != FALSE;
            v.dw = (DWORD)b;
            return used;
        };
    case DW:
        return [&r](Value& v) { return GetPrefDword(&v.dw, r.name) != FALSE; };
    default:
        return [&r](Value& v) {
            CString s;
            bool used = GetPrefString(s, r.name) != FALSE;
            v.s = s.GetString();
            return used;
        };
    }
}

// Used just for rows marked as written that have no setter of their own. It holds the row by
// reference, as GenericGetter does.
Setter GenericSetter(const Row& r)
{
    switch (r.form)
    {
    case FL: return [&r](const Value& v) { SetPrefFlag((BOOL)v.dw, r.name); };
    case DW: return [&r](const Value& v) { SetPrefDword(v.dw, r.name); };
    default: return [&r](const Value& v) { SetPrefString(CString(v.s.c_str()), r.name); };
    }
}

// Three distinct values of the row's form: machine preset, user preset, written.
Value Sample(const Row& r, int which)
{
    Value v;
    // A flag with default 1 gives 0, 1, 0, so each step still changes the value before it. Numbers
    // add 101, 202 and 303: default 320 gives 421, 522 and 623, and 0xFFFFFFFF wraps round to 100,
    // 201 and 302.
    if (r.form == FL)
        v.dw = which == 1 ? r.dwDef : !r.dwDef;   // flags have two values only
    else if (r.form == DW)
        v.dw = r.dwDef + 101 * (which + 1);
    else if (r.samples[which])
        v.s = r.samples[which];
    else
    {
        // The text holds both the source and the name, as in "user:AudioDevice", so a read from
        // the wrong root or of the wrong value shows in the failure message.
        static const wchar_t* const kind[3] = {L"machine:", L"user:", L"written:"};
        v.s = std::wstring(kind[which]) + r.name;
    }
    return v;
}

// Stores a value as the program's own writer for the form would.
void Preset(HKEY root, const Row& r, const Value& v)
{
    // A failed assertion ends only this function, so the caller goes on and fails at its own
    // comparison.
    switch (r.form)
    {
    // A flag is kept as four bytes of REG_BINARY, not as REG_DWORD.
    case FL: ASSERT_TRUE(WriteRaw(root, r.key(), r.name, REG_BINARY, &v.dw, 4)); break;
    case DW: ASSERT_TRUE(WriteRawDword(root, r.key(), r.name, v.dw)); break;
    case TX: ASSERT_TRUE(WriteRawText(root, r.key(), r.name, v.s.c_str())); break;
    case SE:
    {
        // A secret has to go through the class that protects it, because its getter expects the
        // protected form and not plain text.
        CRegProtectedString p(root, r.key(), r.name, FALSE);
        p.Set(v.s.c_str());
        ASSERT_TRUE(p.Write());
        break;
    }
    }
}

// Compares only the member that the row's form uses, so leftovers in the other one cannot cause a
// failure.
bool Same(const Row& r, const Value& a, const Value& b)
{
    return (r.form == FL || r.form == DW) ? a.dw == b.dw : a.s == b.s;
}

// Text for failure messages, taken from the same member that Same() compares.
std::string Show(const Row& r, const Value& v)
{
    if (r.form == FL || r.form == DW)
        return std::to_string(v.dw);
    return std::string(CStringA(v.s.c_str()).GetString());
}

class PreferenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The save folder comes from the real shell folders: computed before the registry is mapped.
        m_saveFolder = GetSaveFolder().GetString();
        ASSERT_FALSE(m_saveFolder.empty());
    }
    // The expected default of VideoWorkFolder, the one row whose default is computed.
    std::wstring m_saveFolder;
};

} // namespace

TEST_F(PreferenceTest, CatalogueHoldsEveryValueWithItsFormRootAndDefault)
{
    int count = 0;
    const PrefInfo* table = GetPrefTable(&count);
    // Equal counts, unique catalogue names and a successful lookup for each row below together
    // show that the table and the catalogue hold the same names.
    ASSERT_EQ(count, (int)(sizeof(kRows) / sizeof(kRows[0])));
    std::set<std::wstring> names;
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(names.insert(table[i].pszName).second) << "duplicate";
    // Indexed by Form, so the order must match that enum: FL, DW, TX, SE.
    static const EPrefForm forms[] = {E_PREF_FLAG, E_PREF_DWORD, E_PREF_STRING, E_PREF_SECRET};
    for (const Row& r : kRows)
    {
        SCOPED_TRACE(CStringA(r.name).GetString());
        const PrefInfo* info = FindPrefInfo(r.name);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->eForm, forms[r.form]);
        EXPECT_EQ(info->eScope, r.root == M ? E_PREF_MACHINE : E_PREF_USER);
        EXPECT_STREQ(info->pfnKeyPath(), r.key());
        EXPECT_EQ(!!info->bHasDefault, r.hasDefault);
        EXPECT_EQ(!!info->bWritten, r.written);
    }
    EXPECT_EQ(FindPrefInfo(L"isSupportPPT"), nullptr);   // names are exact
}

TEST_F(PreferenceTest, EveryValueRoundTripsWithDefaultTypeAndFallback)
{
    for (const Row& r : kRows)
    {
        SCOPED_TRACE(CStringA(r.name).GetString());
        // A new sandbox for each row makes its value start out absent and keeps presets of one row
        // from reaching the next.
        CRegistrySandbox sandbox(r.form == SE);
        ASSERT_TRUE(sandbox.IsActive());
        Getter get = r.get ? r.get : GenericGetter(r);

        // 1. Absent: the default, reported as such.
        Value v;
        EXPECT_TRUE(get(v));
        if (r.hasDefault)
        {
            // Flag and number rows have no sDef either, so they get the save folder in def.s; that
            // does no harm, because Same() looks only at dw for them.
            Value def;
            def.dw = r.dwDef;
            def.s = r.sDef ? r.sDef : m_saveFolder;  // the computed default: the save folder
            EXPECT_TRUE(Same(r, v, def)) << Show(r, v);
        }

        // 2. Preset machine-wide only: every user reads it.
        {
            Value machine = Sample(r, 0);
            Preset(HKEY_LOCAL_MACHINE, r, machine);
            Value got;
            EXPECT_FALSE(get(got));
            EXPECT_TRUE(Same(r, got, machine)) << Show(r, got);

            // 3. A per-user value wins, except for machine-wide values.
            Value user = Sample(r, 1);
            // Stored for machine-wide rows as well, to prove that their getters ignore a value in
            // the user's key.
            Preset(HKEY_CURRENT_USER, r, user);
            EXPECT_FALSE(get(got));
            EXPECT_TRUE(Same(r, got, r.root == M ? machine : user)) << Show(r, got);
        }

        // 4. Written values go to the user's key, in their form.
        Setter set = r.set ? r.set : (r.written ? GenericSetter(r) : Setter());
        if (!set)
            continue;
        // A machine-wide value must not have a setter, since writes go to the user's key and its
        // getter would not see them.
        ASSERT_EQ(r.root, U);
        // The machine preset is still in place at this point. Its bytes are kept to show after the
        // write that only the user's key was touched.
        RawValue machineBefore = ReadRaw(HKEY_LOCAL_MACHINE, r.key(), r.name);
        Value written = Sample(r, 2);
        // Picks out PrefVideoCaptureIsManual, the one number with its own setter outside the
        // product key. That setter ignores its argument, so the sample 303 would never be stored.
        if (r.set && !r.samples[2] && r.form == DW && r.key != Product)
            written.dw = 1;                                  // the messenger switch is always 1
        set(written);
        RawValue raw = ReadRaw(HKEY_CURRENT_USER, r.key(), r.name);
        ASSERT_TRUE(raw.bFound);
        switch (r.form)
        {
        case FL:
            EXPECT_EQ(raw.dwType, (DWORD)REG_BINARY);
            // The size is asserted first because the next line reads four bytes through the
            // pointer.
            ASSERT_EQ(raw.data.size(), 4u);
            EXPECT_EQ(*(const DWORD*)raw.data.data(), written.dw);
            break;
        case DW:
            EXPECT_EQ(raw.dwType, (DWORD)REG_DWORD);
            ASSERT_EQ(raw.data.size(), 4u);
            EXPECT_EQ(*(const DWORD*)raw.data.data(), written.dw);
            break;
        case TX:
        {
            EXPECT_EQ(raw.dwType, (DWORD)REG_SZ);
            // The size is in bytes, hence the division by 2. Stored text can include its
            // terminator, which is taken off before comparing.
            std::wstring text((const wchar_t*)raw.data.data(), raw.data.size() / 2);
            if (!text.empty() && text.back() == 0)
                text.pop_back();
            EXPECT_EQ(text, written.s);
            break;
        }
        case SE:
        {
            EXPECT_EQ(raw.dwType, (DWORD)REG_BINARY);
            // Searches for the text's UTF-16 bytes at any offset, so clear text behind a header
            // would be found as well.
            std::basic_string<BYTE> clear((const BYTE*)written.s.c_str(), written.s.size() * 2);
            EXPECT_EQ(raw.data.find(clear), std::basic_string<BYTE>::npos) << "stored in the clear";
            break;
        }
        }
        RawValue machineAfter = ReadRaw(HKEY_LOCAL_MACHINE, r.key(), r.name);
        EXPECT_EQ(machineAfter.data, machineBefore.data) << "a write reached the machine key";
        Value back;
        // FALSE because a value is now stored. For a flag the user preset equalled the default and
        // the written value is its opposite, so an old value cannot pass.
        EXPECT_FALSE(get(back));
        EXPECT_TRUE(Same(r, back, written)) << Show(r, back);
    }
}

TEST_F(PreferenceTest, CornersPackNonNegativeCoordinates)
{
    CRegistrySandbox sandbox;
    ASSERT_TRUE(sandbox.IsActive());
    // Negative coordinates are stored as 0 and larger ones keep their low 16 bits: 70000 comes
    // back as 70000 - 65536 = 4464. The stored number is y * 65536 + x, so (-20, 35) gives
    // 2293760.
    struct Case { LONG x, y; DWORD stored; LONG gx, gy; } cases[] = {
        {-20, 35, 35u << 16, 0, 35},
        {100, -5, 100, 100, 0},
        {70000, 2, (2u << 16) | (70000 & 0xFFFF), 70000 & 0xFFFF, 2},
        {1023, 767, (767u << 16) | 1023, 1023, 767},
    };
    for (const Case& c : cases)
    {
        POINT p = {c.x, c.y};
        SetIMTopLeft(&p);
        RawValue raw = ReadRaw(HKEY_CURRENT_USER, GetProductKeyPath(), L"IM_TopLeft");
        ASSERT_EQ(raw.data.size(), 4u);
        EXPECT_EQ(*(const DWORD*)raw.data.data(), c.stored);
        // The start value -1 lies outside what can be stored, so a getter that leaves the point
        // alone is noticed.
        POINT q = {-1, -1};
        EXPECT_FALSE(GetIMTopLeft(&q));
        EXPECT_EQ(q.x, c.gx);
        EXPECT_EQ(q.y, c.gy);
    }
    POINT untouched = {-1, -1};
    // The other corner was never written, so this also shows that the two are stored apart. An
    // absent corner leaves the caller's point as it was.
    EXPECT_TRUE(GetStandaloneTopLeft(&untouched));
    EXPECT_EQ(untouched.x, -1);
    EXPECT_EQ(untouched.y, -1);
}

TEST_F(PreferenceTest, FirstLaunchIsAnsweredOncePerRun)
{
    CRegistrySandbox sandbox;
    ASSERT_TRUE(sandbox.IsActive());
    LPCWSTR key = GetProductKeyPath();

    // The answer is remembered for the process, so the reset stands in for a new run and also
    // drops what an earlier test left.
    ResetFirstLaunchState();
    EXPECT_TRUE(IsFirstLaunch());                       // absent: first run
    RawValue raw = ReadRaw(HKEY_CURRENT_USER, key, L"IsFirstLaunchVistelle");
    ASSERT_TRUE(raw.bFound);
    EXPECT_EQ(raw.dwType, (DWORD)REG_BINARY);
    // The 0 is written by the first question itself, so a run that ends early still counts as
    // launched.
    EXPECT_EQ(*(const DWORD*)raw.data.data(), 0u);
    EXPECT_TRUE(IsFirstLaunch());                       // same answer for the run
    DWORD one = 1;
    WriteRaw(HKEY_CURRENT_USER, key, L"IsFirstLaunchVistelle", REG_BINARY, &one, 4);
    EXPECT_TRUE(IsFirstLaunch());
    // The 1 put in from outside is still there, so the repeated question used the remembered
    // answer and wrote nothing.
    EXPECT_EQ(*(const DWORD*)ReadRaw(HKEY_CURRENT_USER, key, L"IsFirstLaunchVistelle").data.data(), 1u);

    ResetFirstLaunchState();                            // next run, value 1 again
    EXPECT_TRUE(IsFirstLaunch());
    // The question just before found the 1 and put 0 in its place, which this run now reads.
    ResetFirstLaunchState();                            // next run: 0 was written
    EXPECT_FALSE(IsFirstLaunch());
    EXPECT_FALSE(IsFirstLaunch());

    // A value in the user's key would win over the machine preset, so it has to be removed first.
    DeleteRaw(HKEY_CURRENT_USER, key, L"IsFirstLaunchVistelle");
    DWORD zero = 0;
    WriteRaw(HKEY_LOCAL_MACHINE, key, L"IsFirstLaunchVistelle", REG_BINARY, &zero, 4);
    ResetFirstLaunchState();                            // an installer preset of 0
    EXPECT_FALSE(IsFirstLaunch());
    // Clears the remembered FALSE so that it does not reach tests that run later in the same
    // process.
    ResetFirstLaunchState();
}

TEST_F(PreferenceTest, MessengerDefaultsNameTheVirtualCamera)
{
    CRegistrySandbox sandbox;
    ASSERT_TRUE(sandbox.IsActive());
    SetMessengerCameraDefaults();
    RawValue term = ReadRaw(HKEY_CURRENT_USER, GetRtcKeyPath(), L"TermVideoCapture");
    RawValue pref = ReadRaw(HKEY_CURRENT_USER, GetMessengerKeyPath(), L"PrefVideoCapture");
    RawValue manual = ReadRaw(HKEY_CURRENT_USER, GetMessengerKeyPath(), L"PrefVideoCaptureIsManual");
    ASSERT_TRUE(term.bFound && pref.bFound && manual.bFound);
    // The name is 25 characters long, so the terminator is left out of the comparison.
    EXPECT_EQ(std::wstring((const wchar_t*)term.data.data(), 25), L"Valdrex Web Camera Filter");
    EXPECT_EQ(std::wstring((const wchar_t*)pref.data.data(), 25), L"Valdrex Web Camera Filter");
    EXPECT_EQ(term.dwType, (DWORD)REG_SZ);
    EXPECT_EQ(manual.dwType, (DWORD)REG_DWORD);
    EXPECT_EQ(*(const DWORD*)manual.data.data(), 1u);
    // The defaults belong to the current user only, so the machine key must stay without them.
    EXPECT_FALSE(ReadRaw(HKEY_LOCAL_MACHINE, GetRtcKeyPath(), L"TermVideoCapture").bFound);
}

TEST_F(PreferenceTest, DetectionRectParsesWhatItCanAndGenericDefaultsApply)
{
    CRegistrySandbox sandbox;
    ASSERT_TRUE(sandbox.IsActive());
    // The start values differ from the default 10 10 50 40, so each side has to be set by the
    // getter.
    RECT r = {1, 2, 3, 4};
    EXPECT_TRUE(GetDetectionRect(&r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 40);

    // Parsing stops at the "x": left and top become 5 and 6, and the 9 is never reached. The
    // result is still FALSE, because a value is stored.
    WriteRawText(HKEY_CURRENT_USER, GetProductKeyPath(), L"DetectionRect", L"5 6 x 9");
    RECT p = {1, 2, 3, 4};
    EXPECT_FALSE(GetDetectionRect(&p));
    EXPECT_EQ(p.left, 5);
    EXPECT_EQ(p.top, 6);
    EXPECT_EQ(p.right, 3);                              // not parsed: kept
    EXPECT_EQ(p.bottom, 4);

    // The explicit-default generic getters give the caller's default.
    BOOL b = 5;
    // The name is not in the catalogue, so the default can come only from the caller. The start
    // value 5 shows that the output is set.
    EXPECT_TRUE(GetPrefFlag(&b, L"NoSuchValue", TRUE));
    EXPECT_EQ(b, TRUE);
    DWORD d = 0;
    EXPECT_TRUE(GetPrefDword(&d, L"NoSuchValue", 77));
    EXPECT_EQ(d, 77u);
    CString s;
    EXPECT_TRUE(GetPrefString(s, L"NoSuchValue", L"dflt"));
    EXPECT_EQ(s, L"dflt");
    // A name outside the catalogue can be stored as well, and the stored 8 then wins over the
    // caller's 77.
    SetPrefDword(8, L"NoSuchValue");
    EXPECT_FALSE(GetPrefDword(&d, L"NoSuchValue", 77));
    EXPECT_EQ(d, 8u);

    // A stored avatar size that does not parse counts as the default.
    WriteRawText(HKEY_CURRENT_USER, GetProductKeyPath(), L"CustomizeAvatarSize", L"big");
    UINT cx = 0, cy = 0;
    // Unlike the rectangle, this getter keeps no partial result: it returns TRUE and gives the
    // full default of 320 by 240.
    EXPECT_TRUE(GetCustomizeAvatarSize(&cx, &cy));
    EXPECT_EQ(cx, 320u);
    EXPECT_EQ(cy, 240u);
}

/*
 * Reads the video site's settings by name, each with a default passed along, and hands the texts
 * out in the ANSI code page. Nothing is cached here, so each call asks the preferences again.
 */
#include "Program/Sharing/SharingSettings.h"

#include "Program/Common/Preference.h"
#include "Program/Sharing/SharingText.h"

namespace {

std::string Setting(LPCWSTR name, LPCWSTR def)
{
    CString value;
    GetPrefString(value, name, def);
    return Utf16ToMultiByteString(value.GetString(), CP_ACP);
}

} // namespace

std::string GetVideoSiteLoginHost() { return Setting(L"YouTubeLoginHost", L"www.google.com"); }
std::string GetVideoSiteDataHost() { return Setting(L"YouTubeDataHost", L"gdata.youtube.com"); }
std::string GetVideoSiteUploadBase() { return Setting(L"YouTubeUploadBase", L"https://uploads.gdata.youtube.com"); }
std::string GetVideoSiteCategoryUrl()
{
    return Setting(L"YouTubeCategoryURL", L"http://gdata.youtube.com/schemas/2007/categories.cat");
}
std::string GetVideoSiteSchemaNamespace()
{
    return Setting(L"YouTubeSchemaNamespace", L"http://gdata.youtube.com/schemas/2007");
}
std::string GetVideoSiteHomeUrl() { return Setting(L"YouTubeHomeURL", L"http://www.youtube.com/"); }
std::string GetVideoSiteDeveloperKey() { return Setting(L"YouTubeDeveloperKey", L""); }
DWORD GetVideoSiteUploadStallTimeout()
{
    DWORD ms = 30000;
    GetPrefDword(&ms, L"YouTubeUploadStallTimeout", 30000);
    // A stored 0 counts as not set and gives 30000, so a caller does not get a time-out of zero.
    return ms ? ms : 30000;
}

// Settings of the video-sharing site: values under the product key (per user,
// machine-wide fallback) with the defaults below.
#pragma once

#include <windows.h>

#include <string>

// Host of the sign-in endpoint (HTTPS, port 443).        "YouTubeLoginHost"
std::string GetVideoSiteLoginHost();
// Host of the category document (HTTP, port 80).         "YouTubeDataHost"
std::string GetVideoSiteDataHost();
// Scheme and host of the upload URL, as "https://host".  "YouTubeUploadBase"
std::string GetVideoSiteUploadBase();
// Address of the category document, the first category scheme. "YouTubeCategoryURL"
std::string GetVideoSiteCategoryUrl();
// The site's schema namespace name in the Atom entry.    "YouTubeSchemaNamespace"
std::string GetVideoSiteSchemaNamespace();
// The site's home page, opened by the reachability probe. "YouTubeHomeURL"
std::string GetVideoSiteHomeUrl();
// The developer key of the upload interface (empty unless installed). "YouTubeDeveloperKey"
std::string GetVideoSiteDeveloperKey();
// Milliseconds an upload waits for the connection to take or give data
// before it fails as stalled (default 30000).           "YouTubeUploadStallTimeout"
DWORD GetVideoSiteUploadStallTimeout();

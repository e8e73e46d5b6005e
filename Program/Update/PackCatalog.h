// The add-on pack catalogue: entry 0 the registry folder of installed packs, 1 to 10 the
// maker's pack names, 11 "Version", 12 "Path".
#pragma once

#include <windows.h>

#define PACK_CATALOG_COUNT 13
#define PACK_CATALOG_FOLDER 0
#define PACK_CATALOG_MAKER_PACK 3     // registered under the maker key
#define PACK_CATALOG_VERSION 11
#define PACK_CATALOG_PATH 12

// The entry's text, "" outside the table.
LPCWSTR GetPackCatalogEntry(int index);

/*
 * Looks up catalogue texts by position; the table's order must match the header's index constants,
 * and other indexes give "".
 */
#include "Program/Update/PackCatalog.h"

namespace {

const LPCWSTR kCatalog[PACK_CATALOG_COUNT] = {
    L"AddOnPacks",
    L"Emotion Pack", L"Avatar Pack", L"Stagehall Pack", L"Frame Pack", L"Distortion Pack",
    L"General Effect Pack", L"Object Pack", L"Stamp Pack", L"Holiday Pack", L"Classic Pack",
    L"Version", L"Path",
};

}  // namespace

LPCWSTR GetPackCatalogEntry(int index)
{
    return (index >= 0 && index < PACK_CATALOG_COUNT) ? kCatalog[index] : L"";
}

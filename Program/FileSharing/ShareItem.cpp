/*
 * Names and classifies the entries of the share list and builds its placeholder rows.
 * Classification goes by file extension alone, without opening the file.
 */
#include "Program/FileSharing/ShareItem.h"

#include <shlwapi.h>

// Photo and PPT are also the Type values in the saved list, so changing them makes saved entries
// unreadable.
LPCWSTR GetItemTypeName(int type)
{
    switch (type)
    {
    case SHARE_TYPE_PLACEHOLDER:
        return L"FunctionThumb";
    case SHARE_TYPE_FOLDER:
        return L"Folder";
    case SHARE_TYPE_VIDEO:
        return L"Video";
    case SHARE_TYPE_PICTURE:
        return L"Photo";
    case SHARE_TYPE_PRESENTATION:
        return L"PPT";
    default:
        return L"unknown";
    }
}

int GetShareFileType(LPCWSTR path)
{
    // Null and a name without extension both give an empty string and end as SHARE_TYPE_OTHER.
    LPCWSTR ext = path ? ::PathFindExtensionW(path) : L"";
    static const LPCWSTR kPictures[] = {L".jpg", L".png", L".bmp"};
    for (LPCWSTR e : kPictures)
        if (_wcsicmp(ext, e) == 0)
            return SHARE_TYPE_PICTURE;
    if (_wcsicmp(ext, L".ppt") == 0 || _wcsicmp(ext, L".pptx") == 0)
        return SHARE_TYPE_PRESENTATION;
    return SHARE_TYPE_OTHER;
}

std::unique_ptr<CShareItem> CShareItem::MakePlaceholder(HBITMAP thumb, LPCWSTR caption)
{
    std::unique_ptr<CShareItem> item(new CShareItem(SHARE_TYPE_PLACEHOLDER, L""));
    item->m_hThumb = thumb;
    item->m_strCaption = caption ? caption : L"";
    return item;
}

CString CShareItem::GetFirstSlidePath() const
{
    if (m_nType != SHARE_TYPE_PRESENTATION)
        return m_strPath;
    // Passes over the up-level placeholder in front; without slides the result is empty.
    for (const auto& child : m_children)
        if (child->GetType() == SHARE_TYPE_PICTURE)
            return child->GetPath();
    return CString();
}

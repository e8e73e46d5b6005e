// An item of the shared-file list: the import or up-level placeholder, a
// picture copy, or a presentation whose children are its slide pictures.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "Platform/Afx/AfxString.h"

// File type codes of the media library.
enum
{
    SHARE_TYPE_PLACEHOLDER = 0,
    SHARE_TYPE_FOLDER = 1,
    SHARE_TYPE_VIDEO = 2,
    SHARE_TYPE_PICTURE = 4,
    SHARE_TYPE_PRESENTATION = 8,
    SHARE_TYPE_OTHER = 0x10000000,
};

// "FunctionThumb", "Folder", "Video", "Photo", "PPT" or "unknown".
LPCWSTR GetItemTypeName(int type);
// Type code of a path by its extension (pictures ".jpg", ".png", ".bmp"; presentations ".ppt", ".pptx").
int GetShareFileType(LPCWSTR path);

class CShareItem
{
public:
    typedef std::vector<std::unique_ptr<CShareItem>> Children;

    CShareItem(int type, LPCWSTR path) : m_nType(type), m_strPath(path ? path : L""), m_hThumb(NULL) {}
    // A placeholder row with its caption and picture (the bitmap is not owned).
    static std::unique_ptr<CShareItem> MakePlaceholder(HBITMAP thumb, LPCWSTR caption);

    CShareItem(const CShareItem&) = delete;
    CShareItem& operator=(const CShareItem&) = delete;

    int GetType() const { return m_nType; }
    BOOL IsPlaceholder() const { return m_nType == SHARE_TYPE_PLACEHOLDER; }
    const CString& GetPath() const { return m_strPath; }
    const CString& GetCaption() const { return m_strCaption; }
    HBITMAP GetThumbBitmap() const { return m_hThumb; }
    // The slide folder of a presentation; empty for pictures.
    const CString& GetSource() const { return m_strSource; }
    void SetSource(LPCWSTR source) { m_strSource = source ? source : L""; }
    // The key of the item in the strip's order: the full path of a picture, the
    // source of every other item.
    CString GetName() const { return m_nType == SHARE_TYPE_PICTURE ? m_strPath : m_strSource; }
    // The picture shown for a presentation: its first slide (the path itself for a picture).
    CString GetFirstSlidePath() const;

    Children& GetChildren() { return m_children; }
    const Children& GetChildren() const { return m_children; }
    void AddChild(std::unique_ptr<CShareItem> child) { m_children.push_back(std::move(child)); }
    void AddPlaceholderChild(HBITMAP thumb, LPCWSTR caption) { AddChild(MakePlaceholder(thumb, caption)); }

private:
    int m_nType;
    CString m_strPath;
    CString m_strCaption;
    CString m_strSource;
    HBITMAP m_hThumb;
    Children m_children;
};

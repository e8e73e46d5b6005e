/*
 * Maps paths to the library's type codes and deletes lists of files through the shell.
 */
#include "Program/Library/FileType.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <string>

int GetFileType(LPCWSTR path)
{
    if (!path)
        return FILE_TYPE_OTHER;
    // Tested before the extension, so a folder named "a.jpg" is still a folder.
    if (PathIsDirectoryW(path))
        return FILE_TYPE_FOLDER;
    struct Kind
    {
        LPCWSTR ext;
        int type;
    };
    static const Kind kKinds[] = {
        {L".wmv", FILE_TYPE_VIDEO},   {L".avi", FILE_TYPE_VIDEO},          {L".jpg", FILE_TYPE_PICTURE},
        {L".png", FILE_TYPE_PICTURE}, {L".bmp", FILE_TYPE_PICTURE},        {L".ppt", FILE_TYPE_PRESENTATION},
        {L".pptx", FILE_TYPE_PRESENTATION},
    };
    LPCWSTR ext = PathFindExtensionW(path);
    for (const Kind& k : kKinds)
        if (lstrcmpiW(ext, k.ext) == 0)
            return k.type;
    return FILE_TYPE_OTHER;
}

int DeleteFilesToRecycleBin(LPCWSTR paths, int length, BOOL permanent)
{
    std::wstring list;
    if (paths && length > 0)
        list.assign(paths, (size_t)length);
    // The shell reads paths until an empty one, so the list must end in two NULs. "a.jpg" gets
    // two, a list ending in one gets one more, and an empty list becomes just two.
    while (list.size() < 2 || list[list.size() - 1] != 0 || list[list.size() - 2] != 0)
        list.push_back(0);
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = list.c_str();
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_NO_CONNECTED_ELEMENTS;
    // Allowing undo is what sends the files to the recycle bin.
    if (!permanent)
        op.fFlags |= FOF_ALLOWUNDO;
    return SHFileOperationW(&op);
}

// File type codes of the media library and the recycle-bin deletion.
#pragma once

#include <windows.h>

enum
{
    FILE_TYPE_PLACEHOLDER = 0,
    FILE_TYPE_FOLDER = 1,
    FILE_TYPE_VIDEO = 2,
    FILE_TYPE_PICTURE = 4,
    FILE_TYPE_PRESENTATION = 8,
    FILE_TYPE_OTHER = 0x10000000,
};

// FILE_TYPE_FOLDER for an existing folder, else by the extension (any case).
int GetFileType(LPCWSTR path);

// Deletes the NUL-separated paths in one shell operation, to the recycle bin
// unless permanent; length counts the characters given. The shell's result.
int DeleteFilesToRecycleBin(LPCWSTR paths, int length, BOOL permanent);

// What the playback and converter dialogs ask of the main frame.
#pragma once

#include <windows.h>

#include <vector>

#include "Platform/Afx/AfxString.h"

class IListViewOps;
class IMediaCollection;

class IConverterFrame
{
public:
    virtual ~IConverterFrame() {}
    // 0 stops the standalone preview (the logo is painted), 1 starts it again.
    virtual void EnablePreview(int enable) = 0;
    // The converted files join the library (and the source goes when the user chose so).
    virtual void OnConvertFinished(const std::vector<CString>& outputs) = 0;
};

class IPlaybackFrame
{
public:
    virtual ~IPlaybackFrame() {}
    // Refills a thumbnail list with the collection's files, filtered by the frame's file-type choice.
    virtual void FillThumbnailList(IListViewOps* list, IMediaCollection* collection) = 0;
};

// What the video-size handler needs of the engine wrapper: the engine's video and still
// capabilities, the current choice of each and the switch between them.
#pragma once

#include <windows.h>

class IVideoCapSource
{
public:
    virtual ~IVideoCapSource() {}
    // Whether pictures come from the camera's still pin.
    virtual BOOL UseStillPin() = 0;
    virtual HRESULT GetVideoCapCount(int* count) = 0;
    virtual HRESULT GetVideoCapInfo(int index, int infoId, int* out) = 0;
    virtual HRESULT GetStillCapCount(int* count) = 0;
    virtual HRESULT GetStillCapInfo(int index, int infoId, int* out) = 0;
    // The current capability; when the engine gives -1, asked again after the device is
    // selected once more.
    virtual HRESULT GetVideoCap(int* index) = 0;
    // The current still capability, asked once more when the engine gives -1.
    virtual HRESULT GetStillCap(int* index) = 0;
    // Both stop recording and preview before the switch; the caller restarts the preview.
    virtual HRESULT SetVideoCap(int* index) = 0;
    virtual HRESULT SetStillCap(int* index) = 0;
};

// What the media browser's commands hand files to: the playback and converter
// dialogs, the video-site upload, the e-mail sender and the media player's
// duration. The frame calls them through this interface; the program's own
// dialogs answer it as they come, and the stand-in answers until then.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxString.h"

class CMainFrame;
class CTessary;
class CFileItem;
class CFxRecWrapper;
class IMediaCollection;

class IMediaCommandDialogs
{
public:
    virtual ~IMediaCommandDialogs() {}
    // The playback dialog, modal; TRUE when it refreshed its browser.
    virtual BOOL RunPlayback(CMainFrame* frame, CTessary* layout, IMediaCollection* library, CFileItem* item,
                             int filter) = 0;
    // The converter dialog for the file, modal; IDOK or IDCANCEL.
    virtual INT_PTR RunConverter(CMainFrame* frame, LPCWSTR path, CFxRecWrapper* wrapper, CTessary* layout) = 0;
    // The media player's duration of the file in 100-ns units.
    virtual HRESULT GetDuration(LPCWSTR path, LONGLONG* duration) = 0;
    // The video site's home page answers.
    virtual BOOL IsVideoSiteReachable() = 0;
    // The upload sheet for the video, modal.
    virtual void RunUploadSheet(CMainFrame* frame, LPCWSTR path, CTessary* layout) = 0;
    // The e-mail sender.
    virtual BOOL IsMailAvailable() = 0;
    virtual void ClearAttachments() = 0;
    virtual void AddAttachment(LPCWSTR path) = 0;
    virtual void SendMail() = 0;
    // The mail warning dialog, modal; TRUE when the user ticked not to be reminded.
    virtual BOOL RunMailWarning(CMainFrame* frame) = 0;
    // The avatar warning before a black-listed computer runs avatars at 640 x 480; IDOK or IDCANCEL.
    virtual INT_PTR RunAvatarWarning(CMainFrame* frame) = 0;
};

// The stand-in until the dialogs exist: playback and conversion do nothing
// (the dialog "was cancelled", also the avatar warning), the duration comes
// from DirectShow's media detector over the file, the video site is
// unreachable, no mail program is there.
IMediaCommandDialogs* GetMediaCommandStandIn();

// The library of the capture folder that the main frame embeds: its items
// advance the capture-name counters.
#pragma once

#include "Program/Library/MediaCollection.h"
#include "Program/Library/MediaLibrary.h"

// Makes the media library create CCaptureFileItem objects, from a name with its folder or from a
// full path, and offers the same list through IMediaCollection by passing index and count calls on
// to CMediaLibrary.
class CCaptureLibrary : public CMediaLibrary, public IMediaCollection
{
public:
    explicit CCaptureLibrary(HWND notifyWnd = NULL) : CMediaLibrary(notifyWnd) {}
    // Stops the scan while the overrides below still apply; once this destructor has finished,
    // virtual calls resolve to the base class.
    ~CCaptureLibrary() override { __StopScan(); }

    CFileItem* CreateItem(const CString& name, const FILETIME* creationTime, const CString& folder,
                          DWORD attributes) override
    {
        (void)attributes;
        return new CCaptureFileItem(name, creationTime, folder);
    }
    CFileItem* CreateItemFromPath(LPCWSTR path) override { return new CCaptureFileItem(path); }

    CFileItem* GetAt(int index) override { return CMediaLibrary::GetAt(index); }
    CFileItem* ItemAt(int index) override { return CMediaLibrary::GetAt(index); }
    int GetCount() override { return CMediaLibrary::GetCount(); }
};

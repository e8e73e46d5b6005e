// Turns the slides of a presentation into JPEG pictures through an installed
// PowerPoint, driven by late-bound dispatch calls. PowerPoint is never shown:
// presentations are opened read-only and without a window.
#pragma once

#include <windows.h>

#include <vector>

#include "Platform/Afx/AfxDispatch.h"
#include "Platform/Afx/AfxString.h"
#include "Program/FileSharing/ExportProgressSink.h"
#include "Program/FileSharing/FreeSpaceQuery.h"

// Results of CPowerPointExporter::ExportSlidesAsJpeg.
enum
{
    PPT_EXPORT_OK = 0,
    PPT_EXPORT_NOTHING_DONE = 1,
    PPT_EXPORT_CANCELLED = 2,
    PPT_EXPORT_CALL_FAILED = 3,
    PPT_EXPORT_OUT_OF_SPACE = 4,
};

// TRUE when one of the ProgIDs resolves to a class id.
BOOL AnyProgIdRegistered(const LPCWSTR* progIds, int count);

class CPowerPointExporter : public COleDispatchDriver
{
public:
    // Free bytes below which an export stops.
    static const ULONGLONG kMinFreeBytes = 104857600;
    // Room of a slide's full path, with its terminating zero.
    static const int kPathRoom = 256;

    // Initialises COM on the calling thread and creates the application object.
    CPowerPointExporter();
    ~CPowerPointExporter();

    // No PowerPoint of versions 7 to 11 registered (first call, then cached).
    static BOOL IsPowerPointMissing();
    // PowerPoint 7, 8 or 9 registered: its open call has another dispatch id.
    static BOOL IsOldPowerPoint();

    BOOL IsCreated() const { return m_bCreated != 0; }
    void SetCancel(BOOL cancel) { ::InterlockedExchange(&m_nCancel, cancel ? 1 : 0); }
    BOOL IsCancelled() const { return m_nCancel != 0; }
    // The free bytes of the slides' drive; the system's figure when empty.
    void SetFreeSpaceQuery(const FreeSpaceQuery& query) { m_freeSpace = query; }

    // The number of slides; 0 when it cannot be found out.
    int CountSlides(LPCWSTR path);
    // Writes "Slide_0001.jpg" ... into folder at width x height; one of PPT_EXPORT_.
    int ExportSlidesAsJpeg(LPCWSTR path, LPCWSTR folder, int width, int height, std::vector<CString>& paths,
                           IExportProgressSink* sink);

private:
    HRESULT __OpenPresentation(LPCWSTR path, COleDispatchDriver& presentation);
    static HRESULT __GetSlides(COleDispatchDriver& presentation, COleDispatchDriver& slides, long* count);
    static void __ClosePresentation(COleDispatchDriver& presentation);

    BYTE m_bCreated;
    volatile LONG m_nCancel;
    HRESULT m_hrCoInit;
    FreeSpaceQuery m_freeSpace;
};

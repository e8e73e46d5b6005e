// Media thumbnails made on threads of their own, so that a list's paint only
// draws what is ready: the paint asks for the thumbnails it lacks, the threads
// make them in the order asked and post the list a message when some are ready.
#pragma once

#include <windows.h>

#include <deque>
#include <map>

#include "Platform/Afx/AfxString.h"

class CThumbnailMaker
{
public:
    CThumbnailMaker();
    // Ends the threads (the thumbnails in the making are waited for up to 5000 ms).
    ~CThumbnailMaker();
    CThumbnailMaker(const CThumbnailMaker&) = delete;
    CThumbnailMaker& operator=(const CThumbnailMaker&) = delete;

    // message is posted to window (wParam, lParam 0) when thumbnails are ready to take.
    void SetNotify(HWND window, UINT message);
    // TRUE with *out (owned by the caller, may be NULL when none could be made) when the
    // path's thumbnail is ready; otherwise it is asked for (once) and FALSE returned.
    BOOL Take(const CString& path, int type, HBITMAP* out);
    // The notify message has arrived: the next ready thumbnail posts it again.
    void Notified();
    // TRUE while thumbnails asked for are not made yet or their message is on its way.
    BOOL IsBusy();
    // Drops what was asked for and not made yet, and the ready thumbnails nobody took.
    void Clear();

private:
    struct Shared;
    static DWORD WINAPI __Run(LPVOID param);
    static void __Release(Shared* shared);

    static const int kThreads = 3;
    void __StartThread();

    Shared* m_pShared;
    HANDLE m_hThreads[kThreads];
    int m_nThreads;
};

// Host of the face-tracking library and keeper of the effect state and layout rectangles.
// The host itself is loaded on first need; until then effects answer E_FAIL.
#pragma once
#include <windows.h>

// Left, right, top, bottom as fractions of the output picture.
struct LayoutRect
{
    float left;
    float right;
    float top;
    float bottom;
};

class CFaceTracker
{
public:
    CFaceTracker();
    ~CFaceTracker();

    CFaceTracker(const CFaceTracker&) = delete;
    CFaceTracker& operator=(const CFaceTracker&) = delete;

    // Whether the face-tracking host is loaded and its object made.
    BOOL HasHost() const { return FALSE; }

    // Effect state, read and written under the filter's effect lock.
    int m_nEffectsDisabled;
    BYTE m_bFreeHandEnabled;
    BYTE m_bOverlayEnabled;
    BYTE m_bFileSharingEnabled;
    int m_nFileSharingMode;
    LayoutRect m_videoRect;
    LayoutRect m_sharingVideoRect;
    LayoutRect m_sharingImageRect;
    LayoutRect m_sharingExtraRect;

    // Stores r clamped: left and top at or below 0 become 0; right and bottom at or above 1, or
    // not numbers, become 1.
    static void ClampRect(LayoutRect* out, float left, float right, float top, float bottom);

    // Appends folder to the process's "Path" (so the host library's own dependencies load from
    // beside the filter) when it exists and is not listed yet.
    static BOOL AddFolderToProcessPath(LPCWSTR folder);
};

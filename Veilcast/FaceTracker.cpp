#include "Veilcast/FaceTracker.h"

#include <shlwapi.h>
#include <wchar.h>
#include <string>
#include <vector>

CFaceTracker::CFaceTracker()
    : m_nEffectsDisabled(0), m_bFreeHandEnabled(0), m_bOverlayEnabled(0), m_bFileSharingEnabled(0),
      m_nFileSharingMode(0)
{
    const LayoutRect whole = { 0.0f, 1.0f, 0.0f, 1.0f };
    m_videoRect = whole;
    m_sharingVideoRect = whole;
    m_sharingImageRect = whole;
    m_sharingExtraRect = whole;
}

CFaceTracker::~CFaceTracker()
{
}

void CFaceTracker::ClampRect(LayoutRect* out, float left, float right, float top, float bottom)
{
    if (out == NULL)
        return;
    out->left = left <= 0.0f ? 0.0f : left;
    out->top = top <= 0.0f ? 0.0f : top;
    out->right = !(right < 1.0f) ? 1.0f : right;
    out->bottom = !(bottom < 1.0f) ? 1.0f : bottom;
}

BOOL CFaceTracker::AddFolderToProcessPath(LPCWSTR folder)
{
    if (folder == NULL || folder[0] == L'\0' || !PathFileExistsW(folder))
        return FALSE;
    const DWORD kMax = 32767;
    std::vector<WCHAR> path(kMax + 1, L'\0');
    DWORD n = GetEnvironmentVariableW(L"Path", path.data(), kMax);
    if (n > kMax)
        return FALSE;
    if (wcsstr(path.data(), folder) != NULL)
        return TRUE;
    size_t folderLength = wcslen(folder);
    if (n + 1 + folderLength > kMax - 1)
        return FALSE;
    std::wstring value(path.data(), n);
    if (!value.empty())
        value += L';';
    value += folder;
    return SetEnvironmentVariableW(L"Path", value.c_str());
}

// One entry of the add-on offers: what the caption lists show.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxString.h"

struct UPGRADE_OFFER
{
    CString strLink;    // opened with the shell when the entry is clicked
    CString strTitle;   // first caption line (empty for pack entries)
    CString strText;    // second caption line, also the entry's tool tip
    int nReserved;      // 0
    HBITMAP hPoster;    // the poster picture; not owned by the record
    CString strPosterFile;

    UPGRADE_OFFER() : nReserved(0), hPoster(NULL) {}
    UPGRADE_OFFER(const UPGRADE_OFFER& o) = default;
    UPGRADE_OFFER& operator=(const UPGRADE_OFFER& o) = default;
    // The poster belongs to whoever set it (the offers dialog); copies share the handle.
    ~UPGRADE_OFFER() = default;
};

// Window regions cut out of skin pictures by a colour key.
#pragma once

#include <windows.h>

// Magenta: the colour of a skin picture that is not part of the window.
const COLORREF kSkinRegionKey = 0xFF00FF;

// The union of the one-pixel-high runs of pixels inside area whose colour equals key.
HRGN CreateRegionFromColorRuns(HDC dc, const COLORREF* key, const RECT* area);
// The picture's rectangle less the key-colour runs of its border strips: the top,
// bottom and left 8 pixels and the right 32 pixels; the inside is not examined.
HRGN CreateRegionFromBitmap(HBITMAP bitmap, COLORREF key);

// A window shape made from a skin picture.
class CLayoutRegion
{
public:
    // The picture named by tag of a layout (its LoadImageTag (tag, HBITMAP&)).
    template <class TLayout>
    CLayoutRegion(TLayout* layout, LPCWSTR tag) : m_hRegion(NULL)
    {
        HBITMAP image = NULL;
        if (layout && tag && layout->LoadImageTag(tag, image) >= 0 && image)
            m_hRegion = CreateRegionFromBitmap(image, kSkinRegionKey);
        if (image)
            DeleteObject(image);
    }
    explicit CLayoutRegion(HBITMAP image);
    ~CLayoutRegion();

    CLayoutRegion(const CLayoutRegion&) = delete;
    CLayoutRegion& operator=(const CLayoutRegion&) = delete;

    // A new copy of the region, for SetWindowRgn (which takes it over); NULL when none.
    HRGN Copy() const;
    HRGN GetRegion() const { return m_hRegion; }

private:
    HRGN m_hRegion;
};

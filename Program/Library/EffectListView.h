// The thumbnail list of effects: the main frame's effect lists.
#pragma once

#include <windows.h>

#include "Program/Library/ListNotify.h"

class CEffectDecoder;

// What the effect lists need of the main frame.
class IEffectListOwner
{
public:
    virtual ~IEffectListOwner() {}
    // The window that receives the lists' notifications.
    virtual HWND GetListOwnerWindow() = 0;
    // The effect decoder, NULL when there is none.
    virtual CEffectDecoder* GetEffectDecoder() = 0;
    // TRUE while the decoder has a current preview picture to draw effects on.
    virtual BOOL HasPreviewPicture() = 0;
    // The skin's "IDP_BLANK_THUMBNAIL"; NULL draws nothing.
    virtual HBITMAP GetBlankThumbnail() = 0;
};

class CEffectListView : public CMouseReportingListView
{
public:
    CEffectListView(IEffectListOwner* owner, int viewId);

    // A placeholder its bitmap; emotion and avatar effects their thumbnail
    // file; other effects the decoder's rendering on the preview; else the
    // blank thumbnail.
    void DrawItemContent(LPARAM itemData, HDC* composeDC, HDC* workDC, const SIZE* itemSize, int item) override;

protected:
    DECLARE_MESSAGE_MAP()
    // With single selection only a downloaded effect takes a right click.
    void OnRButtonDown(UINT flags, CPoint pt);

    HWND GetReportWindow() override { return m_pOwner ? m_pOwner->GetListOwnerWindow() : NULL; }

private:
    IEffectListOwner* m_pOwner;
};

/*
 * Draws the items of an effect list and filters right clicks. The item data of a row is a
 * CEffectItem pointer, which must stay valid as long as the row exists. DrawItemContent picks the
 * picture by item type and class id and falls back to the owner's blank thumbnail when none can be
 * had.
 */
#include "Program/Library/EffectListView.h"

#include "Program/Common/BitmapDraw.h"
#include "Program/Library/EffectDecoder.h"
#include "Program/Library/EffectItem.h"
#include "Program/Library/ListNotify.h"

BEGIN_MESSAGE_MAP(CEffectListView, CMouseReportingListView)
ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

CEffectListView::CEffectListView(IEffectListOwner* owner, int viewId)
    : CMouseReportingListView(viewId), m_pOwner(owner)
{
}

void CEffectListView::DrawItemContent(LPARAM itemData, HDC* composeDC, HDC*, const SIZE*, int)
{
    CEffectItem* item = (CEffectItem*)itemData;
    if (!item || !composeDC)
        return;
    RECT r = GetImageRect();
    int w = r.right - r.left, h = r.bottom - r.top;
    HBITMAP picture = NULL;
    if (item->IsPlaceholder())
    {
        if (item->GetThumbnail())
            DrawImageScaled(*composeDC, item->GetThumbnail(), r.left, r.top, w, h);
        // A placeholder without a bitmap leaves the image area untouched and does not get the
        // blank thumbnail.
        return;
    }
    if (item->m_strClassId.Compare(CLASSID_EMOTION) == 0 || item->m_strClassId.Compare(CLASSID_AVATAR) == 0)
    {
        picture = item->GetThumbnail();
        if (picture)
        {
            DrawBitmapScaledHQ(*composeDC, picture, r.left, r.top, w, h);
            return;
        }
    }
    else if (m_pOwner && m_pOwner->HasPreviewPicture() && m_pOwner->GetEffectDecoder() && GetCategory())
    {
        // Yields a picture only if the decoder is set to this view's category. It is the decoder's
        // shared work bitmap, so it is drawn before another item is rendered.
        picture = m_pOwner->GetEffectDecoder()->RenderThumbnail(item->m_strPath, GetCategory()->name);
        if (picture)
        {
            DrawImageScaled(*composeDC, picture, r.left, r.top, w, h);
            return;
        }
    }
    HBITMAP blank = m_pOwner ? m_pOwner->GetBlankThumbnail() : NULL;
    if (blank)
        DrawImageScaled(*composeDC, blank, r.left, r.top, w, h);
}

void CEffectListView::OnRButtonDown(UINT, CPoint)
{
    if (!(GetStyle() & LVS_SINGLESEL))
    {
        Default();
        return;
    }
    // When no condition below holds, Default is not called and the list control never sees the
    // click, so its own right-click handling does not run.
    int hot = GetHotItem();
    LPARAM data = 0;
    if (hot >= 0 && GetItemParam(hot, &data) && data && ((CEffectItem*)data)->IsDownloadedEffect())
        Default();
}

/*
 * Gives the concrete layout builders their shared steps: looking up rectangles and pictures of the
 * skin by tag and applying them to the frame's buttons, controls, lists and scroll bars. A failed
 * lookup gives an empty rectangle or NULL, and the button and move helpers then leave the control
 * as it is. Pictures loaded for buttons are deleted after use, whereas the bar thumbs are handed
 * to the frame. __SizeWindow finally stores the window rectangle and layout kind in the frame.
 */
#include "Program/Component/LayoutBuilder.h"

#include "Program/Common/BitmapAux.h"
#include "Program/Component/ListDecorator.h"
#include "Program/Core/MainFrame.h"
#include "Program/Definition/DefFunction.h"

CRect CLayoutBuilder::__Rect(LPCWSTR tag) const
{
    CRect rc(0, 0, 0, 0);
    // A negative result means failure. Resetting the rectangle gives callers one answer to test
    // for.
    if (m_pLayout && tag && m_pLayout->GetRectTag(tag, rc) < 0)
        rc = CRect(0, 0, 0, 0);
    return rc;
}

HBITMAP CLayoutBuilder::__Picture(LPCWSTR tag) const
{
    HBITMAP b = NULL;
    if (!m_pLayout || !tag || m_pLayout->LoadImageTag(tag, b) < 0)
        return NULL;
    return b;
}

HBITMAP CLayoutBuilder::__Tiled(LPCWSTR tag, int width, int height) const
{
    if (width <= 0 || height <= 0)
        return NULL;
    return TileLayoutImage(width, height, m_pLayout, tag);
}

void CLayoutBuilder::__ButtonPicture(UINT id, LPCWSTR pictureTag, CPoint pt, int w, int h)
{
    CQButton* b = m_pFrame->GetButton(id);
    HBITMAP pic = __Picture(pictureTag);
    // A rectangle missing from the skin arrives here as width and height 0, and the button keeps
    // its present picture.
    if (b && pic && w > 0 && h > 0)
        b->ChangeResolution(pt, pic, (UINT)w, (UINT)h);
    // Deleted whether or not the button took it, so the handle must not be used after this call.
    if (pic)
        ::DeleteObject(pic);
}

void CLayoutBuilder::__PlaceButton(LPCWSTR rectTag, LPCWSTR pictureTag, LPCWSTR control, UINT id)
{
    CRect rc = __Rect(rectTag);
    __ButtonPicture(id, pictureTag, CPoint(0, 0), rc.Width(), rc.Height());
    __Move(control, rc);
}

void CLayoutBuilder::__Move(LPCWSTR control, LPCWSTR rectTag)
{
    if (m_pLayout && control && rectTag)
        m_pLayout->UpdateCtrlPos(control, rectTag);
}

void CLayoutBuilder::__Move(LPCWSTR control, const CRect& rect)
{
    if (!m_pLayout || !control || rect.IsRectEmpty())
        return; // a tag missing from the skin leaves the control where it is
    CRect rc = rect;
    m_pLayout->UpdateCtrlPos(control, &rc);
}

void CLayoutBuilder::__Show(UINT id, int cmd)
{
    // Buttons are looked up first; other controls are reached through GetControl. An id known to
    // neither is ignored.
    if (CQButton* b = m_pFrame->GetButton(id))
        b->ShowWindow(cmd, 0, 0, 0, 0);
    else if (CWnd* w = m_pFrame->GetControl(id))
        w->ShowWindow(cmd);
}

void CLayoutBuilder::__Enable(UINT id, BOOL enable)
{
    if (CQButton* b = m_pFrame->GetButton(id))
        b->EnableWindow(enable);
    else if (CWnd* w = m_pFrame->GetControl(id))
        w->EnableWindow(enable);
}

void CLayoutBuilder::__SetText(UINT id, LPCWSTR text)
{
    if (CWnd* w = m_pFrame->GetControl(id))
        w->SetWindowTextW(text ? text : L"");
}

void CLayoutBuilder::__SetTextId(UINT id, UINT stringId)
{
    CString s;
    s.LoadString(stringId);
    __SetText(id, s.GetString());
}

void CLayoutBuilder::__SetTooltip(UINT id, UINT stringId)
{
    if (CQButton* b = m_pFrame->GetButton(id))
        b->SetTooltip(stringId);
}

IListViewOps* CLayoutBuilder::__List(int list) const
{
    if (list < 0 || list >= MAIN_LIST_COUNT)
        return NULL;
    return m_pFrame->m_pListViews[list];
}

void CLayoutBuilder::__Setup(int list, LPCWSTR category, const RECT& room, int columnMargin, LPCWSTR picture,
                             int width, int spacingX, int spacingY)
{
    // The list is looked up before the picture is tiled, so a missing list leaves no bitmap
    // behind.
    IListViewOps* ops = __List(list);
    if (!ops)
        return;
    // The background is made as tall as the room, while its width comes from the caller.
    HBITMAP bk = __Tiled(picture, width, room.bottom - room.top);
    ops->Setup(category, &room, columnMargin, bk, spacingX, spacingY);
}

void CLayoutBuilder::__AttachBar(int list, LPCWSTR track, LPCWSTR thumb, LPCWSTR barRect, int orientation,
                                 LPCWSTR room, UINT id, BOOL passive)
{
    // Checked before the pictures are loaded; an early return after that would leave three bitmaps
    // without an owner.
    CListViewDecorator* chain = m_pFrame->GetListDecorator(list);
    if (!chain || list < 0 || list >= MAIN_LIST_COUNT)
        return;
    HBITMAP t = __Picture(track), th = __Picture(thumb), bk = __Picture(room);
    CRect bar = __Rect(barRect);
    POINT pos = {bar.left, bar.top};
    chain->AttachScrollBar(t, th, &pos, orientation, bk, id, passive);
    // The bar drew its track over the background at once; it keeps drawing the
    // thumb, which the frame holds until a later bar replaces this one.
    if (t)
        ::DeleteObject(t);
    if (bk)
        ::DeleteObject(bk);
    // The previous thumb is deleted after the new bar has been attached, so the old bar does not
    // lose its picture while it is still in place.
    if (m_pFrame->m_hBarThumbs[list])
        ::DeleteObject(m_pFrame->m_hBarThumbs[list]);
    m_pFrame->m_hBarThumbs[list] = th;
}

void CLayoutBuilder::__AttachEffectBars(LPCWSTR picturePrefix, LPCWSTR barRect, int orientation, LPCWSTR room,
                                        BOOL passive)
{
    // The three arrays run in step: index i joins a list, its name in the picture tags and its
    // control id. With the prefix "X_" the first pass loads X_AVATAR_BK and X_AVATAR_THUMB.
    const int lists[] = {MAIN_LIST_AVATAR, MAIN_LIST_FRAME, MAIN_LIST_EFFECT, MAIN_LIST_DISTORTION};
    const WCHAR* names[] = {L"AVATAR", L"FRAME", L"EFFECT", L"DISTORTION"};
    const UINT ids[] = {1022, 164, 308, 309};
    for (int i = 0; i < 4; ++i)
    {
        CString track, thumb;
        track.Format(L"%s%s_BK", picturePrefix, names[i]);
        thumb.Format(L"%s%s_THUMB", picturePrefix, names[i]);
        __AttachBar(lists[i], track.GetString(), thumb.GetString(), barRect, orientation, room, ids[i], passive);
    }
}

void CLayoutBuilder::__DropArea(int list, const RECT& area)
{
    if (CListViewDecorator* chain = m_pFrame->GetListDecorator(list))
        chain->SetDropArea(&area);
}

void CLayoutBuilder::__SizeWindow(const RECT* rect)
{
    RECT rc = {0, 0, 0, 0};
    if (rect)
        rc = *rect;
    // The size comes from the concrete layout, so the right and bottom of the passed rectangle do
    // not decide it. A null rect starts from the corner (0, 0).
    SIZE size = GetWindowSize();
    ClampRectToScreen(&rc, size.cx, size.cy);
    // Stored even while the frame has no window yet.
    m_pFrame->m_rcWindow = rc;
    if (m_pFrame->IsWindow())
        m_pFrame->MoveWindow(&rc, TRUE);
    m_pFrame->m_nLayoutKind = GetLayoutKind();
    // The frame paints and shapes itself by the layout's view.
    m_pFrame->m_nViewIndex = GetLayoutKind();
}

void CLayoutBuilder::__ShiftTabsForBarredAvatar(LPCWSTR tabTagPrefix, BOOL im)
{
    if (!m_pFrame->m_bAvatarDisabled)
        return;
    CString avatarTag, effectTag, distortionTag;
    // The places are read from the skin and not from the tabs' current positions, so running this
    // twice gives the same result. Effect takes the avatar rectangle, distortion the effect
    // rectangle, and in IM layouts file share takes the distortion rectangle.
    avatarTag.Format(L"%sAVATAR", tabTagPrefix);
    effectTag.Format(L"%sEFFECT", tabTagPrefix);
    distortionTag.Format(L"%sDISTORTION", tabTagPrefix);
    __Enable(IDC_MF_TAB_AVATAR, FALSE);
    // The effect tab covers the avatar tab's place: the disabled tab is hidden
    // too, so that the two do not lie over each other.
    __Show(IDC_MF_TAB_AVATAR, SW_HIDE);
    __Move(L"IDC_BUTTON_TAB_EFFECT", __Rect(avatarTag.GetString()));
    __Move(L"IDC_BUTTON_TAB_DISTORTION", __Rect(effectTag.GetString()));
    if (im)
        __Move(L"IDC_BUTTON_TAB_FILE_SHARE", __Rect(distortionTag.GetString()));
}

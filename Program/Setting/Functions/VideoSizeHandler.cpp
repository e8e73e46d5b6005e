/*
 * Turns the camera's capabilities into a sorted list of sizes and keeps three things in step: that
 * list, two stored size texts and the capability the engine uses. BuildSizeList has to run first,
 * because lookups search m_list and give the none entry for a size it lacks. A choice from the
 * combo, a direct request or a stored text is resolved to an entry, whose capability index goes to
 * the engine and whose label goes to the preferences. A still size is paired with a video size at
 * the bound, so the preview has its own capability. Entries returned by reference live in m_list
 * and last until it is rebuilt or cleared.
 */
#include "Program/Setting/Functions/VideoSizeHandler.h"

#include <stdio.h>

#include "Outside/Quillon/Quillon.h"
#include "Program/Common/DumpMsg.h"
#include "Program/Common/Preference.h"
#include "Reelcore/Include/IReelcore.h"

namespace {

// Stands for "not found". Listed entries have match mode 0 and a size above zero, so none of them
// equals it; its label is "0 x 0", which matches no combo item.
const VIDEO_SIZE_ENTRY kNone = {0, 0, -1, 2, FALSE};
// The FOURCC that MAKEFOURCC('Y', 'U', 'Y', '2') gives, low byte first.
const DWORD kYuy2 = 0x32595559;

BOOL __HasSize(const VIDEO_SIZE_ENTRY& e, UINT cx, UINT cy)
{
    return e.nWidth == cx && e.nHeight == cy;
}

}  // namespace

CVideoSizeHandler::CVideoSizeHandler(IVideoCapSource* wrapper)
    : m_bHasStill(FALSE), m_pWrapper(wrapper), m_bResolutionChanged(FALSE), m_bStillSize(FALSE)
{
}

const VIDEO_SIZE_ENTRY& CVideoSizeHandler::NoneEntry()
{
    return kNone;
}

// bStill is left out of the comparison. Among listed entries that is enough, since __Insert keeps
// one entry per size, so a video and a still entry differ in width or height.
BOOL CVideoSizeHandler::EntryEquals(const VIDEO_SIZE_ENTRY& a, const VIDEO_SIZE_ENTRY& b)
{
    return a.nWidth == b.nWidth && a.nHeight == b.nHeight && a.nCapIndex == b.nCapIndex && a.nMatchMode == b.nMatchMode;
}

CString CVideoSizeHandler::SizeLabel(const VIDEO_SIZE_ENTRY& e)
{
    CString s;
    s.Format(L"%u x %u", e.nWidth, e.nHeight);
    return s;
}

CString CVideoSizeHandler::__Suffix() const
{
    CString text;
    text.LoadString(IDS_VIDEO_SIZE_SUFFIX);
    return L" (" + text + L")";
}

CString CVideoSizeHandler::DisplayLabel(const VIDEO_SIZE_ENTRY& e, UINT maxW, UINT maxH) const
{
    CString device;
    GetPrefString(device, L"Device", L"Panel");
    // With "Panel" both sides must exceed the maximum: against 640 x 480, 1280 x 720 is marked but
    // 640 x 960 is not. With another value the maximum plays no part and still entries are marked.
    BOOL mark = device.CompareNoCase(L"Panel") == 0 ? (e.nWidth > maxW && e.nHeight > maxH) : e.bStill;
    return mark ? SizeLabel(e) + __Suffix() : SizeLabel(e);
}

SIZE CVideoSizeHandler::__ReadBound()
{
    BOOL high = TRUE;
    GetPrefFlag(&high, L"IsSupportHighResolutionRecording", TRUE);
    // With the flag on, the bound is 640 x 480; with it off, 99999 each way, which in practice no
    // capability exceeds. In still-pin mode the flag being off therefore leaves no still sizes to
    // list.
    SIZE bound = {640, 480};
    if (!high)
        bound.cx = bound.cy = 99999;
    return bound;
}

BOOL CVideoSizeHandler::__IsVideoSizeListed(UINT width, UINT, UINT limit, BOOL still) const
{
    if (width > limit)
        return FALSE;
    // In still-pin mode the video stream serves as preview, so just the 640 wide sizes are kept,
    // whatever their height; otherwise 640 and wider.
    return still ? width == 640 : width >= 640;
}

void CVideoSizeHandler::__Insert(int index, BOOL still, UINT width, UINT height, DWORD code)
{
    // Finds the first entry not smaller than the new size. Inserting there keeps the order by
    // width, then height, and puts an equal size, if there is one, exactly at this position.
    std::vector<VIDEO_SIZE_ENTRY>::iterator at = m_list.begin();
    while (at != m_list.end() && (at->nWidth < width || (at->nWidth == width && at->nHeight < height)))
        ++at;
    // The first capability of a size wins. Video capabilities are inserted before still ones, so a
    // still capability cannot replace a video entry of the same size.
    if (at != m_list.end() && __HasSize(*at, width, height)) {
        DUMP_MSG(L"%s: <Hardware Index:%d>\n", static_cast<LPCWSTR>(SizeLabel(*at)), at->nCapIndex);
        return;
    }
    // Code 0 marks an uncompressed format. A compressed capability is dropped without reserving
    // its size, so a later uncompressed one of the same size can still be listed.
    if (code != kYuy2 && code != 0)
        return;
    VIDEO_SIZE_ENTRY e = {width, height, index, 0, still};
    at = m_list.insert(at, e);
    DUMP_MSG(L"Color space:%d  %s: <Hardware Index:%d>\n", static_cast<int>(code), static_cast<LPCWSTR>(SizeLabel(e)), index);
    if (still)
        m_bHasStill = TRUE;
}

void CVideoSizeHandler::BuildSizeList()
{
    // A filled list is kept as it is; after a change of camera, Clear must come first or the old
    // sizes stay.
    if (!m_list.empty() || !m_pWrapper)
        return;
    SIZE bound = __ReadBound();
    BOOL still = m_pWrapper->UseStillPin();
    UINT limit = still ? static_cast<UINT>(bound.cx) : 99999;
    int count = 0;
    if (SUCCEEDED(m_pWrapper->GetVideoCapCount(&count))) {
        // The loop index is the engine's capability index and is stored in the entry, since
        // sorting and skipping make list positions differ from it.
        for (int i = 0; i < count; ++i) {
            int size[2] = {0, 0}, code = 0;
            if (FAILED(m_pWrapper->GetVideoCapInfo(i, FXR_CAPINFO_SIZE, size))
                || FAILED(m_pWrapper->GetVideoCapInfo(i, FXR_CAPINFO_COMPRESSION, &code)))
                continue;
            if (size[0] <= 0 || size[1] <= 0)
                continue;
            if (__IsVideoSizeListed(size[0], size[1], limit, still))
                __Insert(i, FALSE, size[0], size[1], static_cast<DWORD>(code));
        }
    }
    if (still) {
        count = 0;
        if (FAILED(m_pWrapper->GetStillCapCount(&count)) || count == 0)
            return;
        for (int i = 0; i < count; ++i) {
            int size[2] = {0, 0}, code = 0;
            if (FAILED(m_pWrapper->GetStillCapInfo(i, FXR_CAPINFO_SIZE, size))
                || FAILED(m_pWrapper->GetStillCapInfo(i, FXR_CAPINFO_COMPRESSION, &code)))
                continue;
            // A still size must be wider than the bound. With 640, a still 640 x 480 is skipped
            // and 1600 x 1200 is listed.
            if (size[0] >= 640 && size[0] > bound.cx && size[1] > 0)
                __Insert(i, TRUE, size[0], size[1], static_cast<DWORD>(code));
        }
    } else {
        // Without the still pin a stored still size has no meaning, and GetRegisteredSize would
        // prefer it to the video size.
        SetDeviceStillResolution(CString());
    }
}

void CVideoSizeHandler::Clear()
{
    // The preferences and the resolution-changed flag are left alone, so the stored sizes can be
    // matched against the next camera's list.
    m_list.clear();
    m_bHasStill = FALSE;
    m_bStillSize = FALSE;
}

const VIDEO_SIZE_ENTRY& CVideoSizeHandler::FindBySize(UINT cx, UINT cy) const
{
    for (const VIDEO_SIZE_ENTRY& e : m_list)
        if (__HasSize(e, cx, cy))
            return e;
    return kNone;
}

const VIDEO_SIZE_ENTRY& CVideoSizeHandler::FindBySizeReverse(UINT cx, UINT cy) const
{
    for (std::vector<VIDEO_SIZE_ENTRY>::const_reverse_iterator it = m_list.rbegin(); it != m_list.rend(); ++it)
        if (__HasSize(*it, cx, cy))
            return *it;
    return kNone;
}

const VIDEO_SIZE_ENTRY& CVideoSizeHandler::FindByCapIndex(int index, BOOL still) const
{
    // Video and still capabilities are numbered separately, so index 0 can exist in both; the
    // double negation compares the flags as truth values. Index -1 matches nothing, as listed
    // indexes start at 0.
    for (const VIDEO_SIZE_ENTRY& e : m_list)
        if (e.nCapIndex == index && !e.bStill == !still)
            return e;
    return kNone;
}

const VIDEO_SIZE_ENTRY& CVideoSizeHandler::ParseSizeText(const CString& text) const
{
    if (text.IsEmpty())
        return kNone;
    UINT cx = 0, cy = 0;
    // Scanning stops after the second number, so a label that carries the suffix is read as well.
    if (swscanf(text, L"%u x %u", &cx, &cy) != 2)
        return kNone;
    return FindBySize(cx, cy);
}

const VIDEO_SIZE_ENTRY& CVideoSizeHandler::FindByLabel(const CString& text) const
{
    if (text.IsEmpty())
        return kNone;
    CString suffix = __Suffix();
    // The text is compared both whole and with the suffix removed, ignoring case, so "1600 X 1200"
    // finds its entry with or without the suffix.
    CString bare = text;
    bare.Replace(suffix, L"");
    for (std::vector<VIDEO_SIZE_ENTRY>::const_reverse_iterator it = m_list.rbegin(); it != m_list.rend(); ++it) {
        CString label = SizeLabel(*it);
        if ((label + suffix).CompareNoCase(text) == 0 || label.CompareNoCase(bare) == 0)
            return *it;
    }
    return kNone;
}

const VIDEO_SIZE_ENTRY& CVideoSizeHandler::GetFirstEntry() const
{
    return m_list.empty() ? kNone : m_list.front();
}

BOOL CVideoSizeHandler::IsInList(const VIDEO_SIZE_ENTRY& e) const
{
    // Goes by size alone; the capability index of e is not checked.
    return !EntryEquals(FindBySize(e.nWidth, e.nHeight), kNone);
}

void CVideoSizeHandler::FillCombo(CQComboBox* combo, UINT maxW, UINT maxH)
{
    DUMP_MSG(L"[App]Fill combox Content\n");
    int n = 0;
    for (const VIDEO_SIZE_ENTRY& e : m_list)
        combo->InsertString(n++, DisplayLabel(e, maxW, maxH));
}

VIDEO_SIZE_ENTRY CVideoSizeHandler::GetRegisteredSize()
{
    if (m_list.empty())
        return kNone;
    CString still;
    GetDeviceStillResolution(still);
    // A stored still size survives only while the list has still entries and contains that size.
    // Otherwise it is emptied in the preferences too, and the stored video size counts from then
    // on.
    if (m_bHasStill) {
        if (!still.IsEmpty() && EntryEquals(ParseSizeText(still), kNone)) {
            still.Empty();
            SetDeviceStillResolution(still);
        }
    } else if (!still.IsEmpty()) {
        still.Empty();
        SetDeviceStillResolution(still);
    }
    if (!still.IsEmpty())
        return ParseSizeText(still);
    CString video;
    GetDeviceResolution(video);
    return ParseSizeText(video);
}

const VIDEO_SIZE_ENTRY& CVideoSizeHandler::__CurrentVideoEntry()
{
    return FindByCapIndex(__CurrentCap(FALSE), FALSE);
}

VIDEO_SIZE_ENTRY CVideoSizeHandler::GetCurrentEntry()
{
    int index = __CurrentCap(FALSE);
    const VIDEO_SIZE_ENTRY& found = FindByCapIndex(index, FALSE);
    if (!EntryEquals(found, kNone))
        return found;
    // With nothing to choose from, or no current capability, a 320 x 240 entry is made up. Its
    // match mode 2 tells it from listed entries, and its size from the none entry.
    if (m_list.empty() || index == -1) {
        VIDEO_SIZE_ENTRY e = {320, 240, index, 2, FALSE};
        return e;
    }
    // The engine may be on a capability that was skipped as compressed or duplicate. Its size can
    // still lead to an entry: if capability 0 is a compressed 640 x 480 and capability 1 an
    // uncompressed one, the entry with index 1 is returned.
    SIZE bound = __ReadBound();
    int size[2] = {0, 0};
    if (SUCCEEDED(m_pWrapper->GetVideoCapInfo(index, FXR_CAPINFO_SIZE, size)) && size[0] > 0 && size[1] > 0
        && size[0] <= bound.cx) {
        const VIDEO_SIZE_ENTRY& bySize = FindBySize(size[0], size[1]);
        if (!EntryEquals(bySize, kNone))
            return bySize;
    }
    const VIDEO_SIZE_ENTRY& small = FindBySizeReverse(320, 240);
    return EntryEquals(small, kNone) ? GetFirstEntry() : small;
}

void CVideoSizeHandler::GetCurrentSize(BOOL hasDevice, UINT* cx, UINT* cy)
{
    CString stored;
    GetDeviceResolution(stored);
    if (!stored.IsEmpty()) {
        UINT w = 0, h = 0;
        if (swscanf(stored, L"%u x %u", &w, &h) == 2) {
            *cx = w;
            *cy = h;
            // A stored size counts only if the camera's list has it; otherwise the values just
            // written are replaced below.
            if (!EntryEquals(FindBySize(w, h), kNone))
                return;
        }
    }
    if (hasDevice) {
        VIDEO_SIZE_ENTRY e = GetCurrentEntry();
        SetDeviceResolution(SizeLabel(e));
        *cx = e.nWidth;
        *cy = e.nHeight;
        return;
    }
    *cx = 320;
    *cy = 240;
    SetDeviceResolution(L"320 x 240");
}

BOOL CVideoSizeHandler::InitCombo(CQComboBox* combo, UINT maxW, UINT maxH)
{
    if (m_list.empty())
        return FALSE;
    BuildSizeList();
    FillCombo(combo, maxW, maxH);
    VIDEO_SIZE_ENTRY reg = GetRegisteredSize();
    if (!reg.bStill) {
        const VIDEO_SIZE_ENTRY& cur = __CurrentVideoEntry();
        if (IsInList(cur) && !EntryEquals(cur, reg))
            SetDeviceResolution(SizeLabel(cur));
        DUMP_MSG(L"Curent using %s: <Hardware Index:%d>\n", static_cast<LPCWSTR>(SizeLabel(cur)), cur.nCapIndex);
    }
    // The search matches the start of an item, so a label without the suffix also finds "1600 x
    // 1200 (...)". If nothing usable is stored, "0 x 0" is searched and the fallbacks follow.
    int item = combo->FindString(-1, SizeLabel(reg));
    if (item < 0) {
        CString label = SizeLabel(GetCurrentEntry());
        item = combo->FindString(-1, label);
        if (item >= 0) {
            SetDeviceResolution(label);
        } else {
            item = combo->FindString(-1, L"320 x 240");
            if (item >= 0) {
                SetDeviceResolution(L"320 x 240");
            } else {
                item = 0;
                CString text;
                combo->GetLBText(0, text);
                SetDeviceResolution(text);
            }
        }
    }
    combo->SetCurSel(item);
    return TRUE;
}

void CVideoSizeHandler::GetComboSize(CQComboBox* combo, UINT* cx, UINT* cy)
{
    // Without a selection the outputs keep the caller's values; a text that matches no entry gives
    // 0 and 0.
    CString text;
    if (!__SelectedText(combo, text))
        return;
    const VIDEO_SIZE_ENTRY& e = FindByLabel(text);
    *cx = e.nWidth;
    *cy = e.nHeight;
}

int CVideoSizeHandler::__CurrentCap(BOOL still)
{
    // A failure becomes -1, which differs from each listed index, so __SwitchCap then goes ahead
    // with the switch.
    int index = -1;
    if (FAILED(still ? m_pWrapper->GetStillCap(&index) : m_pWrapper->GetVideoCap(&index)))
        index = -1;
    return index;
}

void CVideoSizeHandler::__SwitchCap(const VIDEO_SIZE_ENTRY& e)
{
    // Setting a capability stops recording and preview, so a needless switch would interrupt them.
    if (e.nCapIndex == __CurrentCap(e.bStill))
        return;
    int index = e.nCapIndex;
    if (e.bStill)
        m_pWrapper->SetStillCap(&index);
    else
        m_pWrapper->SetVideoCap(&index);
}

BOOL CVideoSizeHandler::__UseIfListed(const VIDEO_SIZE_ENTRY& e)
{
    if (!IsInList(e))
        return FALSE;
    int index = e.nCapIndex;
    if (e.bStill)
        m_pWrapper->SetStillCap(&index);
    else
        m_pWrapper->SetVideoCap(&index);
    m_bResolutionChanged = TRUE;
    return TRUE;
}

BOOL CVideoSizeHandler::__SelectedText(CQComboBox* combo, CString& text)
{
    int sel = combo->GetCurSel();
    if (sel < 0)
        return FALSE;
    combo->GetLBText(sel, text);
    return TRUE;
}

void CVideoSizeHandler::ApplyComboSelection(CQComboBox* combo)
{
    CString text;
    if (!__SelectedText(combo, text))
        return;
    VIDEO_SIZE_ENTRY e = FindByLabel(text);
    // Must be read before the preferences are written below, or the new choice would be compared
    // with itself.
    VIDEO_SIZE_ENTRY reg = GetRegisteredSize();
    m_bResolutionChanged = !EntryEquals(e, reg);
    if (e.bStill) {
        m_bStillSize = TRUE;
        __SwitchCap(e);
        SetDeviceStillResolution(SizeLabel(e));
        SIZE bound = __ReadBound();
        // From here e is the video entry for the preview, no longer the chosen still entry. If the
        // bound is 99999, no entry fits and the video side stays unchanged.
        e = FindBySizeReverse(bound.cx, bound.cy);
    } else {
        m_bStillSize = FALSE;
        // GetRegisteredSize prefers the still size, so it has to go for the video choice to take
        // effect.
        SetDeviceStillResolution(CString());
    }
    // A text or bound size that is not listed leaves the engine's capability as it is.
    if (!EntryEquals(e, kNone)) {
        __SwitchCap(e);
        SetDeviceResolution(SizeLabel(e));
    }
}

void CVideoSizeHandler::SetResolution(UINT cx, UINT cy)
{
    UINT curW = 0, curH = 0;
    GetCurrentSize(TRUE, &curW, &curH);
    if (curW == cx && curH == cy)
        return;
    const VIDEO_SIZE_ENTRY& e = FindBySize(cx, cy);
    if (EntryEquals(e, kNone) || e.bStill)   // a still index is no video capability
        return;
    int index = e.nCapIndex;
    m_pWrapper->SetVideoCap(&index);
    m_bResolutionChanged = TRUE;
    SetDeviceResolution(SizeLabel(e));
}

void CVideoSizeHandler::ApplyRegisteredSize()
{
    VIDEO_SIZE_ENTRY cur = __CurrentVideoEntry();
    VIDEO_SIZE_ENTRY reg = GetRegisteredSize();
    if (reg.bStill) {
        m_bStillSize = TRUE;
        SIZE bound = __ReadBound();
        // The preview is brought to the bound size first, since the still branch below returns
        // without looking at the video capability again.
        if (!__HasSize(cur, bound.cx, bound.cy)) {
            const VIDEO_SIZE_ENTRY& b = FindBySizeReverse(bound.cx, bound.cy);
            if (__UseIfListed(b)) {
                SetDeviceResolution(SizeLabel(b));
                cur = b;
            }
        }
        int current = -1;
        if (SUCCEEDED(m_pWrapper->GetStillCap(&current))) {
            const VIDEO_SIZE_ENTRY& s = FindByCapIndex(current, TRUE);
            if (EntryEquals(reg, s))
                return;
            if (!__UseIfListed(reg))
                SetDeviceStillResolution(SizeLabel(s));
            return;
        }
        // The engine cannot tell its still capability, so the still size is given up and the
        // stored video size is handled like an ordinary one.
        SetDeviceStillResolution(CString());
        reg = GetRegisteredSize();
    }
    m_bStillSize = FALSE;
    if (EntryEquals(reg, kNone) && EntryEquals(cur, kNone))
        reg = FindBySizeReverse(320, 240);
    if (EntryEquals(reg, cur))
        return;
    // An unlisted stored size, such as 1920 x 1080 on a camera without it, is replaced by the size
    // the engine is using, and the engine is not touched.
    if (!__UseIfListed(reg))
        SetDeviceResolution(SizeLabel(cur));
}

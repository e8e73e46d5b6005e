// The capture sizes that standalone mode offers for the current camera: built from the
// engine's video and still capabilities, shown in the Capture page's resolution combo, kept
// in the preferences DeviceResolution and DeviceStillResolution, and applied to the engine.
#pragma once

#include <windows.h>
#include <vector>

#include "Platform/Afx/AfxString.h"
#include "Program/Setting/Functions/VideoCapSource.h"

class CQComboBox;

struct VIDEO_SIZE_ENTRY
{
    UINT nWidth;
    UINT nHeight;
    int nCapIndex;     // video (or, for a still entry, still) capability; -1 none
    int nMatchMode;    // 0 in listed entries
    BOOL bStill;       // offered by the still pin only
};

// String of the resource DLL that marks large sizes in the combo.
#define IDS_VIDEO_SIZE_SUFFIX 145

class CVideoSizeHandler
{
public:
    explicit CVideoSizeHandler(IVideoCapSource* wrapper);

    static const VIDEO_SIZE_ENTRY& NoneEntry();
    static BOOL EntryEquals(const VIDEO_SIZE_ENTRY& a, const VIDEO_SIZE_ENTRY& b);
    // "%u x %u" of width and height.
    static CString SizeLabel(const VIDEO_SIZE_ENTRY& e);
    // The size label with " (" + string 145 + ")" where the Device preference puts it.
    CString DisplayLabel(const VIDEO_SIZE_ENTRY& e, UINT maxW, UINT maxH) const;

    void BuildSizeList();
    void FillCombo(CQComboBox* combo, UINT maxW, UINT maxH);
    BOOL InitCombo(CQComboBox* combo, UINT maxW, UINT maxH);
    void GetComboSize(CQComboBox* combo, UINT* cx, UINT* cy);
    void ApplyComboSelection(CQComboBox* combo);
    void GetCurrentSize(BOOL hasDevice, UINT* cx, UINT* cy);
    void SetResolution(UINT cx, UINT cy);
    void ApplyRegisteredSize();
    void Clear();

    const VIDEO_SIZE_ENTRY& FindBySize(UINT cx, UINT cy) const;
    const VIDEO_SIZE_ENTRY& FindBySizeReverse(UINT cx, UINT cy) const;
    const VIDEO_SIZE_ENTRY& FindByCapIndex(int index, BOOL still) const;
    const VIDEO_SIZE_ENTRY& ParseSizeText(const CString& text) const;
    const VIDEO_SIZE_ENTRY& FindByLabel(const CString& text) const;
    const VIDEO_SIZE_ENTRY& GetFirstEntry() const;
    BOOL IsInList(const VIDEO_SIZE_ENTRY& e) const;
    static int GetCapIndex(const VIDEO_SIZE_ENTRY& e) { return (e.nWidth == 0 || e.nHeight == 0) ? -1 : e.nCapIndex; }

    VIDEO_SIZE_ENTRY GetRegisteredSize();
    VIDEO_SIZE_ENTRY GetCurrentEntry();

    const std::vector<VIDEO_SIZE_ENTRY>& GetSizeList() const { return m_list; }
    BOOL HasStillEntries() const { return m_bHasStill; }
    BOOL IsResolutionChanged() const { return m_bResolutionChanged; }
    void SetResolutionChanged(BOOL changed) { m_bResolutionChanged = changed; }
    BOOL IsStillSize() const { return m_bStillSize; }

private:
    static SIZE __ReadBound();
    BOOL __IsVideoSizeListed(UINT width, UINT height, UINT limit, BOOL still) const;
    void __Insert(int index, BOOL still, UINT width, UINT height, DWORD code);
    CString __Suffix() const;
    // The entry of the engine's current video capability (none when it is not listed).
    const VIDEO_SIZE_ENTRY& __CurrentVideoEntry();
    // The engine's current video or still capability, -1 when it cannot tell.
    int __CurrentCap(BOOL still);
    // Makes the engine use e's capability (video or still) unless it does already.
    void __SwitchCap(const VIDEO_SIZE_ENTRY& e);
    // Makes the engine use e's capability when e's size is listed; sets resolution changed.
    BOOL __UseIfListed(const VIDEO_SIZE_ENTRY& e);
    static BOOL __SelectedText(CQComboBox* combo, CString& text);

    std::vector<VIDEO_SIZE_ENTRY> m_list;   // ascending by width, then height
    BOOL m_bHasStill;
    IVideoCapSource* m_pWrapper;           // not owned
    BOOL m_bResolutionChanged;
    BOOL m_bStillSize;
};

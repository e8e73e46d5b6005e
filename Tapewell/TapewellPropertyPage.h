// The dump filter's diagnostic property page: delivery policy, time-lapse interval, output path
// and size, stream switches, predefined profiles, and the "Format Dependent Settings" sheet
// (WMV, MPEG and DV AVI fields of the profile). Everything goes through ITapewell.
#pragma once

#include <windows.h>

#include "Platform/DShow/BasePropertyPage.h"
#include "Tapewell/ITapewell.h"

class CTapewellPropertyPage : public CBasePropertyPage
{
public:
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN owner, HRESULT* phr);
    ~CTapewellPropertyPage() override;

    // The predefined profile named name written over profile (video or audio-only set); FALSE for
    // an unknown name. width and height are those of the page for the entries that keep them.
    static BOOL MakePredefinedProfile(LPCWSTR name, int width, int height, RecordProfile* profile);
    // The format sheet's start page for a video type: 0 "WMV", 1 "MPEG", 2 "DV AVI".
    static int FormatStartPage(int videoType);

protected:
    HRESULT OnConnect(IUnknown* object) override;
    HRESULT OnDisconnect() override;
    HRESULT OnActivate() override;
    HRESULT OnDeactivate() override;
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) override;

private:
    explicit CTapewellPropertyPage(LPUNKNOWN owner);

    void __InitDialog();
    void __ShowProfile();
    void __ShowRecFlags();
    // Both stream boxes enabled but the only one switched on, which cannot be switched off.
    void __EnableStreamSwitches();
    // The profile shown again without the controls' notifications marking the page changed.
    void __ReshowProfile();
    void __SelectPolicy();
    void __FillPredefined();
    void __OnStreamSwitch();
    void __OnPredefined();
    void __OpenFormatSheet();

    ITapewell* m_pTapewell;
    BOOL m_bConnected;
    BOOL m_bAudio;
    BOOL m_bVideo;
    BOOL m_bInitializing;
    HWND m_hPolicy;
    HWND m_hPredefined;
};

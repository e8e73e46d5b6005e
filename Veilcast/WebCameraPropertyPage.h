// The virtual camera's property page: the camera choice, the output size and the camera's own pages.
// Every change goes to the filter at once; there is nothing to apply.
#pragma once

#include <windows.h>
#include <dshow.h>

#include "Platform/DShow/BasePropertyPage.h"
#include "Veilcast/ISetWebCameraProperty.h"

class CWebCameraPropertyPage : public CBasePropertyPage
{
public:
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN owner, HRESULT* phr);
    ~CWebCameraPropertyPage() override;

protected:
    HRESULT OnConnect(IUnknown* object) override;
    HRESULT OnDisconnect() override;
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) override;

private:
    explicit CWebCameraPropertyPage(LPUNKNOWN owner);

    void __Initialize();
    void __OnDeviceChange();
    void __OnResolutionChange();
    // Lists the first pin's capabilities ("%d x %d", each entry owning its media type).
    void __FillResolutions();
    // Selects the entry of the pin's current size (the first when none matches) and applies it.
    void __SelectCurrentResolution();
    void __ClearResolutions();
    // IAMStreamConfig of the filter's first pin.
    HRESULT __StreamConfig(IAMStreamConfig** config);

    ISetWebCameraProperty* m_pSetProp;
    BOOL m_bInitDone;
};

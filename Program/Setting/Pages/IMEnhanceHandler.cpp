/*
 * Turns each property change or query into a request sent through the CVideoEffect, without
 * waiting for an answer here. Queries carry a window handle that tells where the reply should go.
 * Without an effect the calls do nothing.
 */
#include "Program/Setting/Pages/IMEnhanceHandler.h"

#include <stdint.h>

#include "Program/Channel/VideoEffect.h"
#include "Program/Channel/VideoEffectClient.h"
#include "Program/Channel/VideoEffectRequests.h"
#include "Program/Common/Preference.h"

namespace {
uint32_t WindowValue(HWND window)
{
    // Window handles have just 32 significant bits on 64-bit Windows too, so the cut loses nothing
    // and the payload has one layout.
    return (uint32_t)(UINT_PTR)window;
}
} // namespace

void CIMEnhanceHandler::__SetProperty(int property, int value)
{
    if (!m_pEffect)
        return;
    // The value is already in camera units: SetBrightness(3) with a step of 10 arrives here as 30.
    // A negative value keeps its bit pattern through the cast.
    const uint32_t payload[4] = {0, (uint32_t)property, (uint32_t)value, PROCAMP_FLAGS_MANUAL};
    m_pEffect->SendRequest(E_SET_PROPERTY, payload);
}

void CIMEnhanceHandler::ShowPropertyPage(HWND owner)
{
    if (!m_pEffect)
        return;
    const uint32_t window = WindowValue(owner);
    m_pEffect->SendRequest(E_SHOW_PROPERTY_PAGE, &window);
}

void CIMEnhanceHandler::SetMirror(BOOL mirror)
{
    if (!m_pEffect)
        return;
    const BYTE value = mirror ? 1 : 0;
    m_pEffect->SendRequest(E_SET_MIRROR, &value);
}

void CIMEnhanceHandler::Apply(HWND deviceInfoWindow)
{
    CVideoEffectClient* client = m_pEffect ? m_pEffect->GetClient() : NULL;
    // With no camera selected there is no index to ask about, so no request goes out and no reply
    // will come.
    if (!client || client->GetSelectedDevice() == -1)
        return;
    const uint32_t payload[2] = {(uint32_t)client->GetSelectedDevice(), WindowValue(deviceInfoWindow)};
    m_pEffect->SendRequest(E_GET_PATH_AND_NAME, payload);
}

void CIMEnhanceHandler::RestoreBackupProperties()
{
    CString backup;
    // A value that was never stored is left as the camera has it.
    if (!GetBackupBrightnessValue(backup) && !backup.IsEmpty())
        __SetProperty(PROCAMP_BRIGHTNESS, _wtoi(backup));
    if (!GetBackupContrastValue(backup) && !backup.IsEmpty())
        __SetProperty(PROCAMP_CONTRAST, _wtoi(backup));
    // The positions kept for Cancel were taken before this restore, so they are dropped.
    DiscardSaved();
}

void CIMEnhanceHandler::RequestRanges(HWND replyWindow)
{
    if (!m_pEffect)
        return;
    const uint32_t window = WindowValue(replyWindow);
    m_pEffect->SendRequest(E_GET_BRIGHTNESS, &window);
    m_pEffect->SendRequest(E_GET_CONTRAST, &window);
}

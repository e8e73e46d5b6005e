/*
 * Answers the camera questions of IM mode from the client of a CVideoEffect. The client is fetched
 * anew on each call; without an effect or client the list is empty and the index is -1.
 */
#include "Program/Setting/Pages/IMCaptureDeviceHandler.h"

#include "Program/Channel/VideoEffect.h"
#include "Program/Channel/VideoEffectClient.h"

CIMCaptureDeviceHandler::CIMCaptureDeviceHandler(CVideoEffect* effect) : m_pEffect(effect)
{
    RefreshDevices();
}

void CIMCaptureDeviceHandler::RefreshDevices()
{
    CVideoEffectClient* client = m_pEffect ? m_pEffect->GetClient() : NULL;
    m_deviceNames = client ? client->GetDeviceNames() : std::vector<CString>();
}

int CIMCaptureDeviceHandler::GetCurrentDeviceIndex()
{
    CVideoEffectClient* client = m_pEffect ? m_pEffect->GetClient() : NULL;
    return client ? client->GetSelectedDevice() : -1;
}

void CIMCaptureDeviceHandler::SelectDevice(BOOL)
{
    // reselect has no influence here. The index in use becomes the pending one, and even -1 then
    // counts as pending, because -2 alone means none.
    m_nPendingDevice = GetCurrentDeviceIndex();
    CheckWorkFolder();
}

const CString& CIMCaptureDeviceHandler::GetDeviceName(int index)
{
    CVideoEffectClient* client = m_pEffect ? m_pEffect->GetClient() : NULL;
    if (!client)
        return GetDeviceNameByIndex(index);
    return __ShownName(index, client->GetBuiltInDeviceName(), client->GetBuiltInDisplayName());
}

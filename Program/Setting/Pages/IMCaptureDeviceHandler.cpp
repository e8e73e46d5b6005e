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
    m_nPendingDevice = GetCurrentDeviceIndex();
    CheckWorkFolder();
}

const CString& CIMCaptureDeviceHandler::GetDeviceName(int index)
{
    const CString& listed = GetDeviceNameByIndex(index);
    CVideoEffectClient* client = m_pEffect ? m_pEffect->GetClient() : NULL;
    if (client && !listed.IsEmpty() && listed.CompareNoCase(client->GetBuiltInDeviceName()) == 0)
    {
        CString shown = client->GetBuiltInDisplayName();
        if (!shown.IsEmpty())
        {
            m_strShownName = shown;
            return m_strShownName;
        }
    }
    return listed;
}

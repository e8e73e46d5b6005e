/*
 * Holds what both camera handlers share: finding the preferred camera in the list, bounds-checked
 * name lookup, and the write test of the capture folder. The derived class fills m_deviceNames in
 * RefreshDevices, so a lookup made before that finds nothing.
 */
#include "Program/Setting/Pages/CaptureDeviceHandler.h"

#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Setting/Pages/SettingPageSupport.h"

CCaptureDeviceHandler::CCaptureDeviceHandler()
    : m_nPendingDevice(-2), m_bFolderWritable(FALSE), m_bSelectDefaultAudioOnArrival(FALSE)
{
    // The first-launch state is latched before the shortcut is made (once per run).
    IsFirstLaunch();
    static LONG s_shortcutMade = 0;
    // InterlockedExchange hands back the old value, so one constructor alone sees 0, even if two
    // handlers are built at the same time on different threads.
    if (::InterlockedExchange(&s_shortcutMade, 1) == 0)
        CreateSaveFolderShortcut();
}

const CString& CCaptureDeviceHandler::EmptyName()
{
    static const CString s_empty;
    return s_empty;
}

int CCaptureDeviceHandler::FindRegisteredDevice()
{
    CString name;
    GetCaptureDevice(name);
    if (name.IsEmpty() && IsFirstLaunch())
        GetDefaultCaptureDevice(name);
    for (size_t i = 0; i < m_deviceNames.size(); ++i)
        if (m_deviceNames[i] == name)
            return (int)i;
    return -1;
}

const CString& CCaptureDeviceHandler::GetDeviceNameByIndex(int index) const
{
    if (index < 0 || index >= (int)m_deviceNames.size())
        return EmptyName();
    // The reference points into m_deviceNames and becomes invalid when the list is refilled.
    return m_deviceNames[index];
}

const CString& CCaptureDeviceHandler::__ShownName(int index, const CString& device, const CString& shown)
{
    const CString& listed = GetDeviceNameByIndex(index);
    if (listed.IsEmpty() || shown.IsEmpty() || listed.CompareNoCase(device) != 0)
        return listed;
    // One member backs every shown name, so a caller that needs two of them must copy the first.
    m_strShownName = shown;
    return m_strShownName;
}

void CCaptureDeviceHandler::CheckWorkFolder()
{
    CString folder;
    GetVideoWorkFolder(folder);
    m_bFolderWritable = IsFolderWritable(folder);
}

BOOL CCaptureDeviceHandler::CheckFolderWritable(LPCWSTR folder, BOOL showMessage)
{
    m_bFolderWritable = IsFolderWritable(folder);
    if (!m_bFolderWritable && showMessage)
        ShowSettingMessage(NULL, FormatResText(265, folder));
    return m_bFolderWritable;
}

/*
 * Lists cameras and microphones through the engine wrapper and brings the engine's choice and the
 * stored preferences into agreement. The constructor fills both name lists; SelectDevice then
 * compares the engine's current devices with the stored ones and either switches the engine or
 * rewrites the preference. Positions in the two lists serve as engine indexes, so RefreshDevices
 * has to run again before a changed set of devices can be selected. A camera switch is recorded in
 * m_nPendingDevice, which GetCurrentDeviceIndex reports ahead of the wrapper's own index.
 */
#include "Program/Setting/Pages/StandaloneCaptureDeviceHandler.h"

#include "Program/Setting/Pages/CaptureLog.h"
#include "Program/Common/Preference.h"
#include "Program/Helper/SkypeXML_Parser.h"

// m_sizeHandler is given the address of m_caps, so m_caps must stay declared before it and live as
// long as it does.
CStandaloneCaptureDeviceHandler::CStandaloneCaptureDeviceHandler(CFxRecWrapper* wrapper)
    : m_pWrapper(wrapper), m_caps(wrapper), m_sizeHandler(&m_caps), m_bFirstAudioChoice(TRUE)
{
    // The first-launch defaults are written before the lists are filled and before any
    // SelectDevice call, which reads the stored camera. A failure in the Skype step is at most
    // logged and does not stop construction.
    if (IsFirstLaunch())
    {
        SetMessengerCameraDefaults();
        CSkypeXML_Parser skype;
        if (skype.IsConfigExist() && SUCCEEDED(skype.Load()))
        {
            if (FAILED(skype.SetDefaultSourceFilter()))
                CAPTURE_LOG(L"SkypeXML_Parser.SetDefaultSourceFilter failed\n");
        }
    }
    RefreshDevices();
}

// Rebuilds both lists from nothing, so references handed out by GetAudioName do not survive this
// call.
void CStandaloneCaptureDeviceHandler::RefreshDevices()
{
    m_deviceNames.clear();
    int count = 0;
    if (m_pWrapper && SUCCEEDED(m_pWrapper->GetDeviceCount(&count)))
    {
        for (int i = 0; i < count; ++i)
        {
            CString name;
            // The result is ignored and the name is added even if empty, which keeps list position
            // i equal to engine index i.
            m_pWrapper->GetDeviceName(i, name);
            m_deviceNames.push_back(name);
        }
    }

    m_audioNames.clear();
    IReelcore* engine = m_pWrapper ? m_pWrapper->GetEngine() : NULL;
    int audioCount = 0;
    if (engine)
    {
        engine->EnumAudioDevice();
        if (FAILED(engine->GetAudioDeviceCount(&audioCount)))
            audioCount = 0;
    }
    // Without a microphone the stored sound setting itself is switched off, not just the current
    // session's.
    if (audioCount <= 0)
        SetCaptureWithAudio(FALSE);
    for (int i = 0; i < audioCount; ++i)
    {
        WCHAR name[FXR_AUDIO_NAME_CHARS] = {0};
        HRESULT hr = engine->GetAudioDeviceName(i, name);
        // This one error gets a single new enumeration and a second try. The buffer is cleared
        // first so that nothing from the failed call remains if the second try fails too.
        if (hr == FXR_E_NO_DSOUND_ENTRY)
        {
            engine->EnumAudioDevice();
            memset(name, 0, sizeof(name));
            hr = engine->GetAudioDeviceName(i, name);
            CAPTURE_LOG(L"[App]GetAudioDevice Name return value: %X, %s\n", (unsigned)hr, name);
        }
        // Forces a terminator, because the buffer is used as a string below whatever the engine
        // wrote or returned.
        name[FXR_AUDIO_NAME_CHARS - 1] = 0;
        CAPTURE_LOG(L"[App]GetAudioDeviceName: %s\n", name);
        m_audioNames.push_back(name);
    }
}

int CStandaloneCaptureDeviceHandler::GetCurrentDeviceIndex()
{
    // -2 means that nothing is pending. -1 is a real pending value, so the test cannot be
    // shortened to "below zero".
    if (m_nPendingDevice != -2)
        return m_nPendingDevice;
    return m_pWrapper ? m_pWrapper->GetCurrentDeviceIndex() : -1;
}

const CString& CStandaloneCaptureDeviceHandler::GetDeviceName(int index)
{
    if (!m_pWrapper)
        return GetDeviceNameByIndex(index);
    return __ShownName(index, m_pWrapper->GetDeviceName(), m_pWrapper->GetDeviceDisplayName());
}

const CString& CStandaloneCaptureDeviceHandler::GetAudioName(int index) const
{
    if (index < 0 || index >= (int)m_audioNames.size())
        return EmptyName();
    return m_audioNames[index];
}

CString CStandaloneCaptureDeviceHandler::__MonikerName(int index) const
{
    CString moniker;
    if (m_pWrapper)
        m_pWrapper->GetDeviceMonikerName(index, moniker);
    return moniker;
}

// A missing wrapper, a missing engine and a failed query all give -1, so callers cannot tell them
// from "no microphone selected".
int CStandaloneCaptureDeviceHandler::GetEngineAudioDevice()
{
    int index = -1;
    IReelcore* engine = m_pWrapper ? m_pWrapper->GetEngine() : NULL;
    if (!engine || FAILED(engine->GetCurrentAudioDevice(&index)))
        return -1;
    return index;
}

void CStandaloneCaptureDeviceHandler::__SelectAudio(int index)
{
    HRESULT hr = m_pWrapper ? m_pWrapper->SelectAudioDevice(index) : E_FAIL;
    CAPTURE_LOG(L"[App]SelectAudioDevice return value : %X\n", (unsigned)hr);
}

// Settles the camera first, then the microphone. With reselect the engine's current camera wins
// and is stored; without it the stored camera wins and the engine is switched to it.
void CStandaloneCaptureDeviceHandler::SelectDevice(BOOL reselect)
{
    m_nPendingDevice = -2;
    if (!m_deviceNames.empty() && m_pWrapper)
    {
        int current = m_pWrapper->GetCurrentDeviceIndex();
        // Name and moniker are stored before FindRegisteredDevice runs, so the lookup below
        // already works with the engine's camera.
        if (reselect && current >= 0)
        {
            SetCaptureDevice(GetDeviceNameByIndex(current));
            m_nPendingDevice = current;
            SetCaptureDeviceMonikerName(__MonikerName(current));
        }
        int registered = FindRegisteredDevice();
        // The moniker decides only when the camera found by name shares its name with the current
        // one. With two "USB Camera" entries, current 0 and the second one's moniker stored, the
        // name lookup gives 0, the loop changes it to 1, and the mismatch 0 != 1 causes the switch
        // below.
        if (GetDeviceNameByIndex(registered).CompareNoCase(GetDeviceNameByIndex(current)) == 0)
        {
            // Cameras of one name are told apart by the stored moniker; the last match wins.
            CString stored;
            GetCaptureDeviceMonikerName(stored);
            int count = 0;
            m_pWrapper->GetDeviceCount(&count);
            for (int i = 0; i < count; ++i)
                if (!stored.IsEmpty() && __MonikerName(i).CompareNoCase(stored) == 0)
                    registered = i;
        }
        if (current != registered)
        {
            // With reselect, a lookup that still disagrees is overruled, and the current camera is
            // selected again.
            if (reselect && current != -1)
                registered = current;
            if (registered != -1)
            {
                // The preview stops and the capability index goes to -1 before the camera changes.
                // The size list is emptied afterwards because its entries describe the previous
                // camera; it is rebuilt below.
                m_pWrapper->StopPreview();
                int none = -1;
                m_pWrapper->SetVideoCap(&none);
                m_pWrapper->SelectDevice(registered);
                m_nPendingDevice = registered;
                m_sizeHandler.Clear();
            }
            else
                SetCaptureDevice(GetDeviceNameByIndex(current));
        }
        else if (IsFirstLaunch())
            SetCaptureDevice(GetDeviceNameByIndex(current));
        // Sizes are built only when some camera is in use, and after any switch, so that they
        // belong to the new camera.
        if (m_nPendingDevice >= 0 || current >= 0)
        {
            m_sizeHandler.BuildSizeList();
            m_sizeHandler.ApplyRegisteredSize();
        }
    }

    BOOL withAudio = TRUE;
    GetCaptureWithAudio(&withAudio);
    // A stored microphone that is present turns sound on even if it was stored as off; otherwise
    // the stored setting decides, with TRUE as the starting value.
    if (!m_audioNames.empty() && (GetRegAudioDeviceIndex() != -1 ? (SetCaptureWithAudio(TRUE), TRUE) : withAudio))
    {
        int engine = GetEngineAudioDevice();
        CAPTURE_LOG(L"[App]GetCurrentAudioDevice: %d\n", engine);
        int wanted = GetRegAudioDeviceIndex();
        IReelcore* core = m_pWrapper ? m_pWrapper->GetEngine() : NULL;
        // The stored microphone is present and the engine uses another or none. Recording and
        // preview are stopped before the engine is told to change.
        if ((engine == -1 && wanted != -1) || (engine != -1 && wanted != -1 && engine != wanted))
        {
            CAPTURE_LOG(L"[App]Has RegAudio Device\n");
            if (core)
            {
                core->StopSeamlessRecord();
                core->StopSeamlessPreview();
                core->SelectAudioDevice(wanted);
            }
        }
        else if (engine == -1 && wanted == -1)
        {
            // Neither side has a choice. The first microphone is taken on the first pass, or once
            // after m_bSelectDefaultAudioOnArrival was set; otherwise none is selected. The
            // wrapper is not null here, since m_audioNames is filled only through it.
            if (m_bFirstAudioChoice)
            {
                CAPTURE_LOG(L"[App]Init RegAudio Device\n");
                m_pWrapper->SelectAudioDevice(0);
                SetAudioDevice(m_audioNames[0]);
            }
            else if (m_bSelectDefaultAudioOnArrival)
            {
                CAPTURE_LOG(L"[App]Device Arrival Select default\n");
                m_pWrapper->SelectAudioDevice(0);
                SetAudioDevice(m_audioNames[0]);
                m_bSelectDefaultAudioOnArrival = FALSE;
            }
        }
        else if (engine != -1 && wanted == -1)
            SetAudioDevice(GetAudioName(engine));
    }
    // Cleared even if no microphone was found, so one that appears later is not picked by the
    // first-pass branch.
    m_bFirstAudioChoice = FALSE;
    CheckWorkFolder();
}

// With "Line In" and "Headset" listed, a stored "HEADSET" gives 1. Of two microphones with the
// same name, the first is returned.
int CStandaloneCaptureDeviceHandler::GetRegAudioDeviceIndex()
{
    CString stored;
    GetAudioDevice(stored);
    CAPTURE_LOG(L"[App]GetRegAudioDeviceIndex: %s\n", stored.GetString());
    for (size_t i = 0; i < m_audioNames.size(); ++i)
    {
        CAPTURE_LOG(L"[App]CurAudio Device Name: %s\n", m_audioNames[i].GetString());
        if (m_audioNames[i].CompareNoCase(stored) == 0)
            return (int)i;
    }
    return -1;
}

// More than a query: finding the stored microphone also writes the sound setting as on.
BOOL CStandaloneCaptureDeviceHandler::HasAudioToSelect()
{
    if (m_audioNames.empty())
        return FALSE;
    if (GetRegAudioDeviceIndex() != -1)
    {
        SetCaptureWithAudio(TRUE);
        return TRUE;
    }
    BOOL withAudio = TRUE;
    GetCaptureWithAudio(&withAudio);
    return withAudio;
}

// Applies the microphone rules of SelectDevice without touching the camera. It does not consult
// m_bFirstAudioChoice, so the first microphone is taken whenever neither the engine nor the
// preference names one.
void CStandaloneCaptureDeviceHandler::SelectAudioFromRegistry()
{
    if (!HasAudioToSelect())
        return;
    int engine = GetEngineAudioDevice();
    int wanted = GetRegAudioDeviceIndex();
    if (engine != -1)
    {
        if (engine == wanted)
            return;
        if (wanted == -1)
            SetAudioDevice(GetAudioName(engine));
        else
            __SelectAudio(wanted);
        return;
    }
    if (wanted == -1)
    {
        __SelectAudio(0);
        SetAudioDevice(m_audioNames[0]);
    }
    else
        __SelectAudio(wanted);
}

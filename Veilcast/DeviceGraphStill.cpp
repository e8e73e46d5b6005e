// The still-image branch of the inner capture graph.
#include "Veilcast/DeviceGraph.h"

#include <new>
#include <dshow.h>
#include <dvdmedia.h>
#include <uuids.h>
#include <wchar.h>

#include "Platform/DShow/Guids.h"
#include "Platform/DShow/MediaType.h"
#include "Veilcast/GraphUtilities.h"

namespace {

// Nulls the pointer after the release, so a second call on the same variable does nothing.
template <typename T>
void SafeRelease(T*& p)
{
    if (p != NULL) {
        p->Release();
        p = NULL;
    }
}

// Maps a media subtype to the kinds the still callback can be given. Whatever else a camera
// offers, MJPG for example, becomes kStillNone, which the callers treat as unusable.
int StillKindOf(const GUID& subtype)
{
    if (subtype == MEDIASUBTYPE_RGB24)
        return kStillRgb24;
    if (subtype == MEDIASUBTYPE_RGB32)
        return kStillRgb32;
    if (subtype == MEDIASUBTYPE_YUY2)
        return kStillYuy2;
    return kStillNone;
}

// YUY2 pictures are top-down whatever the sign of their height; RGB ones are bottom-up unless
// their height is negative.
int StillHeight(int height, int kind)
{
    // A YUY2 height of -480 becomes 480, while an RGB height of -480 keeps its sign, since there
    // the sign carries the row order.
    return kind == kStillYuy2 && height < 0 ? -height : height;
}

}  // namespace

// One pending save: its own path, so that overlapping requests never share a file name.
struct CDeviceGraph::StillSave
{
    CDeviceGraph* graph;
    // A copy, so the caller's string need not outlive TakeSnapshot.
    WCHAR path[MAX_PATH];
};

// Resets the count together with the list. BuildStillCapsList takes a count of zero as the sign to
// ask the device again.
void CDeviceGraph::__ClearStillCaps()
{
    delete[] m_pStillCapsList;
    m_pStillCapsList = NULL;
    m_nStillCapsCount = m_nStillCapsSize = 0;
}

bool CDeviceGraph::IsStillPinConnected()
{
    if (m_pStillPin == NULL)
        return false;
    IPin* peer = NULL;
    if (FAILED(m_pStillPin->ConnectedTo(&peer)) || peer == NULL)
        return false;
    // ConnectedTo hands out a counted reference; only the fact of the connection matters here, so
    // it is given back at once.
    peer->Release();
    return true;
}

bool CDeviceGraph::IsStillTriggerSupported()
{
    if (m_pStillPin == NULL || m_pDevice == NULL)
        return false;
    IAMVideoControl* control = NULL;
    if (FAILED(m_pDevice->QueryInterface(IID_IAMVideoControl, reinterpret_cast<void**>(&control))) || control == NULL)
        return false;
    long flags = 0;
    HRESULT hr = control->GetCaps(m_pStillPin, &flags);
    control->Release();
    // Cameras may have a still pin yet no software trigger, so the capability bit is tested as
    // well as the call's result.
    return SUCCEEDED(hr) && (flags & VideoControlFlag_Trigger) != 0;
}

HRESULT CDeviceGraph::BuildStillCapsList(int* count, int* size)
{
    if (m_pStillConfig == NULL)
        return E_NOINTERFACE;
    HRESULT hr = S_OK;
    // A filled list is reused without asking the device. A list that came out empty is built again
    // on the next call.
    if (m_nStillCapsCount == 0) {
        int total = 0;
        int capsSize = 0;
        hr = m_pStillConfig->GetNumberOfCapabilities(&total, &capsSize);
        if (FAILED(hr))
            return hr;
        // The count comes from the driver and sizes an allocation, so it is bounded first.
        if (total < 0 || total > 4096)
            return E_UNEXPECTED;
        // GetStreamCaps writes a whole capability structure, so the buffer never gets smaller than
        // one, even if the driver reports a size of 0. A larger reported size is honoured.
        int bufferSize = capsSize < static_cast<int>(sizeof(VIDEO_STREAM_CONFIG_CAPS))
                             ? static_cast<int>(sizeof(VIDEO_STREAM_CONFIG_CAPS))
                             : capsSize;
        delete[] m_pStillCapsList;
        m_pStillCapsList = total > 0 ? new (std::nothrow) int[total] : NULL;
        BYTE* caps = new (std::nothrow) BYTE[bufferSize];
        if ((total > 0 && m_pStillCapsList == NULL) || caps == NULL) {
            delete[] caps;
            __ClearStillCaps();
            return E_OUTOFMEMORY;
        }
        m_nStillCapsSize = capsSize;
        for (int i = 0; i < total; ++i) {
            AM_MEDIA_TYPE* type = NULL;
            hr = m_pStillConfig->GetStreamCaps(i, &type, caps);
            if (FAILED(hr) || type == NULL)
                continue;
            // The list holds device indices, not formats. If the device offers MJPG, YUY2, MJPG,
            // RGB24, the list becomes 1, 3 and the count 2.
            if (StillKindOf(type->subtype) != kStillNone)
                m_pStillCapsList[m_nStillCapsCount++] = i;
            // GetStreamCaps allocates a media type for each capability, and the caller must free
            // it whether or not its index was listed.
            DeleteMediaType(type);
        }
        delete[] caps;
    }
    if (count != NULL)
        *count = m_nStillCapsCount;
    if (size != NULL)
        *size = m_nStillCapsSize;
    return hr;
}

// The index counts the usable capabilities and is translated to the device's own: with the list 1,
// 3, index 1 asks the device for capability 3. An index outside the list goes to the device
// unchanged. The caller owns *type and provides caps, which must hold the size BuildStillCapsList
// reports.
HRESULT CDeviceGraph::GetStillStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps)
{
    if (m_pStillConfig == NULL)
        return E_NOINTERFACE;
    if (type == NULL || caps == NULL)
        return E_POINTER;
    if (index >= 0 && index < m_nStillCapsCount)
        index = m_pStillCapsList[index];
    return m_pStillConfig->GetStreamCaps(index, type, caps);
}

HRESULT CDeviceGraph::GetStillStreamFormat(AM_MEDIA_TYPE** type)
{
    if (m_pStillConfig == NULL)
        return E_FAIL;
    if (type == NULL)
        return E_POINTER;
    return m_pStillConfig->GetFormat(type);
}

HRESULT CDeviceGraph::SetStillStreamFormat(const AM_MEDIA_TYPE* type)
{
    // The format can change only while the graph is stopped and the still pin is unconnected. Once
    // the branch is built, the callback relies on the size and kind it was given.
    if (m_nState != kStopped)
        return E_FAIL;
    if (type == NULL)
        return E_INVALIDARG;
    if (m_pStillConfig == NULL)
        return E_FAIL;
    if (IsStillPinConnected())
        return E_NOTIMPL;
    HRESULT hr = m_pStillConfig->SetFormat(const_cast<AM_MEDIA_TYPE*>(type));
    if (FAILED(hr))
        return hr;
    int width = 0;
    int height = 0;
    if (!GetVideoSize(type, &width, &height))
        return E_FAIL;
    int kind = StillKindOf(type->subtype);
    if (width <= 0 || height == 0 || kind == kStillNone)
        return E_INVALIDARG;
    // The callback gets raw samples without a header, so it has to be told the same size and pixel
    // kind as the pin.
    HRESULT formatHr = m_stillCallback.SetFormat(width, StillHeight(height, kind), kind);
    return FAILED(formatHr) ? formatHr : hr;
}

// Settles on a format the callback can save, then adds a sample grabber and a null renderer and
// connects the still pin through them. It needs the graph, the builder and the device to exist
// already.
HRESULT CDeviceGraph::BuildStillBranch()
{
    if (m_pStillPin == NULL)
        return E_FAIL;
    if (m_pStillConfig == NULL)
        return E_NOINTERFACE;
    if (m_pGraph == NULL || m_pBuilder == NULL || m_pDevice == NULL)
        return E_UNEXPECTED;
    int count = 0;
    HRESULT hr = BuildStillCapsList(&count, NULL);
    if (FAILED(hr))
        return hr;
    if (count > 0) {
        AM_MEDIA_TYPE* type = NULL;
        hr = m_pStillConfig->GetFormat(&type);
        if (FAILED(hr))
            return hr;
        if (type == NULL)
            return E_FAIL;
        if (StillKindOf(type->subtype) == kStillNone) {
            // The first listed capability that the pin accepts replaces a format the branch
            // cannot save (MJPG and others).
            DeleteMediaType(type);
            // Null marks that no replacement has been found yet; the loop below runs on that
            // condition and the check after it fails the build.
            type = NULL;
            int capsBytes = m_nStillCapsSize < static_cast<int>(sizeof(VIDEO_STREAM_CONFIG_CAPS))
                                ? static_cast<int>(sizeof(VIDEO_STREAM_CONFIG_CAPS))
                                : m_nStillCapsSize;
            BYTE* caps = new (std::nothrow) BYTE[capsBytes];
            if (caps == NULL)
                return E_OUTOFMEMORY;
            for (int i = 0; i < m_nStillCapsCount && type == NULL; ++i) {
                AM_MEDIA_TYPE* candidate = NULL;
                if (FAILED(GetStillStreamCaps(i, &candidate, caps)) || candidate == NULL)
                    continue;
                // An accepted candidate becomes type, which ends the loop and is freed further
                // down. A refused one is freed on the spot.
                if (SUCCEEDED(m_pStillConfig->SetFormat(candidate)))
                    type = candidate;
                else
                    DeleteMediaType(candidate);
            }
            delete[] caps;
            if (type == NULL)
                return E_FAIL;
        }
        int width = 0;
        int height = 0;
        if (GetVideoSize(type, &width, &height)) {
            int kind = StillKindOf(type->subtype);
            if (width <= 0 || height == 0 || kind == kStillNone) {
                DeleteMediaType(type);
                return E_FAIL;
            }
            m_stillCallback.SetFormat(width, StillHeight(height, kind), kind);
        }
        DeleteMediaType(type);
    }

    // Filters of an earlier build are let go before the same members receive the new ones.
    m_pStillGrabber.Release();
    m_pStillRenderer.Release();
    if (FAILED(CreateAndAddFilter(m_pGraph, CLSID_SampleGrabber, L"Sample Grabber", &m_pStillGrabber)))
        return E_FAIL;
    ISampleGrabber* grabber = NULL;
    hr = m_pStillGrabber->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&grabber));
    if (FAILED(hr))
        return hr;
    // The grabber neither keeps a copy of the samples nor stops the graph after the first one:
    // pictures reach the callback directly, and the branch stays ready for the next trigger.
    grabber->SetBufferSamples(FALSE);
    grabber->SetOneShot(FALSE);
    // Mode 1 selects BufferCB, which receives the sample's bytes rather than the sample object.
    hr = grabber->SetCallback(&m_stillCallback, 1);
    grabber->Release();
    if (FAILED(hr))
        return hr;
    // The grabber passes its samples on, so the branch needs an end that discards them.
    if (FAILED(CreateAndAddFilter(m_pGraph, CLSID_NullRenderer, L"Null Renderer", &m_pStillRenderer)))
        return E_FAIL;
    return m_pBuilder->RenderStream(&PIN_CATEGORY_STILL, &MEDIATYPE_Video, m_pDevice, m_pStillGrabber,
                                    m_pStillRenderer);
}

void CDeviceGraph::__TearDownStill()
{
    if (m_pStillGrabber != NULL) {
        ISampleGrabber* grabber = NULL;
        if (SUCCEEDED(m_pStillGrabber->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&grabber)))) {
            // The callback is a member of this object, so the grabber is detached from it before
            // the references go; the filter may live on while others hold it.
            grabber->SetCallback(NULL, 1);
            grabber->Release();
        }
    }
    // RemoveDownstream takes both filters out of the graph.
    m_pStillGrabber.Release();
    m_pStillRenderer.Release();
}

HRESULT CDeviceGraph::TriggerStill()
{
    if (m_pDevice == NULL || m_pStillPin == NULL)
        return E_FAIL;
    IAMVideoControl* control = NULL;
    if (FAILED(m_pDevice->QueryInterface(IID_IAMVideoControl, reinterpret_cast<void**>(&control))) || control == NULL)
        return E_NOINTERFACE;
    HRESULT hr = control->SetMode(m_pStillPin, VideoControlFlag_Trigger);
    control->Release();
    return hr;
}

// Starts a thread that waits for the next picture and then triggers the camera. S_OK therefore
// means that the picture was requested, not that it was saved; the outcome arrives through
// m_pfnStillSaved.
HRESULT CDeviceGraph::TakeSnapshot(LPCWSTR path)
{
    if (m_pStillPin == NULL || !IsStillPinConnected())
        return E_FAIL;
    if (path == NULL || path[0] == L'\0')
        return E_INVALIDARG;
    // Leaves room for the terminator: at most 259 characters fit the buffer that wcscpy fills.
    if (wcslen(path) >= MAX_PATH)
        return E_INVALIDARG;
    StillSave* save = new (std::nothrow) StillSave;
    if (save == NULL)
        return E_OUTOFMEMORY;
    save->graph = this;
    wcscpy(save->path, path);
    {
        CAutoLock lock(&m_csStillSaves);
        // Manual reset, so that one SetEvent in EndStillSaves wakes every waiting save thread. It
        // is created on demand because EndStillSaves closes it.
        if (m_hStillCancel == NULL)
            m_hStillCancel = CreateEventW(NULL, TRUE, FALSE, NULL);
        // Threads of saves that have ended are joined here, the others kept.
        for (size_t i = 0; i < m_stillSaves.size();) {
            // A zero timeout only polls, so a snapshot never waits for an earlier save. The index
            // stays put after an erase, since the next handle has moved into its place.
            if (WaitForSingleObject(m_stillSaves[i], 0) == WAIT_OBJECT_0) {
                CloseHandle(m_stillSaves[i]);
                m_stillSaves.erase(m_stillSaves.begin() + static_cast<INT_PTR>(i));
            } else {
                ++i;
            }
        }
        // From a successful start on, the thread owns save and deletes it; only a failed start
        // leaves that to this method.
        HANDLE thread = m_hStillCancel != NULL ? CreateThread(NULL, 0, &CDeviceGraph::__StillSaveThread, save, 0, NULL)
                                               : NULL;
        if (thread == NULL) {
            delete save;
            return HRESULT_FROM_WIN32(GetLastError());
        }
        try {
            m_stillSaves.push_back(thread);
        } catch (...) {
            // The thread still ends by itself; only its join is lost.
            CloseHandle(thread);
        }
    }
    // If the trigger fails, the thread is already waiting. Unless another picture arrives, it
    // reports E_FAIL after its timeout or a cancel.
    return TriggerStill();
}

DWORD WINAPI CDeviceGraph::__StillSaveThread(void* parameter)
{
    StillSave* save = static_cast<StillSave*>(parameter);
    if (save == NULL)
        return 0;
    CDeviceGraph* graph = save->graph;
    // With both events set the lower index wins, so a picture that has already arrived is still
    // saved when a cancel comes. Timeout and cancel both leave hr at E_FAIL.
    HANDLE waits[2] = { graph->m_stillCallback.Event(), graph->m_hStillCancel };
    DWORD wait = WaitForMultipleObjects(2, waits, FALSE, kStillWaitMs);
    HRESULT hr = E_FAIL;
    if (wait == WAIT_OBJECT_0) {
        // CoInitialize for the encoders that GDI+ reaches through COM.
        HRESULT com = CoInitializeEx(NULL, COINIT_MULTITHREADED);
        hr = graph->m_stillCallback.SaveStillImage(save->path, graph->m_bHorizontalFlip, graph->m_bVerticalFlip);
        // Only a successful CoInitializeEx, S_FALSE included, may be balanced.
        if (SUCCEEDED(com))
            CoUninitialize();
    }
    // Runs on the save thread, not on the one that asked for the snapshot. The path is valid only
    // during the call, as save is deleted right after it.
    if (graph->m_pfnStillSaved != NULL)
        graph->m_pfnStillSaved(graph->m_pStillSavedContext, hr, save->path);
    delete save;
    return 0;
}

void CDeviceGraph::EndStillSaves()
{
    std::vector<HANDLE> threads;
    {
        CAutoLock lock(&m_csStillSaves);
        // The handles are moved out under the lock and waited for outside it, so the lock is not
        // held during a wait that may last 2 * kStillWaitMs for each thread.
        threads.swap(m_stillSaves);
        if (m_hStillCancel != NULL)
            SetEvent(m_hStillCancel);
    }
    // A cancelled save reports E_FAIL at once; the wait covers an encoder still writing.
    for (HANDLE thread : threads) {
        WaitForSingleObject(thread, 2 * kStillWaitMs);
        CloseHandle(thread);
    }
    CAutoLock lock(&m_csStillSaves);
    // The event goes only after the waits, because the save threads wait on this very handle. The
    // next TakeSnapshot creates a fresh, unsignalled one.
    if (m_hStillCancel != NULL) {
        CloseHandle(m_hStillCancel);
        m_hStillCancel = NULL;
    }
}

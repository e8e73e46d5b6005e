// The virtual camera's shared-memory server: its start and stop, the channel-1 command handlers,
// the channel-2 notices, the two image publishers and the coupling with the main program.
#include "Veilcast/WebCamSourceFilter.h"

#include <shellapi.h>
#include <string.h>
#include <strsafe.h>
#include <wchar.h>

#include <functional>
#include <vector>

#include "Veilcast/ImageFiles.h"
#include "Veilcast/PixelConvert.h"

namespace {

// The per-user key holds one binary record per value, and the value name is the filter's folder.
// SetStandAloneApp writes it and __FindMainWindow reads it back, so both must use the same folder
// text.
const WCHAR kStandAloneAppKey[] = L"SOFTWARE\\Norvane\\Common\\ZVWebCamSource\\StandAloneApp";
// The machine-wide key is only read here. Its value name is again a folder, and its data is the
// program's name without path or extension.
const WCHAR kAppNameKey[] = L"SOFTWARE\\Norvane\\Common\\ZVWebCamSource\\AppName";

// Channel-2 waits for the mutex.
const DWORD kMessageTimeoutMs = 1000;
const DWORD kSelectNoticeTimeoutMs = 500;
// The main program answers a notice at once; a hung one does not hold the start for ever.
const UINT kNoticeTimeoutMs = 5000;
// A filter that goes away waits this much longer for a server thread still busy in a call.
const DWORD kDestroyJoinMs = 30000;
// Effect kinds are small numbers; a range beyond this many is cut short.
const int kMaxRemovedKinds = 1024;

// A peer's text copied with its terminator forced inside the array.
template <size_t N>
void CopyPeerText(WCHAR (&dst)[N], const WCHAR* src)
{
    // The copy takes the whole destination array and does not stop at a terminator, so src must
    // point at no fewer than N characters. A text that fills the array loses its last character to
    // the terminator.
    memcpy(dst, src, sizeof(dst));
    dst[N - 1] = L'\0';
}

// The edges come as left, right, top, bottom. That is the order of the interface's rectangle calls
// and differs from the Win32 RECT, which has top before right.
void CopyRect(WcsReplyRect* reply, float l, float r, float t, float b)
{
    reply->left = l;
    reply->right = r;
    reply->top = t;
    reply->bottom = b;
}

// The outcome of the send is dropped: a handler has nobody else to tell when the asking window is
// gone.
void Reply(WcsHwnd hwnd, uint32_t code, const void* data, DWORD size)
{
    CCommandDispatcher::SendReply(WcsHwndFromWire(hwnd), code, data, size);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Start and stop

HRESULT CWebCamSourceFilter::__StartIPC()
{
    // Set before the start is tried, so that __StopIPC calls Stop even after a start that failed
    // halfway.
    m_bInitialized = TRUE;
    if (m_ipc.IsStarted())
        return S_FALSE;
    // Made at the first start and kept over later stops and starts. Only a stop with m_bIPCStop
    // set deletes it.
    if (m_pPublisher == NULL)
        m_pPublisher = new (std::nothrow) CFilterChannelPublisher(this);
    // Each start gets a fresh dispatcher. Its handlers hold plain pointers to this filter and its
    // members and keep nothing alive, which is why the final __StopIPC waits for the server's
    // threads.
    std::shared_ptr<CCommandDispatcher> dispatcher = std::make_shared<CCommandDispatcher>();
    __RegisterCommands(*dispatcher);

    // The records are copied into one contiguous block because the setup takes a pointer and a
    // count. The setup only borrows the vector, which lives until Start has returned. An empty
    // list goes over as NULL and 0.
    std::vector<CaptureDeviceRecord> devices;
    for (int i = 0; i < m_devices.Count(); ++i) {
        if (const CaptureDeviceRecord* record = m_devices.At(i))
            devices.push_back(*record);
    }
    ChannelServerSetup setup;
    setup.filterFolder = m_szFilterFolder;
    setup.hostExeName = m_szHostName;
    setup.devices = devices.empty() ? NULL : devices.data();
    setup.deviceCount = (int)devices.size();
    setup.selectedIndex = m_nSelectedDevice;
    HRESULT hr = m_ipc.Start(setup, dispatcher, m_pPublisher);
    // The names are taken over whatever Start returned, so the filter's copies match the state
    // m_ipc is in now.
    StringCchCopyW(m_szInstanceSuffix, MAX_PATH, m_ipc.InstanceSuffix());
    StringCchCopyW(m_szSuffixFile, MAX_PATH, m_ipc.SuffixFile());
    StringCchCopyW(m_szChannelInfoPath, MAX_PATH, m_ipc.ChannelInfoPath());
    return hr;
}

// Stops the server, and on the filter's way out also frees the publisher. The order matters: first
// Stop, then the wait for threads that linger, then the delete. The result is S_FALSE if the
// server was never started, S_OK for any success of Stop, and otherwise its error.
HRESULT CWebCamSourceFilter::__StopIPC()
{
    HRESULT hr = m_bInitialized ? m_ipc.Stop() : S_FALSE;
    // Going away (the destructor sets the flag first): a thread still inside a call of this
    // filter must end before the filter's members do.
    if (m_bIPCStop) {
        // This wait comes on top of the one Stop may have done. If it runs out, the publisher is
        // leaked on purpose, since freeing it under a running thread would be worse.
        if (!m_ipc.WaitForLingeringThreads(kDestroyJoinMs))
            return hr;   // the publisher stays: a thread may still use it
        delete m_pPublisher;
        m_pPublisher = NULL;
    }
    if (!m_bInitialized)
        return S_FALSE;
    // Stop's other success codes are folded into S_OK, so S_FALSE keeps the one meaning of a
    // server that was never initialised.
    return SUCCEEDED(hr) ? S_OK : hr;
}

// ---------------------------------------------------------------------------------------------
// Channel-2 notices

void CWebCamSourceFilter::__PostSelectNotice(int index, HRESULT result)
{
    WcsMsgSelectDevice notice;
    // The index counts only if the camera really runs. A selection of device 2 that succeeds while
    // the graph is not in the running state is still reported as -1, as is a failed one.
    notice.index = FAILED(result) || m_deviceGraph.State() != CDeviceGraph::kRunning ? -1 : index;
    m_ipc.PostMessageRecord(WCS_MSG_SELECT_DEVICE, &notice, sizeof(notice), kSelectNoticeTimeoutMs);
}

// Sends the current device list and the selected index as one notice, both taken under the same
// lock so that they belong together.
void CWebCamSourceFilter::__PostDeviceList()
{
    std::vector<CaptureDeviceRecord> devices;
    int selected;
    {
        // The lock covers the copy only. The post below may wait up to a second for the channel's
        // mutex, and holding the device lock that long would stall a device switch.
        CAutoLock lock(&m_csDevice);
        for (int i = 0; i < m_devices.Count(); ++i) {
            if (const CaptureDeviceRecord* record = m_devices.At(i))
                devices.push_back(*record);
        }
        selected = m_nSelectedDevice;
    }
    m_ipc.PostDeviceList(devices.empty() ? NULL : devices.data(), (int)devices.size(), selected,
                         kMessageTimeoutMs);
}

// ---------------------------------------------------------------------------------------------
// Command handlers, one group per interface. Each reaches the filter through that interface, as
// an outside client would; commands of the same shape come from one table.

namespace {

// A get command's reply to the window named in its payload.
template <class T>
void ReplyTo(const CCommandRecord& r, uint32_t code, const T& reply)
{
    // Fits only commands whose payload is a WcsPayloadHwnd. Where the window follows other fields,
    // as in WcsPayloadIndexHwnd or WcsPayloadPropertyHwnd, the handler calls Reply itself.
    Reply(r.As<WcsPayloadHwnd>().hwnd, code, &reply, sizeof(reply));
}

// A set command of one value and its get command.
template <class Set, class Get>
struct ValuePair
{
    // The first two codes are commands that come in; the third goes out to the asking window and
    // is never registered.
    uint32_t set;
    uint32_t get;
    uint32_t reply;
    // The member pointer types are template arguments, so the rows of one table must share the
    // exact signatures. A method of another shape needs a table of its own.
    Set setter;
    Get getter;
};

// A getter that returns its value, and one that writes it through a pointer.
template <class I, class T>
void ReadValue(I* target, T (STDMETHODCALLTYPE I::*getter)(), T* value)
{
    *value = (target->*getter)();
}
// The getter's signature picks the overload: BYTE IsFreeHandDrawEnabled() takes the one above,
// HRESULT GetPenWidth(float*) this one. The HRESULT is dropped, so the caller must preset *value
// for a getter that fails without writing.
template <class I, class T>
void ReadValue(I* target, HRESULT (STDMETHODCALLTYPE I::*getter)(T*), T* value)
{
    (target->*getter)(value);
}

// Each row's set command passes the value of payload P to the setter; its get command answers
// with reply R holding the getter's value.
template <class R, class P, class I, class Set, class Get, size_t N>
void OnValuePairs(const std::function<void(uint32_t, CommandHandler)>& on, I* target,
                  const ValuePair<Set, Get> (&rows)[N])
{
    for (const ValuePair<Set, Get>& c : rows) {
        // The row is captured by value, so the handler does not depend on the table. The target is
        // a plain pointer and must outlive the dispatcher's use. A set command sends no reply, and
        // the setter's result is ignored.
        on(c.set, [target, c](const CCommandRecord& r) { (target->*c.setter)(r.As<P>().value); });
        on(c.get, [target, c](const CCommandRecord& r) {
            R reply;
            // Clearing the whole struct also clears its padding, so no stale stack bytes go to
            // another process. It also gives 0 as the answer when the getter writes nothing.
            memset(&reply, 0, sizeof(reply));
            ReadValue(target, c.getter, &reply.value);
            ReplyTo(r, c.reply, reply);
        });
    }
}

// A camera control's range (its capability flags in *flags) and its current value, into a reply.
template <class I, class R>
HRESULT ReadControlRange(I* control, long property, R* reply, long* flags)
{
    // The interface writes through long pointers, so the values pass through locals and are then
    // assigned to the reply's own field types. They start at 0, which is what the reply carries if
    // GetRange fails without writing. The caller puts the returned result into reply.hr.
    long min = 0, max = 0, step = 0, def = 0;
    HRESULT hr = control->GetRange(property, &min, &max, &step, &def, flags);
    reply->property = property;
    reply->min = min;
    reply->max = max;
    reply->step = step;
    reply->defaultValue = def;
    return hr;
}
template <class I, class R>
HRESULT ReadControlValue(I* control, long property, R* reply)
{
    long value = 0, flags = 0;
    // The flags here tell how the control is set now, automatic or manual, whereas those from
    // GetRange tell which of the two it supports.
    HRESULT hr = control->Get(property, &value, &flags);
    reply->property = property;
    reply->value = value;
    reply->flags = flags;
    return hr;
}

}  // namespace

// Fills one dispatcher with the handlers of the five groups. It runs before m_ipc.Start is given
// the dispatcher, so no command can arrive while the table is still being built.
void CWebCamSourceFilter::__RegisterCommands(CCommandDispatcher& d)
{
    // Looks up the payload size by the command's code, so that a registration cannot state a size
    // that disagrees with the protocol. The registrar refers to d and must not be kept beyond this
    // call.
    CommandRegistrar on = [&d](uint32_t code, CommandHandler handler) {
        d.Register(code, (DWORD)WcsCommandPayloadSize(code), std::move(handler));
    };
    // Only this group needs the dispatcher itself as well, because the file-sharing image is
    // registered with an extra argument the registrar does not pass.
    __RegisterEffectCommands(d, on);
    __RegisterDeviceCommands(on);
    __RegisterControlCommands(on);
    __RegisterDrawerCommands(on);
    __RegisterImageCommands(on);
}

void CWebCamSourceFilter::__RegisterEffectCommands(CCommandDispatcher& d, const CommandRegistrar& on)
{
    // The handlers see the filter as the interface, so its methods are the only way in. The second
    // pointer serves the notices, which the interface does not offer.
    IWebCamEffectSetting* effect = this;
    CWebCamSourceFilter* filter = this;

    // Effects, avatars and snapshots.
    on(WCS_CMD_APPLY_EFFECT, [effect](const CCommandRecord& r) {
        // A copy and not a reference, since the next line writes into the block.
        WcsPayloadApplyEffect p = r.As<WcsPayloadApplyEffect>();
        // Bytes 518 and 519 are the last WCHAR of a 520-byte block, index 259 of 260. Zeroing them
        // ends a path that the peer left without a terminator.
        p.params[518] = p.params[519] = 0;   // the path inside ends within the block
        WCHAR first;
        // The block is a byte array, so the first character is copied out instead of read through
        // a cast pointer. An empty path means that the effect of this kind is to be removed.
        memcpy(&first, p.params, sizeof(first));
        if (first != L'\0')
            effect->ApplyEffect(p.params, p.kind, p.option);
        else
            effect->RemoveEffect(p.kind);
    });
    on(WCS_CMD_REMOVE_EFFECT, [effect](const CCommandRecord& r) { effect->RemoveEffect(r.As<WcsPayloadInt>().value); });
    on(WCS_CMD_REMOVE_EFFECTS, [effect](const CCommandRecord& r) {
        const WcsPayloadKindRange& p = r.As<WcsPayloadKindRange>();
        // The arithmetic is done in 64 bits, as the peer chooses both ends and their difference
        // can exceed an int. With first 0 and last 5000 the range is cut to 0 through 1023, which
        // is 1024 kinds. If last is below first, the loop does not run.
        int64_t last = p.last;
        if (last - p.first >= kMaxRemovedKinds)
            last = (int64_t)p.first + kMaxRemovedKinds - 1;
        // The counter is 64 bits wide too: an int counter could never pass a last of INT_MAX and
        // would overflow.
        for (int64_t k = p.first; k <= last; ++k)
            effect->RemoveEffect((int)k);
    });
    on(WCS_CMD_START_AVATAR, [effect](const CCommandRecord& r) {
        BYTE params[520];
        // The same 520-byte block as in the effect command, copied so that its last WCHAR can be
        // forced to a terminator.
        memcpy(params, r.payload, sizeof(params));
        params[518] = params[519] = 0;
        effect->StartAvatar(params);
    });
    on(WCS_CMD_STOP_AVATAR, [effect](const CCommandRecord&) { effect->StopAvatar(); });
    on(WCS_CMD_SET_SPEEDUP_AVATAR_SIZE, [effect](const CCommandRecord& r) {
        const WcsPayloadSize& p = r.As<WcsPayloadSize>();
        effect->SetSpeedupAvatarSmallFrameSize(p.width, p.height);
    });
    on(WCS_CMD_GET_SPEEDUP_AVATAR_SIZE, [effect](const CCommandRecord& r) {
        WcsReplySize reply = { 0, 0 };
        effect->GetSpeedupAvatarSmallFrameSize(&reply.width, &reply.height);
        ReplyTo(r, WCS_REPLY_SPEEDUP_AVATAR_SIZE, reply);
    });
    on(WCS_CMD_SAVE_SNAPSHOT, [effect, filter](const CCommandRecord& r) {
        WCHAR path[WCS_PATH_CHARS];
        CopyPeerText(path, r.As<WcsPayloadPath>().path);
        // The done notice goes out for exactly S_OK. On any other result, S_FALSE included, the
        // peer hears nothing and has to rely on its own timeout.
        if (effect->SaveSnapshot(path) == S_OK)
            filter->m_ipc.PostMessageRecord(WCS_MSG_SNAPSHOT_DONE, NULL, 0, kMessageTimeoutMs);
    });
    on(WCS_CMD_SNAPSHOT, [effect, filter](const CCommandRecord& r) {
        const WcsPayloadSnapshot& p = r.As<WcsPayloadSnapshot>();
        WCHAR path[WCS_PATH_CHARS];
        CopyPeerText(path, p.path);
        if (effect->SaveSnapshotEx(path, p.flash) == S_OK)
            filter->m_ipc.PostMessageRecord(WCS_MSG_SNAPSHOT_DONE, NULL, 0, kMessageTimeoutMs);
    });

    // Switches and modes: one value each, set and read back.
    typedef ValuePair<void (STDMETHODCALLTYPE IWebCamEffectSetting::*)(BYTE),
                      BYTE (STDMETHODCALLTYPE IWebCamEffectSetting::*)()> Switch;
    static const Switch switches[] = {
        { WCS_CMD_ENABLE_SPEEDUP_AVATAR, WCS_CMD_IS_SPEEDUP_AVATAR_ENABLED, WCS_REPLY_SPEEDUP_AVATAR_ENABLED,
          &IWebCamEffectSetting::EnableSpeedupAvatar, &IWebCamEffectSetting::IsSpeedupAvatarEnabled },
        { WCS_CMD_ENABLE_FREEHAND, WCS_CMD_IS_FREEHAND_ENABLED, WCS_REPLY_FREEHAND_ENABLED,
          &IWebCamEffectSetting::EnableFreeHandDraw, &IWebCamEffectSetting::IsFreeHandDrawEnabled },
        { WCS_CMD_ENABLE_FILE_SHARING, WCS_CMD_IS_FILE_SHARING_ENABLED, WCS_REPLY_FILE_SHARING_ENABLED,
          &IWebCamEffectSetting::EnableFileSharing, &IWebCamEffectSetting::IsFileSharingEnabled },
    };
    // Reply and payload type are named here, and the rest is deduced from the table. The payload's
    // value must convert to the setter's parameter.
    OnValuePairs<WcsReplyByte, WcsPayloadByte>(on, effect, switches);
    typedef ValuePair<void (STDMETHODCALLTYPE IWebCamEffectSetting::*)(int),
                      int (STDMETHODCALLTYPE IWebCamEffectSetting::*)()> Mode;
    static const Mode modes[] = {
        { WCS_CMD_SET_EFFECTS_DISABLED, WCS_CMD_GET_EFFECTS_DISABLED, WCS_REPLY_EFFECTS_DISABLED,
          &IWebCamEffectSetting::SetEffectsDisabled, &IWebCamEffectSetting::GetEffectsDisabled },
        { WCS_CMD_SET_FILE_SHARING_MODE, WCS_CMD_GET_FILE_SHARING_MODE, WCS_REPLY_FILE_SHARING_MODE,
          &IWebCamEffectSetting::SetFileSharingMode, &IWebCamEffectSetting::GetFileSharingMode },
    };
    OnValuePairs<WcsReplyInt, WcsPayloadInt>(on, effect, modes);

    // File sharing and picture layout. The pixels are read in place, before the record is
    // acknowledged; a block that would run past the view is dropped.
    d.Register(WCS_CMD_SET_FILE_SHARING_IMAGE, (DWORD)WcsCommandPayloadSize(WCS_CMD_SET_FILE_SHARING_IMAGE),
               [effect](const CCommandRecord& r) {
                   const WcsPayloadSharingImage& p = r.As<WcsPayloadSharingImage>();
                   // The size comes from the peer, so it is checked against the bytes that are
                   // really there before a pixel is read. A block size of 0 is the helper's sign
                   // that the block cannot be used.
                   if (r.tail == NULL || WcsSharingImageBlockBytes(p, r.tailBytes) == 0)
                       return;
                   effect->SetFileSharingImage(p.width, p.height, r.tail, p.topDown, p.pixelFormat);
               },
               TRUE);
    typedef ValuePair<void (STDMETHODCALLTYPE IWebCamEffectSetting::*)(float, float, float, float),
                      void (STDMETHODCALLTYPE IWebCamEffectSetting::*)(float*, float*, float*, float*)> RectCommand;
    static const RectCommand rects[] = {
        { WCS_CMD_SET_SHARING_IMAGE_RECT, WCS_CMD_GET_SHARING_IMAGE_RECT, WCS_REPLY_SHARING_IMAGE_RECT,
          &IWebCamEffectSetting::SetSharingImageRect, &IWebCamEffectSetting::GetSharingImageRect },
        { WCS_CMD_SET_SHARING_EXTRA_RECT, WCS_CMD_GET_SHARING_EXTRA_RECT, WCS_REPLY_SHARING_EXTRA_RECT,
          &IWebCamEffectSetting::SetSharingExtraRect, &IWebCamEffectSetting::GetSharingExtraRect },
        { WCS_CMD_SET_SHARING_VIDEO_RECT, WCS_CMD_GET_SHARING_VIDEO_RECT, WCS_REPLY_SHARING_VIDEO_RECT,
          &IWebCamEffectSetting::SetSharingVideoRect, &IWebCamEffectSetting::GetSharingVideoRect },
        { WCS_CMD_SET_VIDEO_RECT, WCS_CMD_GET_VIDEO_RECT, WCS_REPLY_VIDEO_RECT, &IWebCamEffectSetting::SetVideoRect,
          &IWebCamEffectSetting::GetVideoRect },
    };
    // Four values do not fit the one-value rows of OnValuePairs, so the rectangles get their own
    // pair of handlers.
    for (const RectCommand& c : rects) {
        on(c.set, [effect, c](const CCommandRecord& r) {
            const WcsPayloadRect& p = r.As<WcsPayloadRect>();
            (effect->*c.setter)(p.left, p.right, p.top, p.bottom);
        });
        on(c.get, [effect, c](const CCommandRecord& r) {
            WcsReplyRect reply;
            // The getter returns nothing, so zeros are put in first. A getter that leaves its
            // pointers alone then yields an empty rectangle and not stack contents.
            CopyRect(&reply, 0, 0, 0, 0);
            (effect->*c.getter)(&reply.left, &reply.right, &reply.top, &reply.bottom);
            ReplyTo(r, c.reply, reply);
        });
    }
}

void CWebCamSourceFilter::__RegisterDeviceCommands(const CommandRegistrar& on)
{
    ISetWebCameraProperty* property = this;
    CWebCamSourceFilter* filter = this;

    on(WCS_CMD_SELECT_DEVICE, [property](const CCommandRecord& r) { property->SelectDevice(r.As<WcsPayloadInt>().value); });
    on(WCS_CMD_RE_ENUM_DEVICES, [property, filter](const CCommandRecord&) {
        // The enumeration must come first, because the notice is built from the list it renews.
        property->EnumVideoDevice();
        filter->__PostDeviceList();
    });
    on(WCS_CMD_GET_DEVICE_INFO, [property](const CCommandRecord& r) {
        const WcsPayloadIndexHwnd& p = r.As<WcsPayloadIndexHwnd>();
        WcsReplyDeviceInfo reply;
        memset(&reply, 0, sizeof(reply));
        reply.hr = E_FAIL;
        HRESULT named = property->GetDeviceNameAndPath(p.index, reply.device.friendlyName, reply.device.devicePath);
        HRESULT moniker = property->GetDeviceMonikerName(p.index, reply.device.monikerName);
        // If both calls agree, the moniker's result stands for both. If only one succeeded, the
        // reply says S_FALSE, meaning that it is partly filled: a name with S_OK and a moniker
        // with E_FAIL give S_FALSE, two E_FAIL give E_FAIL.
        reply.hr = SUCCEEDED(named) == SUCCEEDED(moniker) ? moniker : S_FALSE;
        Reply(p.hwnd, WCS_REPLY_DEVICE_INFO, &reply, sizeof(reply));
    });
    on(WCS_CMD_SHOW_PROPERTY_PAGE, [property](const CCommandRecord& r) {
        property->ShowDevicePropertyPageEx(WcsHwndFromWire(r.As<WcsPayloadHwnd>().hwnd), TRUE);
    });
    typedef ValuePair<HRESULT (STDMETHODCALLTYPE ISetWebCameraProperty::*)(BOOL),
                      HRESULT (STDMETHODCALLTYPE ISetWebCameraProperty::*)(BYTE*)> Flag;
    static const Flag flags[] = {
        { WCS_CMD_SET_MIRROR_IMAGE, WCS_CMD_GET_MIRROR_IMAGE, WCS_REPLY_MIRROR_IMAGE,
          &ISetWebCameraProperty::SetMirrorImage, &ISetWebCameraProperty::GetMirrorImage },
        { WCS_CMD_SET_HORIZONTAL_FLIP, WCS_CMD_GET_HORIZONTAL_FLIP, WCS_REPLY_HORIZONTAL_FLIP,
          &ISetWebCameraProperty::SetHorizontalFlip, &ISetWebCameraProperty::GetHorizontalFlip },
        { WCS_CMD_SET_VERTICAL_FLIP, WCS_CMD_GET_VERTICAL_FLIP, WCS_REPLY_VERTICAL_FLIP,
          &ISetWebCameraProperty::SetVerticalFlip, &ISetWebCameraProperty::GetVerticalFlip },
    };
    // These setters take a BOOL and the getters write a BYTE through a pointer, so ReadValue's
    // second overload is used and a failed getter is answered with 0.
    OnValuePairs<WcsReplyByte, WcsPayloadByte>(on, property, flags);
    on(WCS_CMD_ADJUST_EXPOSURE, [property](const CCommandRecord&) { property->AdjustExposure(); });
    on(WCS_CMD_RESTORE_EXPOSURE, [property](const CCommandRecord&) { property->RestoreExposure(); });
    on(WCS_CMD_SET_STANDALONE_APP, [property](const CCommandRecord& r) {
        const WcsPayloadStandAloneApp& p = r.As<WcsPayloadStandAloneApp>();
        // After the copy each text has at most 255 characters, which is under the 259 that
        // SetStandAloneApp accepts.
        WCHAR windowClass[256];
        WCHAR windowTitle[256];
        CopyPeerText(windowClass, p.windowClass);
        CopyPeerText(windowTitle, p.windowTitle);
        property->SetStandAloneApp(windowClass, windowTitle);
    });
}

void CWebCamSourceFilter::__RegisterControlCommands(const CommandRegistrar& on)
{
    // These two interfaces are implemented by member objects, not by the filter itself, so the
    // handlers hold the members' addresses.
    IAMVideoProcAmp* procAmp = &m_procAmp;
    IAMCameraControl* cameraControl = &m_cameraControl;

    on(WCS_CMD_SET_PROCAMP, [procAmp](const CCommandRecord& r) {
        const WcsPayloadSetProcAmp& p = r.As<WcsPayloadSetProcAmp>();
        procAmp->Set(p.property, p.value, p.flags);
    });
    on(WCS_CMD_GET_PROCAMP, [procAmp](const CCommandRecord& r) {
        const WcsPayloadPropertyHwnd& p = r.As<WcsPayloadPropertyHwnd>();
        WcsReplyProcAmp reply;
        reply.hr = ReadControlValue(procAmp, p.property, &reply);
        Reply(p.hwnd, WCS_REPLY_PROCAMP, &reply, sizeof(reply));
    });
    on(WCS_CMD_GET_PROCAMP_RANGE, [procAmp](const CCommandRecord& r) {
        const WcsPayloadPropertyHwnd& p = r.As<WcsPayloadPropertyHwnd>();
        long flags = 0, value = 0;
        WcsReplyProcAmpRange reply;
        reply.hr = ReadControlRange(procAmp, p.property, &reply, &flags);
        // Must follow the range call, as both write the same variable. If Get fails without
        // writing, the capabilities remain in flags and value stays 0. reply.hr speaks for the
        // range call alone.
        procAmp->Get(p.property, &value, &flags);   // the current flags replace the capabilities
        reply.flags = flags;
        reply.value = value;
        Reply(p.hwnd, WCS_REPLY_PROCAMP_RANGE, &reply, sizeof(reply));
    });
    on(WCS_CMD_GET_CAMCTRL_RANGE, [cameraControl](const CCommandRecord& r) {
        const WcsPayloadPropertyHwnd& p = r.As<WcsPayloadPropertyHwnd>();
        long flags = 0;
        WcsReplyCamCtrlRange reply;
        reply.hr = ReadControlRange(cameraControl, p.property, &reply, &flags);
        // Unlike the video-amplifier range above, this reply keeps the capability flags and
        // carries no current value. A client asks for that with WCS_CMD_GET_CAMCTRL.
        reply.capsFlags = flags;
        Reply(p.hwnd, WCS_REPLY_CAMCTRL_RANGE, &reply, sizeof(reply));
    });
    on(WCS_CMD_GET_CAMCTRL, [cameraControl](const CCommandRecord& r) {
        const WcsPayloadPropertyHwnd& p = r.As<WcsPayloadPropertyHwnd>();
        WcsReplyCamCtrl reply;
        reply.hr = ReadControlValue(cameraControl, p.property, &reply);
        Reply(p.hwnd, WCS_REPLY_CAMCTRL, &reply, sizeof(reply));
    });
    on(WCS_CMD_SET_CAMCTRL, [cameraControl](const CCommandRecord& r) {
        const WcsPayloadSetCamCtrl& p = r.As<WcsPayloadSetCamCtrl>();
        WcsReplyCamCtrlSet reply;
        // This set command answers with its result, while WCS_CMD_SET_PROCAMP stays silent.
        reply.hr = cameraControl->Set(p.property, p.value, p.flags);
        reply.property = p.property;
        Reply(p.hwnd, WCS_REPLY_CAMCTRL_SET, &reply, sizeof(reply));
    });
}

void CWebCamSourceFilter::__RegisterDrawerCommands(const CommandRegistrar& on)
{
    IFreeHandDrawer* drawer = this;

    on(WCS_CMD_FREEHAND_CLEAR, [drawer](const CCommandRecord&) { drawer->ClearCanvas(); });
    on(WCS_CMD_FREEHAND_GET_CANVAS_SIZE, [drawer](const CCommandRecord& r) {
        WcsReplySize reply = { 0, 0 };
        drawer->GetCanvasSize(&reply.width, &reply.height);
        ReplyTo(r, WCS_REPLY_CANVAS_SIZE, reply);
    });
    typedef ValuePair<HRESULT (STDMETHODCALLTYPE IFreeHandDrawer::*)(float),
                      HRESULT (STDMETHODCALLTYPE IFreeHandDrawer::*)(float*)> Width;
    static const Width widths[] = {
        { WCS_CMD_FREEHAND_SET_PEN_WIDTH, WCS_CMD_FREEHAND_GET_PEN_WIDTH, WCS_REPLY_PEN_WIDTH,
          &IFreeHandDrawer::SetPenWidth, &IFreeHandDrawer::GetPenWidth },
        { WCS_CMD_FREEHAND_SET_ERASER_WIDTH, WCS_CMD_FREEHAND_GET_ERASER_WIDTH, WCS_REPLY_ERASER_WIDTH,
          &IFreeHandDrawer::SetEraserWidth, &IFreeHandDrawer::GetEraserWidth },
    };
    OnValuePairs<WcsReplyFloat, WcsPayloadFloat>(on, drawer, widths);
    on(WCS_CMD_FREEHAND_SET_PEN_COLOR, [drawer](const CCommandRecord& r) {
        Gdiplus::ARGB colour = r.As<WcsPayloadColour>().argb;
        drawer->SetPenColor(&colour);
    });
    on(WCS_CMD_FREEHAND_GET_PEN_COLOR, [drawer](const CCommandRecord& r) {
        // Opaque black in ARGB order, with alpha 0xFF in the top byte. It is the answer if the
        // drawer does not write a colour.
        Gdiplus::ARGB colour = 0xFF000000;
        drawer->GetPenColor(&colour);
        WcsReplyColour reply = { colour };
        ReplyTo(r, WCS_REPLY_PEN_COLOR, reply);
    });
    // The pen's strokes: a point each.
    struct Stroke
    {
        uint32_t code;
        // Down, up and move share one signature, so a single handler body serves the five commands
        // and the row supplies the method.
        HRESULT (STDMETHODCALLTYPE IFreeHandDrawer::*call)(float, float);
    };
    static const Stroke strokes[] = {
        { WCS_CMD_FREEHAND_PEN_DOWN, &IFreeHandDrawer::PenDown },
        { WCS_CMD_FREEHAND_PEN_UP, &IFreeHandDrawer::PenUp },
        { WCS_CMD_FREEHAND_ERASER_DOWN, &IFreeHandDrawer::EraserDown },
        { WCS_CMD_FREEHAND_ERASER_UP, &IFreeHandDrawer::EraserUp },
        { WCS_CMD_FREEHAND_MOVE, &IFreeHandDrawer::MoveTo },
    };
    for (const Stroke& c : strokes) {
        on(c.code, [drawer, c](const CCommandRecord& r) {
            const WcsPayloadPoint& p = r.As<WcsPayloadPoint>();
            (drawer->*c.call)(p.x, p.y);
        });
    }
    on(WCS_CMD_FREEHAND_SET_STAMP_IMAGE, [drawer](const CCommandRecord& r) {
        WCHAR path[WCS_PATH_CHARS];
        CopyPeerText(path, r.As<WcsPayloadPath>().path);
        drawer->SetStampImage(path);
    });
    on(WCS_CMD_FREEHAND_SET_STAMP_SIZE, [drawer](const CCommandRecord& r) {
        const WcsPayloadStampSize& p = r.As<WcsPayloadStampSize>();
        drawer->SetStampSize(p.width, p.height);
    });
    on(WCS_CMD_FREEHAND_DRAW_STAMP, [drawer](const CCommandRecord& r) {
        const WcsPayloadDrawStamp& p = r.As<WcsPayloadDrawStamp>();
        Gdiplus::ARGB colour = p.argb;
        drawer->DrawStamp(p.x, p.y, &colour);
    });
}

void CWebCamSourceFilter::__RegisterImageCommands(const CommandRegistrar& on)
{
    CWebCamSourceFilter* filter = this;

    on(WCS_CMD_GET_RESOLUTION, [filter](const CCommandRecord& r) {
        WcsReplyResolution reply = filter->__ResolutionReply();
        ReplyTo(r, WCS_REPLY_RESOLUTION, reply);
    });
    // Image formats of channels 2 and 3. Stored as given; the publishers skip a format whose
    // image does not fit behind the image header.
    struct Format
    {
        uint32_t set;
        uint32_t get;
        uint32_t reply;
        // A pointer to a data member, so the static table stays free of any one filter object.
        CImageSizeSetting CWebCamSourceFilter::*setting;
    };
    static const Format formats[] = {
        { WCS_CMD_SET_SNAPSHOT_FORMAT, WCS_CMD_GET_SNAPSHOT_FORMAT, WCS_REPLY_SNAPSHOT_FORMAT,
          &CWebCamSourceFilter::m_snapshotFormat },
        { WCS_CMD_SET_OUTPUT_FRAME_FORMAT, WCS_CMD_GET_OUTPUT_FRAME_FORMAT, WCS_REPLY_OUTPUT_FRAME_FORMAT,
          &CWebCamSourceFilter::m_outputFrameFormat },
    };
    for (const Format& c : formats) {
        // Here the table's member becomes the address inside this filter. The set and get handlers
        // share it with the publishers, so a new size counts from the next image on.
        CImageSizeSetting* setting = &(this->*c.setting);
        on(c.set, [setting](const CCommandRecord& r) {
            const WcsPayloadSize& p = r.As<WcsPayloadSize>();
            setting->Set(p.width, p.height);
        });
        on(c.get, [setting, c](const CCommandRecord& r) {
            WcsReplySize reply = { 0, 0 };
            setting->Get(&reply.width, &reply.height);
            ReplyTo(r, c.reply, reply);
        });
    }
    on(WCS_CMD_ENABLE_OUTPUT_FRAME,
       [filter](const CCommandRecord& r) { filter->m_bOutputFrameEnabled = r.As<WcsPayloadByte>().value; });
}

// Collects the size, aspect and frame duration of the output format. Cleared first, so that
// padding and unset fields go out as 0.
WcsReplyResolution CWebCamSourceFilter::__ResolutionReply()
{
    WcsReplyResolution reply;
    memset(&reply, 0, sizeof(reply));
    const OutputFrameSize output = m_outputFormat.Frame();
    reply.width = output.width;
    reply.height = output.height;
    int aspectX = 0, aspectY = 0;
    m_outputFormat.GetAspect(&aspectX, &aspectY);
    reply.aspectX = aspectX;
    reply.aspectY = aspectY;
    // The duration is in units of 100 nanoseconds, so 666666 is about 66.7 ms, or 15 frames a
    // second. The fixed value is reported only if both flags are set.
    reply.frameDuration = m_bIMMode && m_bUseFixedFrameRateInIM ? 666666 : m_outputFormat.OutputFrameDuration();
    return reply;
}

// ---------------------------------------------------------------------------------------------
// Image publishers

void CWebCamSourceFilter::CFilterChannelPublisher::PublishSnapshotImage(CChannelSet& channels)
{
    m_pFilter->__PublishSnapshotImage(channels);
}

void CWebCamSourceFilter::CFilterChannelPublisher::PublishOutputFrame(CChannelSet& channels)
{
    m_pFilter->__PublishOutputFrame(channels);
}

DWORD CWebCamSourceFilter::CFilterChannelPublisher::OutputFrameInterval()
{
    return m_pFilter->m_dwOutputFrameInterval;
}

// Renders the current picture into channel 2 at the size the client asked for. Early returns leave
// the channel's image as it was; once BeginImage has succeeded, the image is committed in any
// case.
void CWebCamSourceFilter::__PublishSnapshotImage(CChannelSet& channels)
{
    if (!m_bIMMode)
        return;
    int width, height;
    m_snapshotFormat.Get(&width, &height);
    if (!WcsImageFits(width, height))
        return;
    BYTE* pixels = channels.BeginImage(2, WCS_MSG_SNAPSHOT_IMAGE, width, height, 4, 3, 0);
    if (pixels == NULL)
        return;
    // The renderer writes the picture straight into the view.
    const DWORD format[4] = { (DWORD)width, (DWORD)height, (DWORD)width * 4, 32 };
    DWORD out[2] = { 0, 0 };
    IWebCamEffectSetting* effect = this;
    HRESULT hr;
    {
        // A device switch tears the renderer down under the device lock.
        CAutoLock lock(&m_csDevice);
        // The device lock is held for the rendering alone. BeginImage and CommitImage stay outside
        // it.
        hr = effect->GetCurrentFrame(pixels, format, out);
    }
    // out holds the time as low and high half. The high half is widened before the shift, since
    // shifting a 32-bit value by 32 is undefined. With out[0] = 5 and out[1] = 1 the time is
    // 4294967301.
    int64_t frameTime = (int64_t)(((uint64_t)out[1] << 32) | out[0]);
    channels.SetImageFrameTime(2, frameTime);
    // A failed render is published as zeroed pixels, so the waiting client gets an answer and no
    // half-written picture. The cast to size_t comes first, so the product is not computed in int.
    if (FAILED(hr))
        memset(pixels, 0, (size_t)width * 4 * height);
    channels.CommitImage(2, WCS_SNAPSHOT_READY);
}

// Copies the latest delivered frame into channel 3, converted from 24 to 32 bits a pixel and
// scaled if the sizes differ. Unlike a snapshot, a frame that fails is not committed.
void CWebCamSourceFilter::__PublishOutputFrame(CChannelSet& channels)
{
    if (!m_bIMMode || !m_bOutputFrameEnabled)
        return;
    int width, height;
    m_outputFrameFormat.Get(&width, &height);
    if (!WcsImageFits(width, height))
        return;

    // One turn at the frame hand-over with the streaming thread. The channel's image is touched
    // only once a frame is in hand, so a turn without a frame leaves the last complete frame and
    // its status.
    CFrameHandOver::CLease lease(m_handOver, CFrameHandOver::kTurnWaitMs);
    // No frame came within the wait, which is ordinary when the camera is idle or paused. The next
    // turn tries again.
    if (FAILED(lease.Result()))
        return;
    BYTE* pixels = channels.BeginImage(3, WCS_MSG_OUTPUT_FRAME, width, height, 4, 3, m_rtLastDelivered);
    if (pixels == NULL)
        return;
    // The frame's own size, which may differ from the one asked for. The block belongs to the
    // lease, so it may be read only while the lease object is in scope, here to the end of the
    // function.
    const int frameWidth = lease.Width();
    const int frameHeight = lease.Height();
    const int frameStride = lease.Stride();
    HRESULT hr = S_OK;
    // With equal sizes only the pixel format changes, which spares the scaler. The source rows are
    // frameStride bytes apart, the target rows are packed at width * 4.
    if (frameWidth == width && frameHeight == height) {
        ExpandRGB24ToRGB32(width, height, frameStride, lease.Block(), width * 4, pixels);
    } else {
        hr = m_outputScaler.Convert(lease.Block(), frameWidth, frameHeight, 3, frameStride, pixels, width, height, 4,
                                    width * 4);
        // Sets the fourth byte of each pixel, at offsets 3, 7, 11 and so on, to opaque after
        // scaling. A failed conversion skips the loop.
        for (size_t i = 3; SUCCEEDED(hr) && i < (size_t)width * 4 * height; i += 4)
            pixels[i] = 0xFF;
    }
    if (SUCCEEDED(hr))
        channels.CommitImage(3, WCS_FRAME_READY);
}

// ---------------------------------------------------------------------------------------------
// Main-program coupling

STDMETHODIMP CWebCamSourceFilter::SetStandAloneApp(LPCWSTR windowClass, LPCWSTR windowTitle)
{
    // wcsnlen looks at 260 characters at most, so a text without a terminator is refused and not
    // overrun. The limit of 259 leaves room for the terminator in the record's 260.
    if (windowClass == NULL || wcsnlen(windowClass, 260) > 259)
        return E_INVALIDARG;
    // No title is stored as an empty one, which __FindMainWindow later takes to mean any title.
    if (windowTitle == NULL)
        windowTitle = L"";
    if (wcsnlen(windowTitle, 260) > 259)
        return E_INVALIDARG;
    WcsStandAloneAppRecord record;
    // The record goes to the registry as a whole, so the space behind both texts must be cleared
    // and not hold stack contents.
    memset(&record, 0, sizeof(record));
    StringCchCopyW(record.windowClass, 260, windowClass);
    StringCchCopyW(record.windowTitle, 260, windowTitle);
    __SetStandAloneApp(record, m_szFilterFolder);
    return S_OK;
}

void CWebCamSourceFilter::__SetStandAloneApp(const WcsStandAloneAppRecord& record, LPCWSTR valueName)
{
    HKEY key = NULL;
    // Opening fails the first time, when the key does not exist yet; only then is it created.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kStandAloneAppKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS &&
        RegCreateKeyExW(HKEY_CURRENT_USER, kStandAloneAppKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL) !=
            ERROR_SUCCESS)
        return;
    RegSetValueExW(key, valueName, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&record), sizeof(record));
    RegCloseKey(key);
}

// Finds the main program's window by the class and title stored for a folder. An empty name falls
// back to the filter's own folder. NULL means that nothing usable is stored or that no such window
// is open now.
HWND CWebCamSourceFilter::__FindMainWindow(LPCWSTR valueName)
{
    if ((valueName == NULL || valueName[0] == L'\0') && m_szFilterFolder[0] != L'\0')
        valueName = m_szFilterFolder;
    if (valueName == NULL || valueName[0] == L'\0')
        return NULL;
    HKEY key = NULL;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kStandAloneAppKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return NULL;
    // A short or odd value still leaves both texts terminated.
    WcsStandAloneAppRecord record;
    memset(&record, 0, sizeof(record));
    // Going in, size is the room in the record. A larger value makes the query fail, and a shorter
    // one leaves the rest of the record zero.
    DWORD size = sizeof(record);
    DWORD type = 0;
    LONG rc = RegQueryValueExW(key, valueName, NULL, &type, reinterpret_cast<BYTE*>(&record), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return NULL;
    record.windowClass[259] = record.windowTitle[259] = L'\0';
    if (record.windowClass[0] == L'\0')
        return NULL;
    // FindWindowW takes a NULL title as any title, whereas an empty string would match only
    // windows without one.
    return FindWindowW(record.windowClass, record.windowTitle[0] == L'\0' ? NULL : record.windowTitle);
}

// Builds the main program's path from the folder and the name registered for it.
// m_szMainProgramPath changes only if each step succeeds, so a failure keeps its former value.
void CWebCamSourceFilter::__ReadAppName(LPCWSTR folder)
{
    HKEY key = NULL;
    if (folder == NULL || RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppNameKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return;
    WCHAR name[129];
    memset(name, 0, sizeof(name));
    // The size is in bytes: 256 are 128 characters, one less than the array holds. Registry text
    // need not be terminated, so the zeroed 129th character ends it.
    DWORD size = 256;
    DWORD type = 0;
    LONG rc = RegQueryValueExW(key, folder, NULL, &type, reinterpret_cast<BYTE*>(name), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || name[0] == L'\0')
        return;
    name[128] = L'\0';
    // A quote would end the program's path inside the name.
    if (wcschr(name, L'"') != NULL)
        return;
    WCHAR path[MAX_PATH];
    size_t length = wcslen(folder);
    BOOL slash = length != 0 && (folder[length - 1] == L'\\' || folder[length - 1] == L'/');
    if (SUCCEEDED(StringCchPrintfW(path, MAX_PATH, slash ? L"%s%s.exe" : L"%s\\%s.exe", folder, name)))
        StringCchCopyW(m_szMainProgramPath, MAX_PATH, path);
}

BOOL CWebCamSourceFilter::__NotifyIMMode(BOOL* windowFound, LPCWSTR valueName)
{
    HWND window = __FindMainWindow(valueName);
    if (windowFound != NULL)
        *windowFound = window != NULL;
    // No window counts as success, since nobody is there to refuse. A caller that must tell this
    // from a real answer passes windowFound.
    if (window == NULL)
        return TRUE;
    WcsNotifyRecord record;
    memset(&record, 0, sizeof(record));
    StringCchCopyW(record.rendezvousPath, 260, m_ipc.ChannelInfoPath());
    StringCchCopyW(record.instanceName, 260, InstanceName());
    LRESULT answer = 0;
    // TRUE needs both a send that went through in time and an answer of 1. The answer is looked at
    // only after the send succeeded.
    return CCommandDispatcher::SendReply(window, CHANGETOIMMODE, &record, sizeof(record), kNoticeTimeoutMs,
                                         &answer) &&
           answer == 1;
}

// Tells the main program that this instance ends, directly if its window is found and otherwise
// over channel 2. Only the direct way can bring an answer, so here a missing window gives FALSE,
// unlike in __NotifyIMMode.
BOOL CWebCamSourceFilter::__NotifyQuit()
{
    HWND window = __FindMainWindow(NULL);
    if (window != NULL) {
        WcsNotifyRecord record;
        memset(&record, 0, sizeof(record));
        StringCchCopyW(record.rendezvousPath, 260, m_ipc.ChannelInfoPath());
        StringCchCopyW(record.instanceName, 260, InstanceName());
        LRESULT answer = 0;
        return CCommandDispatcher::SendReply(window, QUITMSG, &record, sizeof(record), kNoticeTimeoutMs, &answer) &&
               answer == 1;
    }
    m_ipc.PostMessageRecord(WCS_MSG_QUIT, NULL, 0, kMessageTimeoutMs);
    return FALSE;
}

void CWebCamSourceFilter::__LaunchMainProgram()
{
    // Both values quoted: a temp folder with a blank would otherwise cut the path short.
    WCHAR parameters[2 * MAX_PATH + 32];
    // A command line that cannot be formatted within the buffer cancels the launch, as a cut one
    // would point the program at the wrong channel.
    if (!WcsFormatLaunchCommandLine(parameters, sizeof(parameters) / sizeof(parameters[0]), m_ipc.ChannelInfoPath(),
                                    InstanceName()))
        return;
    // A missing program is not looked for: the shell could put up its own message box in the
    // messenger's start.
    if (GetFileAttributesW(m_szMainProgramPath) == INVALID_FILE_ATTRIBUTES)
        return;
    // The call does not wait for the program to be ready, and its result is not used.
    ShellExecuteW(NULL, NULL, m_szMainProgramPath, parameters, NULL, SW_SHOW);
}

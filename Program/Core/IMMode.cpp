/*
 * Turns calls on the mode into requests with small payloads, most of which go through __Send to
 * the CVideoEffect object the mode owns. That object exists from construction on, and Initialize
 * connects it with the info file and the frame's window, then announces the main window over the
 * connection. Text travels in fixed fields that are zeroed first. Strokes are accepted according
 * to m_bDrawingOn and m_nDrawingTool, while EnableFreeHand keeps a timer on the frame's window for
 * as long as free-hand is on.
 */
#include "Program/Core/IMMode.h"

#include "Program/Channel/VideoEffect.h"
#include "Program/Channel/VideoEffectClient.h"
#include "Program/Channel/VideoEffectRequests.h"
#include "Program/Common/DumpMsg.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/MainFrameMessages.h"
#include "Veilcast/Shared/ChannelProtocol.h"

namespace
{
const UINT kFreeHandFrameMs = 100;

// The whole string, cut to the field, the rest of the field zero.
template <size_t N>
void CopyField(WCHAR (&field)[N], LPCWSTR text)
{
    // The payloads are uninitialised locals, so without this the bytes behind a short text would
    // be leftover stack. lstrcpynW copies at most N - 1 characters and ends the string; a null
    // text leaves the field empty.
    memset(field, 0, sizeof(field));
    if (text)
        lstrcpynW(field, text, (int)N);
}
} // namespace

CIM_Mode::CIM_Mode(CMainFrame* frame, CTessary* layout)
    : CModeBase(frame, layout), m_pVideoEffect(new CVideoEffect()), m_nFreeHandTimer(0), m_nDrawingTool(TOOL_PEN),
      m_bDrawingOn(FALSE), m_dwPenColor(0xFF000000u)
{
}

CIM_Mode::~CIM_Mode()
{
    if (m_pVideoEffect)
    {
        m_pVideoEffect->Uninitialize();
        delete m_pVideoEffect;
        m_pVideoEffect = NULL;
    }
    // The timer belongs to the frame's window, not to this object, and would go on ticking after
    // the mode is gone.
    if (m_nFreeHandTimer)
    {
        ::KillTimer(__FrameWindow(), TIMER_ID_IM_FREEHAND);
        m_nFreeHandTimer = 0;
    }
}

void CIM_Mode::__Send(int request, const void* data)
{
    // Without the effect object the request is dropped silently; callers get no result either way.
    if (m_pVideoEffect)
        m_pVideoEffect->SendRequest(request, data);
}

void CIM_Mode::__SendPath(int request, LPCWSTR path)
{
    WcsPayloadPath payload;
    CopyField(payload.path, path);
    __Send(request, &payload);
}

void CIM_Mode::__SendPoint(int request, float x, float y)
{
    const WcsPayloadPoint point = {x, y};
    __Send(request, &point);
}

BOOL CIM_Mode::Initialize(LPCWSTR infoFilePath, CMainFrame* frame)
{
    if (!m_pVideoEffect)
        return FALSE;
    // A null frame keeps the one given to the constructor. The choice comes before the connection,
    // which is opened for the frame's window.
    if (frame)
        m_pFrame = frame;
    BOOL ok = m_pVideoEffect->Initialize(infoFilePath, __FrameWindow());
    if (!ok)
        return FALSE;
    // Sent only once the connection stands. The title stays empty, so its field goes out as zeros.
    CString windowClass(L"VIDEOEFFECT"), title;
    SetStandaloneApp(&windowClass, &title);
    return ok;
}

void CIM_Mode::Stop()
{
    // The clear request has to be sent before the effect object is stopped.
    ClearAllEffects(-1);
    if (m_pVideoEffect)
        m_pVideoEffect->Stop();
}

void CIM_Mode::ApplyEffect(CString* path, int option, int kind)
{
    struct
    {
        WCHAR path[WCS_PATH_CHARS];
        int32_t kind;
        int32_t option;
    } payload;
    // This compares sizes only: a change in the order of the fields of WcsPayloadApplyEffect would
    // pass unnoticed and must be repeated in the local structure.
    static_assert(sizeof(payload) == sizeof(WcsPayloadApplyEffect), "the effect request's layout");
    CopyField(payload.path, path ? path->GetString() : NULL);
    payload.kind = kind;
    payload.option = option;
    __Send(E_SEND_TO_FILTER, &payload);
}

void CIM_Mode::ClearAllEffects(int kind)
{
    // One kind is cleared by applying an empty path to it: kind 1 sends path "", option 0, kind 1.
    // Only -1 takes the clear-all request below.
    if (kind != -1)
    {
        CString empty;
        ApplyEffect(&empty, 0, kind);
        return;
    }
    const WcsPayloadKindRange range = {0, 1};
    __Send(E_CLEAR_ALL_EFFECT, &range);
}

void CIM_Mode::StartAvatar(CString* path)
{
    __SendPath(E_START_AVATAR, path ? path->GetString() : NULL);
}

void CIM_Mode::StopAvatar()
{
    __Send(E_STOP_AVATAR, NULL);
}

void CIM_Mode::SetTrackerFlag(int value)
{
    const DWORD v = (DWORD)value;
    __Send(E_SET_EFFECTS_DISABLED, &v);
}

void CIM_Mode::SetSnapshotFormat(UINT width, UINT height)
{
    const DWORD size[2] = {width, height};
    __Send(E_SET_SNAPSHOT_FORMAT, size);
}

void CIM_Mode::SetOutputFrameFormat(UINT width, UINT height)
{
    const DWORD size[2] = {width, height};
    __Send(E_SET_OUTPUT_FRAME_FORMAT, size);
}

void CIM_Mode::ReadSnapshotImage()
{
    if (m_pVideoEffect)
        m_pVideoEffect->ReadSnapshotImage();
}

void CIM_Mode::ReadOutputFrame()
{
    if (m_pVideoEffect)
        m_pVideoEffect->ReadOutputFrame();
}

int CIM_Mode::Snapshot(const void* request)
{
    // Started before the request goes out, so the timeout already covers the sending.
    __StartSnapshotTimeout();
    if (request)
        __Send(E_SNAPSHOT, request);
    return 0;
}

void CIM_Mode::HandleDeviceChange()
{
    DUMP_MSG(L"CIM_Mode::HandleDeviceChange() : before m_pVideoEffect->SendRequest(E_RE_ENUM_CAPTURE_DEVICE)\n");
    __Send(E_RE_ENUM_CAPTURE_DEVICE, NULL);
}

void CIM_Mode::SyncCaptureDeviceIndex(int index)
{
    DUMP_MSG(L"CIM_Mode::SyncCaptureDeviceIndex(%d)\n", index);
    // Only stores the index in the client; nothing is sent until SelectCaptureDevice reads it
    // back. An index of -1, which also stands for a missing client, makes that method send
    // nothing.
    if (m_pVideoEffect && m_pVideoEffect->GetClient())
        m_pVideoEffect->GetClient()->SetSelectedDevice(index);
}

int CIM_Mode::GetSelectedDeviceIndex() const
{
    if (!m_pVideoEffect || !m_pVideoEffect->GetClient())
        return -1;
    return m_pVideoEffect->GetClient()->GetSelectedDevice();
}

void CIM_Mode::SelectCaptureDevice()
{
    const int index = GetSelectedDeviceIndex();
    if (index == -1)
        return;
    const DWORD value = (DWORD)index;
    __Send(E_SET_CAPTURE_DEVICE, &value);
}

void CIM_Mode::EnableFileSharing(BOOL on)
{
    __Send(E_ENABLE_FILE_SHARING, &on);
}

void CIM_Mode::SetFileSharingMode(int mode)
{
    const DWORD value = (DWORD)mode;
    __Send(E_SET_FILE_SHARING_MODE, &value);
}

void CIM_Mode::SendFileSharingImage(const void* request)
{
    if (request)
        __Send(E_SEND_FILE_SHARING_BUF, request);
}

void CIM_Mode::SetStandaloneApp(CString* windowClass, CString* title)
{
    WcsPayloadStandAloneApp payload;
    CopyField(payload.windowClass, windowClass ? windowClass->GetString() : NULL);
    CopyField(payload.windowTitle, title ? title->GetString() : NULL);
    __Send(E_SET_STANDALONE_APP, &payload);
}

void CIM_Mode::EnableFreeHand(BOOL on)
{
    __Send(E_ENABLE_OUTPUT_FRAME, &on);
    __Send(E_ENABLE_FREEHAND, &on);
    if (on & 0xFF)
    {
        // A repeated enable leaves the running timer alone, since setting the same timer again
        // would restart its period.
        if (!m_nFreeHandTimer)
            m_nFreeHandTimer = ::SetTimer(__FrameWindow(), TIMER_ID_IM_FREEHAND, kFreeHandFrameMs, NULL);
    }
    else if (m_nFreeHandTimer)
    {
        ::KillTimer(__FrameWindow(), TIMER_ID_IM_FREEHAND);
        m_nFreeHandTimer = 0;
    }
}

void CIM_Mode::ClearDrawing()
{
    __Send(E_FREEHAND_CLEAR, NULL);
}

void CIM_Mode::SetPenColor(const COLORREF* colour)
{
    if (!colour)
        return;
    // The converted colour is kept because a stamp carries it too, see OnDrawDown.
    ColorRefToArgb(&m_dwPenColor, *colour);
    __Send(E_FREEHAND_PEN_COLOR, &m_dwPenColor);
}

void CIM_Mode::SetPenWidth(float width)
{
    __Send(E_FREEHAND_PEN_WIDTH, &width);
}

void CIM_Mode::SetEraserWidth(float width)
{
    __Send(E_FREEHAND_ERASER_WIDTH, &width);
}

void CIM_Mode::SetStampSize(float size)
{
    const WcsPayloadStampSize payload = {size, size};
    __Send(E_FREEHAND_STAMP_SIZE, &payload);
}

void CIM_Mode::SetStampImage(LPCWSTR path)
{
    __SendPath(E_FREEHAND_STAMP_IMAGE, path);
}

HRESULT CIM_Mode::OnDrawDown(float x, float y)
{
    if (!m_bDrawingOn)
        return E_FAIL;
    switch (m_nDrawingTool)
    {
    case TOOL_PEN:
        __SendPoint(E_FREEHAND_PEN_DOWN, x, y);
        return S_OK;
    case TOOL_STAMP:
    {
        // A stamp is complete with the press, so it takes position and colour at once, and
        // OnDrawMove and OnDrawUp answer E_FAIL for this tool.
        const WcsPayloadDrawStamp stamp = {x, y, m_dwPenColor};
        __Send(E_FREEHAND_STAMP, &stamp);
        return S_OK;
    }
    case TOOL_ERASER:
        __SendPoint(E_FREEHAND_ERASER_DOWN, x, y);
        return S_OK;
    default:
        return E_FAIL;
    }
}

HRESULT CIM_Mode::OnDrawMove(float x, float y)
{
    if (!m_bDrawingOn || (m_nDrawingTool != TOOL_PEN && m_nDrawingTool != TOOL_ERASER))
        return E_FAIL;
    // Pen and eraser share this request, which holds the point but not the tool. Unlike press and
    // release, it goes through SendSyncRequest.
    const WcsPayloadPoint point = {x, y};
    if (m_pVideoEffect)
        m_pVideoEffect->SendSyncRequest(E_FREEHAND_MOVE, &point);
    return S_OK;
}

HRESULT CIM_Mode::OnDrawUp(float x, float y)
{
    if (!m_bDrawingOn)
        return E_FAIL;
    switch (m_nDrawingTool)
    {
    case TOOL_PEN:
        __SendPoint(E_FREEHAND_PEN_UP, x, y);
        return S_OK;
    case TOOL_ERASER:
        __SendPoint(E_FREEHAND_ERASER_UP, x, y);
        return S_OK;
    default:
        return E_FAIL;
    }
}

/*
 * Delivers RGB24 video downstream and negotiates its format. While the host has a camera in use,
 * the offered types come from the camera; otherwise they come from a fixed list, and a worker
 * thread produces black frames with the logo. Active commits the buffers, starts the worker with
 * CMD_INIT, makes the output queue and sends CMD_PAUSE; Inactive undoes this in an order that lets
 * a waiting worker go. A format accepted by SetFormat is kept and tried first when the pin
 * connects. The format calls run under the filter's lock, which the host supplies.
 */
#include "Veilcast/VideoOutputPin.h"

#include "Platform/Com/ComPtr.h"

#include <new>
#include <string.h>

#include "Veilcast/ImageFiles.h"
#include "Veilcast/VgaLimit.h"
#include "Veilcast/WebCamSourceFilter.h"

// The order counts: entry 0 is what GetFormat gives before a format was set or connected, and an
// index means the same entry in __GetOfferedType and GetStreamCaps. Durations are in 100 ns units:
// 333333 is about 30 frames per second, 400000 is 25.
const FixedVideoFormat kFixedFormats[kFixedFormatCount] = {
    { 320, 240, 333333 }, { 176, 144, 400000 }, { 160, 120, 333333 }, { 352, 288, 400000 },
    { 640, 480, 333333 }, { 704, 576, 400000 }, { 720, 480, 333333 },
};

static_assert(sizeof(VIDEOINFO) == 1128, "VIDEOINFO block is 1128 bytes");
// Holds only with 32-bit pointers, since the structure contains two of them; a 64-bit build stops
// here.
static_assert(sizeof(AM_MEDIA_TYPE) == 72, "AM_MEDIA_TYPE is 72 bytes");
static_assert(sizeof(VIDEO_STREAM_CONFIG_CAPS) == 128, "VIDEO_STREAM_CONFIG_CAPS is 128 bytes");

CVideoOutputPin::CVideoOutputPin(HRESULT* phr, CBaseFilter* filter, IOutputPinHost* host, LPCWSTR name)
    : CAMThread(phr), CFrameOutputPin(L"Video Output Pin", filter, host->FilterLock(), phr, name), m_pHost(host),
      m_rtNext(0), m_pOutputQueue(NULL), m_pIMModeLogo(NULL), m_bFormatRequested(FALSE)
{
}

CVideoOutputPin::~CVideoOutputPin()
{
    if (ThreadExists()) {
        // CMD_STOP has to come before CMD_EXIT, here and in Inactive: the frame loop answers an
        // exit request with E_UNEXPECTED and goes on, which would keep Close waiting.
        CallWorker(CMD_STOP);
        CallWorker(CMD_EXIT);
        Close();
    }
    delete m_pOutputQueue;
    delete m_pIMModeLogo;
}

STDMETHODIMP CVideoOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    if (riid == IID_IKsPropertySet)
        return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
    if (riid == IID_IAMStreamConfig)
        return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CVideoOutputPin::GetMediaType(int position, CMediaType* type)
{
    if (position < 0)
        return E_INVALIDARG;
    if (type == NULL)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    // A format set through IAMStreamConfig is offered first: a downstream filter that matches its
    // own output to our first type then keeps that format.
    if (m_bFormatRequested && !m_pHost->IsCameraInUse()) {
        if (position == 0)
            return type->Set(m_mtRequested);
        // The requested format took position 0, so the list moves up by one: position 1 is its
        // entry 0, 320 x 240.
        --position;
    }
    return __GetOfferedType(position, type);
}

// Gives the list without the requested format, so that positions match kFixedFormats for
// GetStreamCaps. Callers may already hold m_pLock, as a thread can enter its critical section
// again.
HRESULT CVideoOutputPin::__GetOfferedType(int position, CMediaType* type)
{
    if (position < 0)
        return E_INVALIDARG;
    if (type == NULL)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    m_pHost->PrepareDeviceList();
    if (m_pHost->IsCameraInUse()) {
        HRESULT hr = m_pHost->OpenSelectedDevice();
        if (FAILED(hr))
            return hr;
        hr = m_pHost->GetCameraType(position, type);
        // Only a plain S_OK changes the type; the end of the camera's list passes through
        // untouched. The block is measured before the cast because its size comes from the camera.
        if (hr == S_OK && type->formattype == FORMAT_VideoInfo && type->pbFormat != NULL
            && type->cbFormat >= sizeof(VIDEOINFOHEADER))
            reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat)->AvgTimePerFrame
                = m_pHost->OutputFormat().ConnectedFrameDuration();
        return hr;
    }
    if (position >= kFixedFormatCount)
        return VFW_S_NO_MORE_ITEMS;

    auto* info = reinterpret_cast<VIDEOINFO*>(type->AllocFormatBuffer(sizeof(VIDEOINFO)));
    if (info == NULL)
        return E_OUTOFMEMORY;
    ZeroMemory(info, sizeof(VIDEOINFO));
    const FixedVideoFormat& format = kFixedFormats[position];
    BITMAPINFOHEADER& header = info->bmiHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = format.width;
    // Positive, so the rows run bottom-up, the order in which __DrawPicture writes them.
    header.biHeight = format.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // 320 x 240 gives 230400. The sum has no row padding, which holds because each width in the
    // list is a multiple of 4; another width would need its rows rounded up.
    header.biSizeImage = static_cast<DWORD>(format.width * format.height * 24 / 8);
    header.biXPelsPerMeter = 100;
    header.biYPelsPerMeter = 100;
    type->SetType(&MEDIATYPE_Video);
    type->SetFormatType(&FORMAT_VideoInfo);
    type->SetTemporalCompression(FALSE);
    const GUID subtype = GetBitmapSubtype(&header);
    type->SetSubtype(&subtype);
    type->SetSampleSize(header.biSizeImage);
    return S_OK;
}

HRESULT CVideoOutputPin::CheckMediaType(const CMediaType* type)
{
    if (type == NULL)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    m_pHost->PrepareDeviceList();
    if (*type->Type() != MEDIATYPE_Video || *type->Subtype() != MEDIASUBTYPE_RGB24)
        return E_INVALIDARG;
    const BITMAPINFOHEADER* header = VideoHeader(*type);
    if (header == NULL)
        return E_INVALIDARG;
    // The lower bound on biHeight also refuses top-down pictures, whose height is negative.
    if (header->biWidth < 1 || header->biHeight < 1 || header->biWidth > kMaxOutputSide || header->biHeight > kMaxOutputSide)
        return E_INVALIDARG;
    if (header->biBitCount != 24 || header->biCompression != BI_RGB)
        return E_INVALIDARG;
    const COutputFormat& format = m_pHost->OutputFormat();
    // Once a size was requested for a camera, it is the one size accepted.
    if (m_pHost->IsCameraInUse() && format.IsSizeRequested() && !format.IsRequestedSize(header->biWidth, header->biHeight))
        return E_INVALIDARG;
    return S_OK;
}

HRESULT CVideoOutputPin::SetMediaType(const CMediaType* type)
{
    CAutoLock lock(m_pLock);
    HRESULT hr = CBaseOutputPin::SetMediaType(type);
    if (FAILED(hr))
        return hr;
    m_pHost->OutputFormat().TakeConnectedType(*type, m_pHost->IsFixedFrameRate());
    return S_OK;
}

// Tries the requested format when the caller names no type or a partial one that it satisfies. If
// that fails, the connection goes on with the caller's own type as usual.
STDMETHODIMP CVideoOutputPin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* type)
{
    CAutoLock lock(m_pLock);
    if (m_bFormatRequested && receivePin != NULL && !IsConnected()
        && (type == NULL || m_mtRequested.MatchesPartial(reinterpret_cast<const CMediaType*>(type)))) {
        HRESULT hr = CBaseOutputPin::Connect(receivePin, &m_mtRequested);
        if (SUCCEEDED(hr))
            return hr;
    }
    return CBaseOutputPin::Connect(receivePin, type);
}

HRESULT CVideoOutputPin::CompleteConnect(IPin* receivePin)
{
    // The host goes first, so that its refusal fails the connection before the base class agrees
    // on an allocator.
    HRESULT hr = m_pHost->OnOutputConnected();
    if (FAILED(hr))
        return hr;
    return CBaseOutputPin::CompleteConnect(receivePin);
}

HRESULT CVideoOutputPin::BreakConnect()
{
    m_pHost->OnOutputDisconnected();
    return CBaseOutputPin::BreakConnect();
}

HRESULT CVideoOutputPin::Active()
{
    CAutoLock lock(m_pLock);
    if (!IsStopped())
        return S_FALSE;
    if (!IsConnected())
        return S_OK;
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr))
        return hr;
    if (!Create())
        return E_FAIL;
    // Must be the first request: until it arrives, the worker answers everything else with
    // E_UNEXPECTED.
    CallWorker(CMD_INIT);
    if (m_pOutputQueue == NULL) {
        hr = S_OK;
        // The queue asks the peer whether it can block and takes a thread of its own only then. A
        // batch of 1 passes each sample on at once.
        m_pOutputQueue = new (std::nothrow)
            COutputQueue(GetConnected(), &hr, TRUE, FALSE, 1, FALSE, 10, THREAD_PRIORITY_NORMAL);
        if (m_pOutputQueue == NULL)
            hr = FAILED(hr) ? hr : E_OUTOFMEMORY;
        if (FAILED(hr)) {
            delete m_pOutputQueue;
            m_pOutputQueue = NULL;
            // The worker does not outlive a failed activation.
            CallWorker(CMD_EXIT);
            Close();
            CBaseOutputPin::Inactive();
            return hr;
        }
    }
    // Sent last, because the worker starts to deliver on it and Deliver drops samples while there
    // is no queue. Frames therefore flow already in the paused state.
    return CallWorker(CMD_PAUSE);
}

HRESULT CVideoOutputPin::Inactive()
{
    CAutoLock lock(m_pLock);
    if (!IsConnected())
        return S_OK;
    // Decommitting first releases a worker that waits for a buffer.
    HRESULT hr = CBaseOutputPin::Inactive();
    if (FAILED(hr))
        return hr;
    if (ThreadExists()) {
        HRESULT stopHr = CallWorker(CMD_STOP);
        HRESULT exitHr = CallWorker(CMD_EXIT);
        Close();
        if (FAILED(stopHr))
            hr = stopHr;
        else if (FAILED(exitHr))
            hr = exitHr;
    }
    // Comes after Close, since the worker uses the queue without a lock.
    delete m_pOutputQueue;
    m_pOutputQueue = NULL;
    return hr;
}

HRESULT CVideoOutputPin::Deliver(IMediaSample* sample)
{
    if (sample == NULL)
        return E_POINTER;
    if (m_pOutputQueue == NULL)
        return S_OK;
    // The queue releases the sample it is given, so it gets a reference of its own and the caller
    // keeps the one it had.
    sample->AddRef();
    return m_pOutputQueue->Receive(sample);
}

HRESULT CVideoOutputPin::DeliverEndOfStream()
{
    // Sent through the queue, so that the end of the stream stays behind samples still waiting in
    // it; a direct call to the peer could overtake them.
    if (m_pOutputQueue != NULL)
        m_pOutputQueue->EOS();
    return S_OK;
}

HRESULT CVideoOutputPin::DeliverBeginFlush()
{
    if (m_pOutputQueue != NULL)
        m_pOutputQueue->BeginFlush();
    return S_OK;
}

HRESULT CVideoOutputPin::DeliverEndFlush()
{
    if (m_pOutputQueue != NULL)
        m_pOutputQueue->EndFlush();
    return S_OK;
}

HRESULT CVideoOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    if (m_pOutputQueue != NULL)
        m_pOutputQueue->NewSegment(start, stop, rate);
    return S_OK;
}

DWORD CVideoOutputPin::ThreadProc()
{
    for (;;) {
        DWORD command = GetRequest();
        if (command == CMD_INIT)
            break;
        Reply(static_cast<DWORD>(E_UNEXPECTED));
    }
    // Each activation makes the worker anew, so the frame times start at 0 again.
    m_rtNext = 0;
    Reply(S_OK);

    for (;;) {
        DWORD command = GetRequest();
        switch (command) {
        case CMD_PAUSE:
        case CMD_RUN:
            // Answered before the loop starts, since the loop runs until it is stopped and
            // CallWorker would otherwise wait in Active all that time.
            Reply(S_OK);
            __ProduceDevicelessFrames();
            break;
        case CMD_STOP:
            Reply(S_OK);
            break;
        case CMD_EXIT:
            Reply(S_OK);
            return 0;
        default:
            Reply(static_cast<DWORD>(E_NOTIMPL));
            break;
        }
    }
}

namespace {

// Milliseconds of a steady high-resolution counter.
double NowMilliseconds()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        if (!QueryPerformanceFrequency(&f) || f.QuadPart == 0)
            f.QuadPart = 1000;
        return f;
    }();
    LARGE_INTEGER now;
    if (!QueryPerformanceCounter(&now))
        return static_cast<double>(GetTickCount());
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

}  // namespace

// Each pass looks at requests, then at the camera, then at the clock, and only then makes a frame,
// so a command or a new camera is noticed between frames.
void CVideoOutputPin::__ProduceDevicelessFrames()
{
    // Frames go out at the rate their times give. A loop that took every buffer as soon as it came
    // free would keep it from filters that share the allocator (a tee copying into it) and spin a
    // processor whenever downstream does not block.
    const double frameMs = kDevicelessFrameTime / 10000.0;
    double due = 0.0;
    bool first = true;
    for (;;) {
        DWORD command = 0;
        // Looks at the request without taking it: it stays pending until Reply, so returning on
        // CMD_STOP lets GetRequest in ThreadProc fetch it again.
        if (CheckRequest(&command)) {
            if (command == CMD_STOP)
                return;   // answered by ThreadProc
            Reply(command == CMD_RUN || command == CMD_PAUSE ? S_OK : static_cast<DWORD>(E_UNEXPECTED));
            continue;
        }
        // Once a camera is in use its frames come through the frame pipeline instead.
        if (m_pHost->IsCameraInUse())
            return;
        if (!first) {
            double wait = due - NowMilliseconds();
            if (wait > 0.0) {
                // A request ends the wait early. The limit of 20 ms brings the camera test round
                // again, and the added 1 makes up for the fraction cut off: 7.6 ms becomes 8.
                WaitForSingleObject(GetRequestHandle(), wait > 20.0 ? 20 : static_cast<DWORD>(wait) + 1);
                continue;
            }
        }

        IMediaSample* sample = NULL;
        // Fails once Inactive has decommitted the allocator; the short sleep keeps the loop from
        // spinning until CMD_STOP comes.
        if (FAILED(GetDeliveryBuffer(&sample, NULL, NULL, 0)) || sample == NULL) {
            Sleep(1);
            continue;
        }
        BYTE* bits = NULL;
        if (FAILED(sample->GetPointer(&bits)) || bits == NULL) {
            sample->Release();
            Sleep(1);
            continue;
        }
        long size = sample->GetSize();
        // Zeros are black in RGB24, which is what goes out where no logo is drawn.
        memset(bits, 0, static_cast<size_t>(size));
        const OutputFrameSize frame = m_pHost->OutputFormat().Frame();
        __FillLogoFrame(bits, size, frame);
        LONGLONG image = frame.ImageBytes();
        sample->SetActualDataLength(image <= size ? static_cast<long>(image) : size);

        REFERENCE_TIME start = m_rtNext;
        REFERENCE_TIME stop = start + kDevicelessFrameTime;
        m_rtNext = stop;
        if (start == -1) {
            sample->SetSyncPoint(FALSE);
            sample->SetTime(NULL, NULL);
        } else {
            sample->SetSyncPoint(TRUE);
            sample->SetTime(&start, &stop);
        }
        Deliver(sample);
        m_pHost->OnFrameDelivered(start);
        sample->Release();

        // The next frame is due one frame time later; after a long block downstream the schedule
        // starts again from now instead of catching up in a burst.
        double now = NowMilliseconds();
        // With a frame time of 40 ms and due at 1000, a frame finished at 1030 sets 1040, which
        // keeps the rate steady; one finished at 1100 is over 80 ms late and sets 1140.
        due = first || now - due > 2.0 * frameMs ? now + frameMs : due + frameMs;
        first = false;
    }
}

// The captioned copy is made once and kept: later calls return it whatever logo they pass. It
// belongs to the pin, which deletes it in the destructor.
Gdiplus::Bitmap* CVideoOutputPin::__GetIMModeLogo(Gdiplus::Bitmap* logo)
{
    if (m_pIMModeLogo != NULL || logo == NULL)
        return m_pIMModeLogo;
    // The text goes onto a copy, so that the logo itself stays as loaded.
    Gdiplus::Rect whole(0, 0, static_cast<INT>(logo->GetWidth()), static_cast<INT>(logo->GetHeight()));
    Gdiplus::Bitmap* copy = logo->Clone(whole, PixelFormat24bppRGB);
    if (copy == NULL || copy->GetLastStatus() != Gdiplus::Ok) {
        delete copy;
        return NULL;
    }
    WCHAR text[256];
    if (LoadStringW(GetCodeModule(), IDS_NO_CAPTURE_DEVICE, text, 256) <= 0)
        lstrcpynW(text, kNoCaptureDeviceText, 256);
    {
        // The block ends the Graphics object before the copy is locked for reading in
        // __DrawPicture.
        Gdiplus::Graphics graphics(copy);
        Gdiplus::FontFamily family(L"Arial");
        if (graphics.GetLastStatus() == Gdiplus::Ok && family.GetLastStatus() == Gdiplus::Ok) {
            Gdiplus::Font font(&family, 14.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
            Gdiplus::SolidBrush brush(Gdiplus::Color(0xFF000000));
            Gdiplus::StringFormat format;
            format.SetAlignment(Gdiplus::StringAlignmentCenter);
            graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
            // The lowest 40 rows: a logo 240 high has its caption from row 200 down.
            Gdiplus::RectF band(0.0f, static_cast<Gdiplus::REAL>(whole.Height - 40),
                                static_cast<Gdiplus::REAL>(whole.Width), 40.0f);
            if (font.GetLastStatus() == Gdiplus::Ok)
                graphics.DrawString(text, -1, &font, band, &format, &brush);
        }
    }
    m_pIMModeLogo = copy;
    return m_pIMModeLogo;
}

void CVideoOutputPin::__FillLogoFrame(BYTE* bits, long size, const OutputFrameSize& frame)
{
    if (frame.width < 1 || frame.height < 1 || frame.ImageBytes() > size)
        return;
    m_pHost->UseLogo([&](Gdiplus::Bitmap* logo) {
        Gdiplus::Bitmap* picture = m_pHost->IsIMMode() ? __GetIMModeLogo(logo) : logo;
        if (picture != NULL)
            __DrawPicture(picture, bits, frame);
    });
}

void CVideoOutputPin::__DrawPicture(Gdiplus::Bitmap* picture, BYTE* bits, const OutputFrameSize& frame)
{
    const int width = frame.width;
    const int height = frame.height;
    const int stride = frame.stride;
    const int pictureWidth = static_cast<int>(picture->GetWidth());
    const int pictureHeight = static_cast<int>(picture->GetHeight());
    Gdiplus::Rect whole(0, 0, pictureWidth, pictureHeight);
    Gdiplus::BitmapData data;
    // GDI+ hands out the pixels as 24-bit rows whatever the picture's own format is, so they can
    // be copied into the frame as they are.
    if (picture->LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat24bppRGB, &data) != Gdiplus::Ok)
        return;
    const BYTE* top = static_cast<const BYTE*>(data.Scan0);
    // The last picture row is the first row of the frame. At 320 x 240 with a stride of 960 it
    // lies 239 x 960 = 229440 bytes behind the top.
    const BYTE* last = top + static_cast<INT_PTR>(pictureHeight - 1) * data.Stride;
    if (pictureWidth == width && pictureHeight == height) {
        // The picture is top-down; the frame is a bottom-up bitmap.
        for (int y = 0; y < height; ++y)
            memcpy(bits + static_cast<INT_PTR>(y) * stride, last - static_cast<INT_PTR>(y) * data.Stride,
                   static_cast<size_t>(width) * 3);
    } else {
        // Starting at the last row with a negative stride turns the rows into bottom-up order
        // while the picture is scaled.
        m_scaler.Convert(last, pictureWidth, pictureHeight, 3, -data.Stride, bits, width, height, 3, stride);
    }
    picture->UnlockBits(&data);
}

STDMETHODIMP CVideoOutputPin::GetNumberOfCapabilities(int* count, int* size)
{
    if (count == NULL || size == NULL)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    m_pHost->PrepareDeviceList();
    // The same test as in GetStreamCaps, so that the count and the entries come from the same
    // source.
    if (m_pHost->IsDeviceOpen())
        return m_pHost->GetCameraCapabilityCount(count, size);
    *count = kFixedFormatCount;
    *size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    return S_OK;
}

STDMETHODIMP CVideoOutputPin::GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps)
{
    CAutoLock lock(m_pLock);
    m_pHost->PrepareDeviceList();
    if (m_pHost->IsDeviceOpen())
        return m_pHost->GetCameraCaps(index, type, caps);
    // A negative index gets through here and is refused by __GetOfferedType, before kFixedFormats
    // is read.
    if (type == NULL || caps == NULL || index >= kFixedFormatCount)
        return E_FAIL;
    auto* mt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (mt == NULL)
        return E_OUTOFMEMORY;
    // Zeroed so that the block can pass as an empty CMediaType, which adds no members to
    // AM_MEDIA_TYPE; AllocFormatBuffer would otherwise take garbage in pbFormat for a buffer to
    // free.
    ZeroMemory(mt, sizeof(AM_MEDIA_TYPE));
    HRESULT hr = __GetOfferedType(index, reinterpret_cast<CMediaType*>(mt));
    // VFW_S_NO_MORE_ITEMS is a success code, so the test is against S_OK and the end of the list
    // becomes E_FAIL.
    if (hr != S_OK) {
        DeleteMediaType(mt);
        *type = NULL;
        return FAILED(hr) ? hr : E_FAIL;
    }
    const FixedVideoFormat& format = kFixedFormats[index];
    auto* vscc = reinterpret_cast<VIDEO_STREAM_CONFIG_CAPS*>(caps);
    // Every member is written: clients read the output sizes as often as the input size.
    ZeroMemory(vscc, sizeof(VIDEO_STREAM_CONFIG_CAPS));
    const SIZE size = { format.width, format.height };
    vscc->guid = FORMAT_VideoInfo;
    vscc->InputSize = size;
    vscc->MinCroppingSize = size;
    vscc->MaxCroppingSize = size;
    vscc->CropGranularityX = 1;
    vscc->CropGranularityY = 1;
    vscc->CropAlignX = 1;
    vscc->CropAlignY = 1;
    vscc->MinOutputSize = size;
    vscc->MaxOutputSize = size;
    vscc->OutputGranularityX = 1;
    vscc->OutputGranularityY = 1;
    vscc->MinFrameInterval = format.frameDuration;
    // In 100 ns units: a fifth of a second, or 5 frames per second.
    vscc->MaxFrameInterval = 2000000;
    vscc->MinBitsPerSecond = format.width * format.height * 90;
    vscc->MaxBitsPerSecond = format.width * format.height * 90;
    *type = mt;
    return S_OK;
}

// With a camera in use, the camera's own VideoInfo format is rewritten to what leaves this pin:
// RGB24 at the output size and the connected frame duration. The caller frees the returned type.
STDMETHODIMP CVideoOutputPin::GetFormat(AM_MEDIA_TYPE** type)
{
    if (type == NULL)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    m_pHost->PrepareDeviceList();
    if (m_pHost->IsCameraInUse()) {
        AM_MEDIA_TYPE* current = m_pHost->GetCameraFormat();
        if (current == NULL)
            return E_FAIL;
        if (current->formattype == FORMAT_VideoInfo && current->pbFormat != NULL
            && current->cbFormat >= sizeof(VIDEOINFOHEADER)) {
            VIDEOINFOHEADER* info = reinterpret_cast<VIDEOINFOHEADER*>(current->pbFormat);
            BITMAPINFOHEADER& h = info->bmiHeader;
            const COutputFormat& format = m_pHost->OutputFormat();
            const OutputFrameSize frame = format.Frame();
            h.biWidth = frame.width;
            h.biHeight = frame.height;
            h.biPlanes = 1;
            h.biBitCount = 24;
            h.biCompression = BI_RGB;
            h.biSizeImage = static_cast<DWORD>(abs(h.biHeight)) * static_cast<DWORD>(Rgb24Stride(h.biWidth));
            h.biXPelsPerMeter = h.biYPelsPerMeter = 100;
            h.biClrUsed = h.biClrImportant = 0;
            current->subtype = MEDIASUBTYPE_RGB24;
            current->lSampleSize = h.biSizeImage;
            info->AvgTimePerFrame = format.ConnectedFrameDuration();
        }
        *type = current;
        return S_OK;
    }
    // The current format once one was connected or set, else the preferred one.
    if (m_mt.IsValid()) {
        *type = CreateMediaType(&m_mt);
        return *type != NULL ? S_OK : E_OUTOFMEMORY;
    }
    auto* mt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (mt == NULL)
        return E_OUTOFMEMORY;
    ZeroMemory(mt, sizeof(AM_MEDIA_TYPE));
    HRESULT hr = __GetOfferedType(0, reinterpret_cast<CMediaType*>(mt));
    if (FAILED(hr)) {
        DeleteMediaType(mt);
        *type = NULL;
        return hr;
    }
    *type = mt;
    return S_OK;
}

STDMETHODIMP CVideoOutputPin::SetFormat(AM_MEDIA_TYPE* type)
{
    if (type == NULL)
        return E_POINTER;
    // Works on a copy, because the format may be exchanged below and the caller's type must stay
    // as it is.
    CMediaType requested;
    if (FAILED(requested.Set(*type)))
        return E_OUTOFMEMORY;

    // Outputs above 640 x 480 only while high resolution is allowed.
    if (!m_pHost->IsHighResolutionAllowed() && requested.formattype == FORMAT_VideoInfo
        && requested.cbFormat >= sizeof(VIDEOINFOHEADER) && requested.pbFormat != NULL) {
        const BITMAPINFOHEADER& header = reinterpret_cast<const VIDEOINFOHEADER*>(requested.pbFormat)->bmiHeader;
        int count = 0;
        int capsSize = 0;
        // 704 x 576 is above the limit in both directions and is exchanged; 720 x 480 is not and
        // passes. The size of the caps is compared because GetStreamCaps writes into the local
        // structure.
        if (IsAboveVgaBothWays(header.biWidth, header.biHeight) && SUCCEEDED(GetNumberOfCapabilities(&count, &capsSize))
            && capsSize == sizeof(VIDEO_STREAM_CONFIG_CAPS)) {
            for (int i = 0; i < count; ++i) {
                AM_MEDIA_TYPE* candidate = NULL;
                VIDEO_STREAM_CONFIG_CAPS caps;
                if (FAILED(GetStreamCaps(i, &candidate, reinterpret_cast<BYTE*>(&caps))) || candidate == NULL)
                    continue;
                const BITMAPINFOHEADER* h = VideoHeader(*candidate);
                BOOL match = candidate->subtype == MEDIASUBTYPE_RGB24 && candidate->formattype == FORMAT_VideoInfo
                             && h != NULL && h->biWidth == kVgaWidth && h->biHeight == kVgaHeight;
                if (match)
                    requested.Set(*candidate);
                DeleteMediaType(candidate);
                if (match)
                    break;
            }
        }
    }
    // If the list has no 640 x 480 entry, the request goes on unchanged.
    return __SetFormatLocked(requested);
}

HRESULT CVideoOutputPin::__SetFormatLocked(const CMediaType& type)
{
    // Filter lock first, pin lock second; the same order has to hold wherever both are taken, or
    // two threads can block each other.
    CAutoLock filterLock(m_pLock);
    COutputFormat& format = m_pHost->OutputFormat();
    m_pHost->PrepareDeviceList();
    if (m_pHost->IsCameraInUse()) {
        if (!IsConnected()) {
            HRESULT hr = m_pHost->OpenSelectedDevice();
            if (FAILED(hr))
                return hr;
        }
        // Recorded before CheckMediaType runs, which would refuse a size other than the one
        // requested earlier.
        if (const BITMAPINFOHEADER* header = VideoHeader(type))
            format.RequestSize(header->biWidth, header->biHeight);
        // A client asks for the MJPG pin's size with an MJPG type.
        if (type.subtype != MEDIASUBTYPE_RGB24)
            return E_INVALIDARG;
        if (type.formattype != FORMAT_VideoInfo && type.formattype != FORMAT_VideoInfo2)
            return E_INVALIDARG;
    }

    CAutoLock pinLock(&m_csPin);
    // Refused while paused or running, when frames of the old size may be under way.
    if (!IsStopped())
        return E_UNEXPECTED;
    // A type the pin cannot deliver is refused before it replaces the current one.
    if (CheckMediaType(&type) != S_OK)
        return E_INVALIDARG;
    // The peer is asked before m_mt changes, so its refusal leaves the connection as it was.
    IPin* peer = GetConnected();
    if (peer != NULL && peer->QueryAccept(&type) != S_OK)
        return E_INVALIDARG;

    HRESULT hr = SetMediaType(&type);
    if (m_pHost->IsCameraInUse()) {
        if (FAILED(hr))
            format.ClearRequestedSize();
        else if (const BITMAPINFOHEADER* header = VideoHeader(type))
            format.RequestSize(header->biWidth, header->biHeight);
    }
    if (FAILED(hr))
        return hr;
    // Remembered only after the type was accepted; from here on Connect tries it first and,
    // without a camera, GetMediaType offers it first.
    m_mtRequested = type;
    m_bFormatRequested = TRUE;

    if (peer != NULL) {
        // Reconnected with the type just set, so that the new size is what flows.
        CComPtr<IPin> held(peer);
        // The pin gives up its reference to the peer when it disconnects; held keeps the peer
        // alive until it is connected again.
        HRESULT reconnected = __ReconnectWithCurrentType(held);
        if (FAILED(reconnected))
            return reconnected;
    }
    return hr;
}

HRESULT CVideoOutputPin::__ReconnectWithCurrentType(IPin* peer)
{
    // The graph's own reconnection when the peer takes the type as it is; else, or when that
    // fails, a disconnection and an intelligent connection that may put a converter between.
    if (peer->QueryAccept(&m_mt) == S_OK && SUCCEEDED(m_pFilter->ReconnectPin(this, &m_mt)))
        return S_OK;
    IFilterGraph* graph = m_pFilter->GetFilterGraph();
    if (graph == NULL)
        return VFW_E_NOT_IN_GRAPH;
    CComPtr<IGraphBuilder> builder;
    HRESULT hr = graph->QueryInterface(IID_IGraphBuilder, reinterpret_cast<void**>(&builder));
    if (FAILED(hr))
        return hr;
    hr = builder->Disconnect(peer);
    if (SUCCEEDED(hr))
        hr = builder->Disconnect(this);
    if (FAILED(hr))
        return hr;
    // The graph comes back into Connect above, which tries the requested format first.
    return builder->Connect(this, peer);
}

STDMETHODIMP CVideoOutputPin::Set(REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize, LPVOID data,
                                  DWORD dataSize)
{
    (void)set, (void)id, (void)instance, (void)instanceSize, (void)data, (void)dataSize;
    return E_NOTIMPL;
}

// Tells graph builders that this is a capture pin. A call without data asks for the size, 16
// bytes; *returned is set before the buffer is tested, so a caller with too small a buffer learns
// the size too.
STDMETHODIMP CVideoOutputPin::Get(REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize, LPVOID data,
                                  DWORD dataSize, DWORD* returned)
{
    (void)instance, (void)instanceSize;
    if (set != AMPROPSETID_Pin)
        return E_PROP_SET_UNSUPPORTED;
    if (id != AMPROPERTY_PIN_CATEGORY)
        return E_PROP_ID_UNSUPPORTED;
    if (returned != NULL)
        *returned = sizeof(GUID);
    if (data == NULL)
        return S_OK;
    if (dataSize < sizeof(GUID))
        return E_UNEXPECTED;
    *static_cast<GUID*>(data) = PIN_CATEGORY_CAPTURE;
    return S_OK;
}

STDMETHODIMP CVideoOutputPin::QuerySupported(REFGUID set, DWORD id, DWORD* support)
{
    if (set != AMPROPSETID_Pin)
        return E_PROP_SET_UNSUPPORTED;
    if (id != AMPROPERTY_PIN_CATEGORY)
        return E_PROP_ID_UNSUPPORTED;
    if (support != NULL)
        *support = KSPROPERTY_SUPPORT_GET;
    return S_OK;
}

// CPU cost of the virtual camera's whole pipeline: a 640x480 YUY2 test camera through the inner
// graph (video regulator, frame renderer, frame handler) to the RGB24 output pin, no effects.
// The camera's own cost is measured alone first (camera -> Sample Grabber -> Null Renderer) and
// taken off; the grabber only counts the frames. One line per figure: milliseconds of CPU per
// frame.
#include <windows.h>
#include <dshow.h>
#include <qedit.h>
#include <stdio.h>

#include <string>

#include "Platform/Com/ComPtr.h"
#include "Platform/DShow/MediaType.h"
#include "TestSupport/Lib/DeviceEnum.h"
#include "TestSupport/Lib/GrabberGraph.h"
#include "bench/BenchCameraCpu.h"
#include "bench/BenchTiming.h"
#include "bench/BenchVeilcast.h"
#include "Veilcast/ISetWebCameraProperty.h"
#include "Veilcast/VeilcastIds.h"

namespace
{

const wchar_t kCamera[] = L"Valdrex Test Camera YUY2";
const DWORD kRunMs = 6000;
using bench::SetPinFormat;
using bench::VideoType640;

// The virtual camera on a camera (this program's saved choice) at 640x480 RGB24.
bool MeasureVeilcast(const wchar_t* cameraName, double* ms, size_t* frames)
{
    bench::CCameraChoice choice(cameraName);
    CComPtr<IBaseFilter> veilcast;
    CComPtr<ISetWebCameraProperty> property;
    CMediaType rgb = VideoType640(MEDIASUBTYPE_RGB24, 24, BI_RGB);
    TestSupport::CGrabberGraph g;
    bool ok = SUCCEEDED(CoCreateInstance(CLSID_ZVWebCamSource, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         reinterpret_cast<void**>(&veilcast)))
              && SUCCEEDED(veilcast->QueryInterface(IID_ISetWebCameraProperty, reinterpret_cast<void**>(&property)));
    if (ok) {
        property->SetIMMode(FALSE);
        ok = SUCCEEDED(SetPinFormat(veilcast, &rgb)) && SUCCEEDED(g.Build(veilcast, &rgb, NULL, false))
             && bench::RunGraphCpuPerFrame(g, kRunMs, ms, frames);
    }
    return ok;
}

} // namespace

int main()
{
    CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    double cameraMs = 0;
    double veilcastMs = 0;
    size_t cameraFrames = 0;
    size_t veilcastFrames = 0;
    CMediaType yuy2 = VideoType640(MEDIASUBTYPE_YUY2, 16, MAKEFOURCC('Y', 'U', 'Y', '2'));
    if (!bench::CameraAloneCpuPerFrame(kCamera, &yuy2, kRunMs, &cameraMs, &cameraFrames)) {
        printf("PipelineBench: the YUY2 test camera does not run\n");
        return 1;
    }
    if (!MeasureVeilcast(kCamera, &veilcastMs, &veilcastFrames)) {
        printf("PipelineBench: the virtual camera does not run on the YUY2 test camera\n");
        return 1;
    }
    double rgbMs = 0;
    size_t rgbFrames = 0;
    bool rgb = MeasureVeilcast(L"Valdrex Test Camera RGB24", &rgbMs, &rgbFrames);
    printf("camera alone, 640x480 YUY2: %.3f ms CPU per frame (%u frames)\n", cameraMs, (unsigned)cameraFrames);
    printf("camera through Veilcast to RGB24: %.3f ms CPU per frame (%u frames)\n", veilcastMs,
           (unsigned)veilcastFrames);
    printf("Veilcast pipeline 640x480 YUY2 -> RGB24 output pin: %.3f ms CPU per frame\n", veilcastMs - cameraMs);
    if (rgb)
        printf("RGB24 camera through Veilcast (camera included, no regulator): %.3f ms CPU per frame (%u frames)\n",
               rgbMs, (unsigned)rgbFrames);
    CoUninitialize();
    return 0;
}

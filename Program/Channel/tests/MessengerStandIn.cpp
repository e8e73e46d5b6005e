// A messenger for the channel tests: opens the virtual camera through the system device
// enumerator on the camera it is given, runs it in a graph and writes the rendezvous file's path
// into the file it is given. It stops when the named event is set; its exit code is 0 only when
// every COM object it held went with its last Release.
//
//   MessengerStandIn.exe <camera friendly name> <output file> <quit event name>
#include <windows.h>
#include <dshow.h>
#include <shellapi.h>

#include <string>

#include "Platform/Com/ComPtr.h"
#include "Program/Channel/tests/StandInHost.h"
#include "TestSupport/Lib/DeviceEnum.h"
#include "TestSupport/Lib/GrabberGraph.h"
#include "TestSupport/Lib/PinHelpers.h"
#include "Veilcast/ISetWebCameraProperty.h"
#include "Veilcast/tests/camera/ChannelClientDriver.h"

namespace
{

bool WriteText(const std::wstring& path, const std::wstring& text)
{
    std::wstring part = path + L".part";
    HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, text.c_str(), (DWORD)(text.size() * sizeof(WCHAR)), &written, NULL);
    CloseHandle(file);
    return ok && MoveFileExW(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// Waits for the event while serving the thread's windows.
void WaitPumping(HANDLE event)
{
    for (;;) {
        DWORD rc = MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT);
        if (rc != WAIT_OBJECT_0 + 1)
            return;
        MSG msg;
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

// The virtual camera's pin at 320 x 240 RGB24, the size the tests compare at.
HRESULT SetPinFormat(IBaseFilter* filter)
{
    CComPtr<IPin> pin = TestSupport::FirstPinOf(filter, PINDIR_OUTPUT);
    CComPtr<IAMStreamConfig> config;
    if (!pin || FAILED(pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config))))
        return E_FAIL;
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&MEDIASUBTYPE_RGB24);
    mt.SetFormatType(&FORMAT_VideoInfo);
    VIDEOINFOHEADER* info = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    ZeroMemory(info, sizeof(*info));
    info->AvgTimePerFrame = 333333;
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = 320;
    info->bmiHeader.biHeight = 240;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 24;
    info->bmiHeader.biSizeImage = 320 * 3 * 240;
    mt.SetSampleSize(info->bmiHeader.biSizeImage);
    return config->SetFormat(&mt);
}

int Run(const std::wstring& camera, const std::wstring& out, const std::wstring& quitName)
{
    HANDLE quit = OpenEventW(SYNCHRONIZE, FALSE, quitName.c_str());
    if (quit == NULL)
        return 2;
    if (!ChannelTest::SaveHostChoice(camera))
        return 3;
    int code = 0;
    {
        std::set<std::wstring> before = VeilcastTest::RendezvousFiles();
        IBaseFilter* veilcast = NULL;
        if (FAILED(TestSupport::CreateDeviceFilter(CLSID_VideoInputDeviceCategory, L"Valdrex Web Camera Filter", &veilcast)))
            return 4;
        {
            CComPtr<ISetWebCameraProperty> property;
            int count = 0;
            if (FAILED(veilcast->QueryInterface(IID_ISetWebCameraProperty, reinterpret_cast<void**>(&property))) ||
                FAILED(property->SetIMMode(TRUE)) || FAILED(property->GetDeviceCount(&count)))
                code = 5;
            TestSupport::CGrabberGraph graph;
            CMediaType rgb;
            rgb.SetType(&MEDIATYPE_Video);
            rgb.SetSubtype(&MEDIASUBTYPE_RGB24);
            std::wstring rendezvous = VeilcastTest::NewRendezvousFile(before);
            if (code == 0 && rendezvous.empty())
                code = 6;
            if (code == 0 && FAILED(SetPinFormat(veilcast)))
                code = 10;
            if (code == 0 && (FAILED(graph.Build(veilcast, &rgb, NULL, false)) || FAILED(graph.Run()) ||
                              !graph.WaitForFrames(2, 15000)))
                code = 7;
            if (code == 0 && !WriteText(out, rendezvous))
                code = 8;
            if (code == 0)
                WaitPumping(quit);
            graph.Stop();
        }
        if (veilcast->Release() != 0 && code == 0)
            code = 9;
    }
    CloseHandle(quit);
    return code;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == NULL || argc < 4)
        return 1;
    std::wstring camera = argv[1], out = argv[2], quit = argv[3];
    LocalFree(argv);
    if (FAILED(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED)))
        return 1;
    int code = Run(camera, out, quit);
    CoUninitialize();
    return code;
}

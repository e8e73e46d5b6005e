// The recording dump filter's COM interface, its states and delivery policies.
// Shared by the dump filter and the capture engine; the method order is the contract.
#pragma once

#include <windows.h>
#include <objbase.h>

#include "Tapewell/RecordProfile.h"

// The filter "Norvane WMV Dumper" and its property page.
DEFINE_GUID(CLSID_Tapewell, 0x59BCB90D, 0xC092, 0x483C, 0x9E, 0x16, 0x73, 0x71, 0x8D, 0x72, 0x09, 0x0F);
DEFINE_GUID(CLSID_TapewellPropertyPage, 0x94435E0F, 0xAF62, 0x4F13, 0xAF, 0x4B, 0x3F, 0x1C, 0x98, 0x0B, 0x90, 0x66);
DEFINE_GUID(IID_ITapewell, 0x61F06CB2, 0x8322, 0x462C, 0xBF, 0x9B, 0x74, 0x3F, 0x94, 0x26, 0x58, 0xE1);

// Dump states (GetDumpState).
enum
{
    TPWD_IDLE = 0,      // inner graph cleared or never built
    TPWD_PAUSED = 1,    // inner graph paused
    TPWD_STOPPED = 2,   // inner graph stopped
    TPWD_RUNNING = 3,   // inner graph running; only now are samples delivered
    TPWD_BUSY = 4,      // the inner graph is being changed
};

// Delivery policies (SetDeliveryPolicy).
enum
{
    TPWD_BLOCK = 0,          // "Block Stream": samples dropped, no inner graph runs
    TPWD_SEND = 1,           // "By-pass Stream": every sample re-timed and written
    TPWD_INTERVAL_SEND = 2,  // "Time-elapsed by-pass Stream": one video frame per interval
};

// Bits of the stream flags (SetRecFlags).
enum
{
    TPWD_RECFLAG_NO_AUDIO = 2,
    TPWD_RECFLAG_NO_VIDEO = 8,
};

// Posted to the notify window once per recording start when every recorded stream has
// delivered its first sample. wParam 0, lParam 0.
#define WM_WDC_DATA_SENT 0x709

// A recording stops before its volume is full (the outer graph gets EC_STREAM_ERROR_STOPPED
// with HRESULT_FROM_WIN32(ERROR_DISK_FULL)); the policy switch that then ends it answers that
// HRESULT (the switch is made). A start on a volume without room answers it too.
// A start whose profile makes no sense for its chain answers E_INVALIDARG, one whose file
// cannot be written the system's error (HRESULT_FROM_WIN32), any other failed start E_FAIL.
struct ITapewell : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetDumpState(DWORD* pdwState) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDeliveryPolicy(DWORD dwPolicy) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeliveryPolicy(DWORD* pdwPolicy) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRecFlags(DWORD dwRecFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRecFlags(DWORD* pdwRecFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProfile(const RecordProfile* pProfile) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProfile(RecordProfile* pProfile) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInterval(LONGLONG llInterval100ns) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInterval(LONGLONG* pllInterval100ns) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNotifyWindow(HWND hwnd) = 0;
};

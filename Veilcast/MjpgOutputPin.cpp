#include "Veilcast/MjpgOutputPin.h"

#include "Veilcast/VideoOutputPin.h"
#include "Veilcast/WebCamSourceFilter.h"

CMjpgOutputPin::CMjpgOutputPin(HRESULT* phr, CWebCamSourceFilter* filter, LPCWSTR name)
    : CBaseOutputPin(L"MJPG Output Pin", filter, &filter->m_csFilter, phr, name), m_pFilter(filter)
{
}

CMjpgOutputPin::~CMjpgOutputPin()
{
}

HRESULT CMjpgOutputPin::Active()
{
    CAutoLock lock(&m_pFilter->m_csFilter);
    if (m_pFilter->m_State == State_Paused || m_pFilter->m_State == State_Running)
        return S_FALSE;
    if (!IsConnected())
        return S_OK;
    return CBaseOutputPin::Active();
}

HRESULT CMjpgOutputPin::Inactive()
{
    CAutoLock lock(&m_pFilter->m_csFilter);
    if (!IsConnected())
        return S_OK;
    return CBaseOutputPin::Inactive();
}

HRESULT CMjpgOutputPin::CheckMediaType(const CMediaType* type)
{
    if (type == NULL)
        return E_POINTER;
    if (*type->Type() != MEDIATYPE_Video)
        return E_INVALIDARG;
    CAutoLock lock(&m_pFilter->m_csFilter);
    if (!m_pFilter->m_bDeviceListBuilt)
        return E_FAIL;
    if (*type->Subtype() != MEDIASUBTYPE_MJPG || type->Format() == NULL || !m_pFilter->m_bInitialized
        || !m_pFilter->m_bSizeRequested)
        return E_INVALIDARG;
    if (*type->FormatType() != FORMAT_VideoInfo || type->FormatLength() < sizeof(VIDEOINFOHEADER))
        return E_INVALIDARG;
    const auto* header = reinterpret_cast<const VIDEOINFOHEADER*>(type->Format());
    if (header->bmiHeader.biWidth != m_pFilter->m_nRequestedWidth
        || header->bmiHeader.biHeight != m_pFilter->m_nRequestedHeight)
        return E_INVALIDARG;
    return S_OK;
}

HRESULT CMjpgOutputPin::SetMediaType(const CMediaType* type)
{
    CAutoLock lock(m_pLock);
    if (m_pFilter->m_pOutputPin == NULL || !m_pFilter->m_pOutputPin->IsConnected())
        return VFW_E_NOT_CONNECTED;
    HRESULT hr = CBaseOutputPin::SetMediaType(type);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CMjpgOutputPin::GetMediaType(int position, CMediaType* type)
{
    if (position != 0)
        return S_FALSE;
    if (type == NULL)
        return E_POINTER;
    CAutoLock lock(&m_pFilter->m_csFilter);
    if (!m_pFilter->m_bDeviceListBuilt) {
        HRESULT hr = m_pFilter->__InitDevices();
        if (FAILED(hr) && !m_pFilter->m_bInitialized)
            return S_FALSE;
    }
    if (!m_pFilter->m_bInitialized)
        return S_FALSE;
    HRESULT hr = m_pFilter->__OpenDevice(m_pFilter->m_nSelectedDevice);
    if (FAILED(hr))
        return hr;
    // The camera's MJPG capabilities are searched once the inner graph lists them.
    return E_FAIL;
}

HRESULT CMjpgOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    if (allocator == NULL || request == NULL)
        return E_POINTER;
    CAutoLock lock(&m_pFilter->m_csFilter);
    DWORD size = CVideoOutputPin::ImageSize(m_mt);
    if (size == 0)
        return E_FAIL;
    request->cBuffers = kOutputBufferCount;
    request->cbBuffer = static_cast<long>(size);
    if (request->cbAlign <= 0)
        request->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr))
        return hr;
    return actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

STDMETHODIMP CMjpgOutputPin::Notify(IBaseFilter* sender, Quality q)
{
    (void)sender, (void)q;
    return S_OK;
}

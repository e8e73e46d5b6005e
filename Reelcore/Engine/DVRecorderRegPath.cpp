// IZVRegPath: where the engine reads its registry values, and handing it on to filters.
#include "Reelcore/Engine/DVRecorder.h"

#include <shlwapi.h>
#include <string.h>
#include <vector>
#include <wchar.h>

#include "Reelcore/GraphHelper/GraphHelper.h"

namespace {

// The file name of the module holding the engine, without folder and extension.
std::wstring ModuleBaseName()
{
    HMODULE hModule = NULL;
    // The address of a function in this code finds the module that contains it, whereas a NULL
    // handle would name the program's executable. The reference count is left unchanged, so
    // nothing has to be freed.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&DVRecorder::MessageWndProc), &hModule);
    WCHAR wszPath[MAX_PATH] = L"";
    DWORD n = GetModuleFileNameW(hModule, wszPath, MAX_PATH);
    // A return equal to the buffer size means the path was cut off, so its file name cannot be
    // relied on and the fixed name is used.
    if (n == 0 || n >= MAX_PATH)
        return L"Reelcore";
    WCHAR* pszName = PathFindFileNameW(wszPath);
    // Works in place on the tail of wszPath: C:\App\Engine.dll becomes Engine.
    PathRemoveExtensionW(pszName);
    return pszName;
}

}  // namespace

// Converts the path from the ANSI code page and leaves the rest to the wide version. The stated
// length must match the string exactly, which also refuses text with a terminator inside that
// length.
STDMETHODIMP DVRecorder::SetModuleRegPathA(HKEY root, LPCSTR path, int length, int type)
{
    if (path == NULL || length < 0 || static_cast<size_t>(length) != strlen(path) || type < 0 || type > 2)
        return E_INVALIDARG;
    // The count has no terminator, because the length is given explicitly; the vector's extra zero
    // supplies it. An empty path also yields 0, so that counts as an error only when length is
    // above 0.
    int cch = MultiByteToWideChar(CP_ACP, 0, path, length, NULL, 0);
    if (length > 0 && cch <= 0)
        return E_INVALIDARG;
    std::vector<WCHAR> wide(static_cast<size_t>(cch) + 1, L'\0');
    if (cch > 0)
        MultiByteToWideChar(CP_ACP, 0, path, length, wide.data(), cch);
    return SetModuleRegPathW(root, wide.data(), cch, type);
}

STDMETHODIMP DVRecorder::SetModuleRegPathW(HKEY root, LPCWSTR path, int length, int type)
{
    if (path == NULL || length < 0 || static_cast<size_t>(length) != wcslen(path) || type < 0 || type > 2)
        return E_INVALIDARG;
    std::wstring strModuleKey(path);
    if (type == ZVREGPATH_FIXED_NAME)
        strModuleKey += L"Reelcore";
    else if (type == ZVREGPATH_MODULE_NAME)
        strModuleKey += ModuleBaseName();
    // Keys that do not fit are refused; nothing changes.
    if (length >= MAX_PATH || strModuleKey.size() >= MAX_PATH)
        return E_INVALIDARG;

    // The root is remembered as given, even NULL, for the getters and for filters. The root in use
    // is replaced only by a real one.
    m_hRegRootGiven = root;
    if (root != NULL)
        m_hRegRoot = root;
    wcscpy(m_wszBaseKey, path);
    wcscpy(m_wszModuleKey, strModuleKey.c_str());
    m_nRegPathType = type;
    __ReadRegistryValues();
    return S_OK;
}

STDMETHODIMP DVRecorder::GetModuleRegPathW(HKEY* root, LPWSTR buffer, int size, int* length, int* type)
{
    int cchBase = static_cast<int>(wcslen(m_wszBaseKey));
    // A size query: the length comes back without the terminator, and S_FALSE tells it from a real
    // copy.
    if (buffer == NULL && length != NULL) {
        *length = cchBase;
        return S_FALSE;
    }
    if (root == NULL || buffer == NULL || length == NULL || type == NULL || size <= 0)
        return E_INVALIDARG;
    *root = m_hRegRootGiven;
    *type = m_nRegPathType;
    *length = cchBase;
    if (cchBase < size) {
        wcscpy(buffer, m_wszBaseKey);
    } else {
        // A short buffer gets a cut text and still S_OK. With 20 characters and a size of 10, 9
        // characters and the terminator are written while *length says 20, which is how the caller
        // notices.
        memcpy(buffer, m_wszBaseKey, static_cast<size_t>(size - 1) * sizeof(WCHAR));
        buffer[size - 1] = L'\0';
    }
    return S_OK;
}

STDMETHODIMP DVRecorder::GetModuleRegPathA(HKEY* root, LPSTR buffer, int size, int* length, int* type)
{
    if (buffer == NULL && length != NULL)
        return GetModuleRegPathW(root, NULL, size, length, type);
    if (root == NULL || buffer == NULL || length == NULL || type == NULL || size <= 0)
        return E_INVALIDARG;
    std::vector<WCHAR> wide(static_cast<size_t>(size), L'\0');
    HRESULT hr = GetModuleRegPathW(root, wide.data(), size, length, type);
    if (FAILED(hr))
        return hr;
    // Never more than size bytes, terminator included; a character cut in half is dropped.
    int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, buffer, size, NULL, NULL);
    // The conversion returns 0 when the text does not fit in size bytes. It is then done again
    // into a larger buffer and cut to size.
    if (n == 0) {
        std::vector<char> narrow(static_cast<size_t>(size) * 2 + 2, '\0');
        WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, narrow.data(), static_cast<int>(narrow.size()), NULL, NULL);
        lstrcpynA(buffer, narrow.data(), size);
    }
    buffer[size - 1] = '\0';
    return hr;
}

HRESULT DVRecorder::SetModuleRegPathToFilter(IUnknown* pFilter, LPCWSTR pszGraphName)
{
    LogMessage(L"SetModuleRegPath for %s", pszGraphName != NULL ? pszGraphName : L"");
    CComPtr<IZVRegPath> pRegPath;
    HRESULT hr;
    if (pFilter != NULL) {
        hr = pFilter->QueryInterface(IID_IZVRegPath, reinterpret_cast<void**>(&pRegPath));
    } else {
        if (m_pGraph == NULL)
            return E_UNEXPECTED;
        hr = FindFilterInterface(m_pGraph, pszGraphName, IID_IZVRegPath, reinterpret_cast<void**>(&pRegPath));
    }
    if (FAILED(hr)) {
        LogFailure(L"QueryInterface for IZVRegPath", hr);
        return hr;
    }
    // The filter gets the original root, path and type, not the engine's finished module key, so
    // that it can apply the type itself.
    return pRegPath->SetModuleRegPathW(m_hRegRootGiven, m_wszBaseKey, static_cast<int>(wcslen(m_wszBaseKey)),
                                       m_nRegPathType);
}

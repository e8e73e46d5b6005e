/*
 * Builds a shortcut through the shell's COM link object: properties are set on IShellLinkW, then
 * the same object's IPersistFile writes them to disk. The calling thread must have COM
 * initialised. The first required step that fails ends the work with its HRESULT, so nothing is
 * saved from a half-filled link.
 */
#include "Program/Common/ShellLink.h"

#include <shlobj.h>
#include <objidl.h>

#include "Program/Common/DumpMsg.h"

namespace {

LPCWSTR Text(LPCWSTR s) { return s ? s : L""; }

// Releases the interface on every return path. A failed call sets p back to NULL so that the
// destructor has nothing to release.
template <class T>
struct Releaser
{
    T* p = NULL;
    ~Releaser()
    {
        if (p)
            p->Release();
    }
};

} // namespace

HRESULT CreateShellLink(LPCWSTR target, LPCWSTR workingDir, LPCWSTR linkPath, LPCWSTR arguments,
                        LPCWSTR iconPath, LPCWSTR description)
{
    DUMP_MSG(L"[FileName: %s] [WorkingDir: %s] [ShortcutPath: %s] [Argument: %s] [IconPath: %s]\n", Text(target),
             Text(workingDir), Text(linkPath), Text(arguments), Text(iconPath));

    WCHAR fullPath[MAX_PATH];
    // GetFullPathNameW answers the size it needs when the buffer is too small, so n >= MAX_PATH
    // means fullPath was not filled. A NULL target gives 0 and fails the same way.
    DWORD n = target ? GetFullPathNameW(target, MAX_PATH, fullPath, NULL) : 0;
    if (n == 0 || n >= MAX_PATH || !linkPath)
        return E_FAIL;

    Releaser<IShellLinkW> link;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkW, (void**)&link.p);
    if (FAILED(hr))
    {
        link.p = NULL;
        DUMP_MSG(L"CoCreateInstance::CLSID_ShellLink failed\n");
        return hr;
    }
    // Declared after link, so it is released first.
    Releaser<IPersistFile> file;
    hr = link.p->QueryInterface(IID_IPersistFile, (void**)&file.p);
    if (FAILED(hr))
    {
        file.p = NULL;
        return hr;
    }
    hr = link.p->SetPath(fullPath);
    if (FAILED(hr))
    {
        DUMP_MSG(L"ipShellLink->SetPath failed\n");
        return hr;
    }
    // Unlike the optional texts below, the working directory is always set, with NULL becoming the
    // empty text.
    hr = link.p->SetWorkingDirectory(Text(workingDir));
    if (FAILED(hr))
    {
        DUMP_MSG(L"ipShellLink->SetWorkingDirectory failed\n");
        return hr;
    }
    if (arguments && *arguments)
    {
        hr = link.p->SetArguments(arguments);
        if (FAILED(hr))
        {
            DUMP_MSG(L"ipShellLink->SetArguments failed\n");
            return hr;
        }
    }
    if (description && *description)
    {
        hr = link.p->SetDescription(description);
        if (FAILED(hr))
        {
            DUMP_MSG(L"ipShellLink->SetDescription failed\n");
            return hr;
        }
    }
    // A missing icon file is skipped without an error, and the shortcut is still saved. Index 0
    // takes the first icon in the file.
    if (iconPath && *iconPath && GetFileAttributesW(iconPath) != INVALID_FILE_ATTRIBUTES)
    {
        hr = link.p->SetIconLocation(iconPath, 0);
        if (FAILED(hr))
        {
            DUMP_MSG(L"ipShellLink->SetIconLocation failed\n");
            return hr;
        }
    }
    hr = file.p->Save(linkPath, TRUE);
    if (SUCCEEDED(hr))
        DUMP_MSG(L"ipPersistFile->Save succeeded<%s>\n", linkPath);
    else
        DUMP_MSG(L"ipPersistFile->Save failed<%s>\n", linkPath);
    return hr;
}

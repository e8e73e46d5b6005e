/*
 * Hands a chosen package to an external extractor process and takes in the folder it reports back.
 * Start launches the tool and keeps its process handle and id; the tool's answer comes as a
 * WM_COPYDATA, which TakeAnswer checks against that id before it yields a folder.
 * AddExtractedEffects registers a folder with the decoder and shows one of its effects out of
 * g_EffectSet. An effect left pending at start-up takes the same import path once accepted.
 */
#include "Program/Library/EffectPackage.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "Program/Common/PathAux.h"
#include "Program/Library/EffectCatalog.h"
#include "Program/Library/EffectDecoder.h"

CString GetBoxliftPath()
{
    WCHAR common[MAX_PATH] = {0};
    if (FAILED(SHGetFolderPathW(NULL, CSIDL_PROGRAM_FILES_COMMON, NULL, SHGFP_TYPE_CURRENT, common)))
        return CString();
    return CString(common) + L"\\Norvane\\Shared Files\\Boxlift.exe";
}

CString GetEffectPackageFilter()
{
    CString description, extension, filter;
    description.LoadString(AfxGetResourceHandle(), 624);
    extension.LoadString(AfxGetResourceHandle(), 623);
    filter.Format(L"%s (*.%s)|*.%s||", description.GetString(), extension.GetString(), extension.GetString());
    return filter;
}

BOOL IsEffectPackagePath(LPCWSTR path)
{
    // A path without an extension compares as an empty string and is refused.
    return path && lstrcmpiW(PathFindExtensionW(path), L".vqp") == 0;
}

void CEffectPackageInstall::__Forget()
{
    // Closing the handle does not end the tool; it only stops waiting for its answer.
    if (m_hProcess)
        CloseHandle(m_hProcess);
    m_hProcess = NULL;
    m_dwProcessId = 0;
}

BOOL CEffectPackageInstall::Start(LPCWSTR packagePath, LPCWSTR toolPath)
{
    if (!IsEffectPackagePath(packagePath))
    {
        ShowEffectMessageBox(IDS_EFFECT_NOT_PACKAGE, MB_OK);
        return FALSE;
    }
    CString tool = toolPath ? CString(toolPath) : GetBoxliftPath();
    if (tool.IsEmpty() || !PathFileExistsW(tool))
        return FALSE;
    // The quotes keep a path with spaces together as one argument.
    CString parameters = CString(L"\"") + packagePath + L"\"";
    SHELLEXECUTEINFOW sei = {};
    sei.cbSize = sizeof(sei);
    // Makes the shell hand back the process handle, which this object must then close. The handle
    // can be NULL even on success, when no new process was started; that counts as a failure
    // below.
    sei.fMask = SEE_MASK_NOCLOSEPROCESS;
    sei.lpVerb = L"Open";
    sei.lpFile = tool;
    sei.lpParameters = parameters;
    sei.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&sei) || !sei.hProcess)
        return FALSE;
    typedef DWORD(WINAPI * PFN_GET_PROCESS_ID)(HANDLE);
    PFN_GET_PROCESS_ID getId = (PFN_GET_PROCESS_ID)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetProcessId");
    // Dropped only now, so a failed start leaves an earlier pending installation untouched.
    __Forget();
    m_hProcess = sei.hProcess;
    m_dwProcessId = getId ? getId(sei.hProcess) : 0;
    return TRUE;
}

CEffectPackageInstall::Answer CEffectPackageInstall::TakeAnswer(HWND sender, const COPYDATASTRUCT* data, CString& folder)
{
    folder.Empty();
    if (!m_hProcess || !data)
        return ANSWER_IGNORED;
    DWORD senderProcess = 0;
    if (!sender || !GetWindowThreadProcessId(sender, &senderProcess) || senderProcess != m_dwProcessId)
        return ANSWER_IGNORED;
    if (data->dwData == COPYDATA_EXTRACTOR_OP_FAIL)
    {
        __Forget();
        return ANSWER_FAIL;
    }
    if (data->dwData != COPYDATA_EXTRACTOR_OP_SUCCESS || !data->lpData || data->cbData < sizeof(WCHAR))
        return ANSWER_IGNORED;
    const WCHAR* text = (const WCHAR*)data->lpData;
    // cbData counts bytes. The 8 bytes of "abc" with its NUL give chars = 4 and n = 3; n == chars
    // means that no terminator was found.
    size_t chars = data->cbData / sizeof(WCHAR);
    size_t n = 0;
    while (n < chars && text[n])
        ++n;
    // A refused folder leaves the installation pending, so a later valid answer can still be
    // taken.
    if (n == chars || n >= MAX_PATH || !IsBelowDownloadedEffectsFolder(text))
        return ANSWER_IGNORED;
    folder = CString(text, (int)n);
    __Forget();
    return ANSWER_SUCCESS;
}

void AddExtractedEffects(LPCWSTR folder, CEffectDecoder* decoder, IExtractedEffectsTarget* target)
{
    if (!folder || !*folder || !PathIsDirectoryW(folder))
        return;
    if (decoder)
        decoder->RegisterFolder(folder);
    for (const CEffectItem& item : g_EffectSet)
    {
        if (item.GetFolder().Compare(folder) != 0)
            continue;
        // An object effect ends the search, even if an emotion or frame of the same folder would
        // follow.
        if (item.m_strClassId.Compare(CLASSID_OBJECT) == 0)
        {
            ShowEffectMessageBox(IDS_EFFECT_OBJECT_UNSUPPORTED, MB_OK);
            return;
        }
        BOOL frame = item.m_strClassId.Compare(CLASSID_FRAME) == 0;
        if (!frame && item.m_strClassId.Compare(CLASSID_EMOTION) != 0)
            continue;
        if (target)
            target->ShowExtractedEffect(&item, frame);
        return;
    }
}

void ResolvePendingStartupEffect(BOOL accept, CEffectDecoder* decoder, IExtractedEffectsTarget* target)
{
    CEffectItem* pending = GetPendingStartupEffect();
    if (!pending)
        return;
    CString folder = pending->GetFolder();
    if (accept)
    {
        // Inserted first, because AddExtractedEffects finds the item by walking g_EffectSet.
        g_EffectSet.insert(*pending);
        AddExtractedEffects(folder, decoder, target);
    }
    else
        DeleteDownloadedEffectFolder(folder);
    ClearPendingStartupEffect();
}

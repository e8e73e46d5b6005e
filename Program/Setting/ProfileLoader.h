// Loads the Windows Media profile files (.prx) of a folder through the profile manager and
// keeps what each says about its streams.
#pragma once

#include <windows.h>
#include <wmsdkidl.h>

#include "Platform/Afx/AfxString.h"
#include "Platform/Com/ComPtr.h"
#include "Program/Setting/ProfileDetails.h"

#define PROFILE_LOADER_MAX 300

class CProfileLoader
{
public:
    // Loads every file of the program's profile folder whose name lacks "-PAL" (excludePal)
    // or "-NTSC"; folder NULL means the program's profile folder.
    explicit CProfileLoader(BOOL excludePal, LPCWSTR folder = NULL);
    ~CProfileLoader();

    int GetLoadedCount() const { return m_nLoaded; }
    // A new record (free with FreeProfileDetails and delete) copied from the loaded one;
    // ERROR_INVALID_INDEX with *out NULL when index is not below the loaded count.
    DWORD GetProfileDetails(int index, PROFILE_DETAILS** out);
    HRESULT LoadProfileFile(LPCWSTR path);

    CProfileLoader(const CProfileLoader&) = delete;
    CProfileLoader& operator=(const CProfileLoader&) = delete;

private:
    DWORD __CopyProfile(PROFILE_DETAILS* dst, const PROFILE_DETAILS* src);
    HRESULT __ParseStreams(PROFILE_DETAILS* details);
    HRESULT __ReadStream(IWMStreamConfig* config, STREAM_INFO* info, BOOL audio);
    void __Enumerate();

    CComPtr<IWMProfileManager> m_pManager;
    CComPtr<IWMProfileManager2> m_pManager2;
    CString m_strFolder;
    CString m_strFilter;
    PROFILE_DETAILS* m_pLoaded[PROFILE_LOADER_MAX];
    int m_nLoaded;
};

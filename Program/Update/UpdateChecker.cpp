/*
 * Asks an update component, loaded from a DLL, whether a newer program version or an offer exists.
 * Start runs DoCheck once on a worker thread, which passes the product's data to the component,
 * picks the best entries and posts WM_UPDATE_CHECK_DONE to the owner window. Afterwards the
 * getters read fields from the component's description, which lives as long as the checker. The
 * state m_nState settles, by interlocked exchange, whether the owner or the worker deletes the
 * object. The checker must be created with new, because Dispose and the worker delete it.
 */
#include "Program/Update/UpdateChecker.h"

#include <vector>

#include "Program/Common/LanguageSwitch.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Definition/DefFunction.h"
#include "Program/Update/PackCatalog.h"

namespace {

// Reads as 0.0.0, so an entry with any higher version replaces it.
const WCHAR kNoVersion[] = L"0.00.0000";

const CString& __PlaxorPath()
{
    static const CString s_path = GetExeFolder() + L"Zumbra\\Plaxor.dll";
    return s_path;
}

}  // namespace

CUpdateChecker::CUpdateChecker(HWND owner, LPCWSTR dllPath)
    : m_hModule(NULL), m_nConnected(0), m_pDescription(NULL), m_nResult(UPGRADE_RESULT_NONE),
      m_nUpdateIndex(-1), m_nOfferIndex(-1), m_worker(this), m_bStarted(FALSE), m_hOwner(owner), m_nState(CHECK_RUNNING)
{
    // A failed load is not reported here; DoCheck finds no module and returns FALSE.
    m_hModule = LoadLibraryW(dllPath ? dllPath : static_cast<LPCWSTR>(__PlaxorPath()));
}

CUpdateChecker::~CUpdateChecker()
{
    // A checker its owner let go is deleted by its own worker, which does not wait for itself.
    if (m_nState != CHECK_DISPOSED)
        __WaitForWorker();
    // The description's code lies in the DLL, so it must be released before the library is freed.
    if (m_pDescription) {
        m_pDescription->Release();
        m_pDescription = NULL;
    }
    if (m_hModule)
        FreeLibrary(m_hModule);
}

BOOL CUpdateChecker::Start()
{
    // A second call is refused while the first one holds. If the thread could not be started,
    // m_bStarted stays FALSE and the call may be repeated.
    if (m_bStarted)
        return FALSE;
    m_bStarted = m_worker.Start();
    if (m_bStarted)
        SetThreadPriority(m_worker.GetHandle(), THREAD_PRIORITY_BELOW_NORMAL);
    return m_bStarted;
}

BOOL CUpdateChecker::IsCheckDone() const
{
    // A checker that was never started counts as done, so a caller that polls does not wait for a
    // check that will not come.
    return !m_bStarted || m_nState == CHECK_DONE;
}

// Gives up the checker; the pointer must not be used afterwards. If the check is still running,
// the exchange marks it as disposed and the worker deletes it later. Otherwise it is deleted here,
// and the destructor waits for a worker that may still be posting its message.
void CUpdateChecker::Dispose()
{
    // A running check keeps the checker (its component and description) until it ends by itself.
    if (m_bStarted && InterlockedCompareExchange(&m_nState, CHECK_DISPOSED, CHECK_RUNNING) == CHECK_RUNNING)
        return;
    delete this;
}

void CUpdateChecker::__WaitForWorker()
{
    // The handle stays valid until this object waits for it: the worker never frees it.
    if (m_bStarted)
        m_worker.Wait();
}

DWORD CUpdateChecker::__ThreadProc()
{
    DoCheck(FALSE);
    // The counterpart of the exchange in Dispose. Only one of the two can move the state away from
    // CHECK_RUNNING, so exactly one side deletes the object. After a delete here no member may be
    // touched.
    if (InterlockedCompareExchange(&m_nState, CHECK_DONE, CHECK_RUNNING) == CHECK_DISPOSED)
    {
        // The owner has gone: nobody is told, and the checker goes with this thread.
        delete this;
        return 0;
    }
    // Posted after the state has become CHECK_DONE, so the window finds IsCheckDone TRUE when the
    // message arrives.
    if (m_hOwner)
        PostMessageW(m_hOwner, WM_UPDATE_CHECK_DONE, 0, 0);
    return 0;
}

// TRUE means that the component was asked, not that there is an update: that is in m_nResult.
// FALSE comes from a missing DLL or export, no connection, or no description object.
BOOL CUpdateChecker::DoCheck(BOOL force)
{
    if (!m_hModule)
        return FALSE;
    PFN_IsInterNetConnected pfnConnected =
        reinterpret_cast<PFN_IsInterNetConnected>(GetProcAddress(m_hModule, PLAXOR_IS_CONNECTED_NAME));
    if (!pfnConnected)
        return FALSE;
    m_nConnected = pfnConnected();
    if (m_nConnected != 1)
        return FALSE;
    PFN_CreateUpgradeObj pfnCreate =
        reinterpret_cast<PFN_CreateUpgradeObj>(GetProcAddress(m_hModule, PLAXOR_CREATE_OBJECT_NAME));
    if (!pfnCreate)
        return FALSE;
    m_pDescription = pfnCreate();
    if (!m_pDescription)
        return FALSE;

    PRODUCT_ID_INFO info;
    GetProductInfo(&info);
    WCHAR language[260] = {0};
    // The program's current language goes first; the one from APREG.url serves only when it cannot
    // be read.
    CString lang = SUCCEEDED(GetCurrentLanguageId(language)) ? CString(language) : info.strLanguage;
    const struct { LPCWSTR name; CString value; } params[] = {
        {L"APPNAME", GetAppTitle()}, {L"NOTIFYTYPE", L"POU"}, {L"PRODUCTNAME", info.strProductName},
        {L"PRODUCTVERSION", info.strProductVersion}, {L"MAJORVER", info.strMajorVersion},
        {L"MINORVER", info.strMinorVersion}, {L"VERSIONTYPE", info.strVersionType}, {L"CHANNEL", info.strChannel},
        {L"VENDORNAME", info.strCustomerNo}, {L"LANGUAGE", lang}, {L"BUILDNO", info.strBuild}, {L"SR", info.strSR},
        {L"BU", info.strBU}, {L"DEVICE", info.strDevice},
    };
    for (const auto& p : params)
        m_pDescription->SetParam(p.name, p.value);

    m_nResult = UPGRADE_RESULT_NONE;
    BOOL runBefore = FALSE;
    if (GetPrefFlag(&runBefore, L"AppRunBefore", FALSE))
        force = TRUE;   // no such value anywhere: the first run
    m_nResult = m_pDescription->CheckUpdate(force, 0, 1);
    // Any other result gets one more try after 2 s, this time without force, and the second result
    // stands.
    if (m_nResult != UPGRADE_RESULT_READY) {
        Sleep(2000);
        m_nResult = m_pDescription->CheckUpdate(0, 0, 1);
    }
    if (m_nResult == UPGRADE_RESULT_READY) {
        // The flag is written only after a successful check, so a first run that got no answer is
        // forced again at the next start.
        SetPrefFlag(TRUE, L"AppRunBefore");
        __SelectUpdateEntry();
        __SelectOfferEntry();
    }
    return TRUE;
}

// The first call passes no buffer and only gets the length, the second copies the text. An error
// or a length of 0 gives an empty string.
CString CUpdateChecker::__ReadField(int section, int index, int field)
{
    int length = 0;
    if (!m_pDescription || m_pDescription->GetField(section, index, field, NULL, &length) != 0 || length <= 0)
        return CString();
    std::vector<WCHAR> buffer(length + 1, 0);
    m_pDescription->GetField(section, index, field, buffer.data(), &length);
    buffer[length] = 0;
    return CString(buffer.data());
}

// An entry marked AlwaysUpgrade beats every one that is not, whatever its version; within the same
// kind the newer version wins and a tie keeps the earlier entry. With 2.0.0, 1.5.0 always and
// 1.8.0 always, the index goes 0, 1, 2.
void CUpdateChecker::__SelectUpdateEntry()
{
    int count = m_pDescription->GetCount(UPDATE_SECTION_UPDATE);
    if (count <= 0)
        return;
    CString bestVersion = kNoVersion, bestValue;
    BOOL bestAlways = FALSE;
    for (int i = 0; i < count; ++i) {
        BOOL always = __ReadField(UPDATE_SECTION_UPDATE, i, 3001) == L"AlwaysUpgrade";
        CString version = __ReadField(UPDATE_SECTION_UPDATE, i, 3002);
        CString value = __ReadField(UPDATE_SECTION_UPDATE, i, 3008);
        if ((always && !bestAlways) || (always == bestAlways && IsNewerVersion(bestVersion, version))) {
            bestVersion = version;
            bestAlways = always;
            bestValue = value;
            m_nUpdateIndex = i;
        }
    }
    // An entry counts only above version 0.0.0, but one marked AlwaysUpgrade stands even without a
    // usable version.
    if (!IsNewerVersion(L"0.0.0", bestVersion) && !bestAlways) {
        m_nUpdateIndex = -1;
        m_strUpdateValue.Empty();
    } else {
        m_strUpdateValue = bestValue;
    }
}

void CUpdateChecker::__SelectOfferEntry()
{
    int count = m_pDescription->GetCount(UPDATE_SECTION_OFFER);
    if (count <= 0)
        return;
    CString bestVersion = kNoVersion, bestValue;
    for (int i = 0; i < count; ++i) {
        CString version = __ReadField(UPDATE_SECTION_OFFER, i, 2002);
        // Offers compete by version alone, and the value is read only for an entry that takes the
        // lead.
        if (IsNewerVersion(bestVersion, version)) {
            bestVersion = version;
            bestValue = __ReadField(UPDATE_SECTION_OFFER, i, 2008);
            m_nOfferIndex = i;
        }
    }
    if (!IsNewerVersion(L"0.0.0", bestVersion)) {
        m_strOfferValue.Empty();
        m_nOfferIndex = -1;
    } else {
        m_strOfferValue = bestValue;
    }
}

int CUpdateChecker::GetLinkCount()
{
    return m_pDescription ? m_pDescription->GetCount(UPDATE_SECTION_LINK) : 0;
}

void CUpdateChecker::GetLinkEntry(int index, CString& key, CString& value)
{
    key = __ReadField(UPDATE_SECTION_LINK, index, 5001);
    value = __ReadField(UPDATE_SECTION_LINK, index, 5007);
}

// A selection of -1, or one beyond the section's present count, gives an empty string instead of a
// query to the component.
CString CUpdateChecker::__SelectedField(int section, int selected, int field)
{
    if (!m_pDescription || selected < 0 || selected >= m_pDescription->GetCount(section))
        return CString();
    return __ReadField(section, selected, field);
}

CString CUpdateChecker::GetUpdateField(int field)
{
    // The worker sets the selected index, so the call blocks until a check still running has
    // ended, which includes its network time.
    if (m_nState != CHECK_DONE)
        __WaitForWorker();
    return __SelectedField(UPDATE_SECTION_UPDATE, m_nUpdateIndex, field);
}

CString CUpdateChecker::GetOfferField(int field)
{
    return __SelectedField(UPDATE_SECTION_OFFER, m_nOfferIndex, field);
}

// The maker's own pack is looked up under the maker key, the others under the product key, as
// root\AddOnPacks\pack\item. The version must match as text, not by number: "1.0" is not "1.00".
BOOL CUpdateChecker::IsPackInstalled(LPCWSTR pack, LPCWSTR item, LPCWSTR version)
{
    if (m_nState != CHECK_DONE)
        __WaitForWorker();
    LPCWSTR root = lstrcmpW(pack, GetPackCatalogEntry(PACK_CATALOG_MAKER_PACK)) == 0 ? GetMakerKeyPath() : GetProductKeyPath();
    CString path;
    path.Format(L"%s\\%s\\%s\\%s", root, GetPackCatalogEntry(PACK_CATALOG_FOLDER), pack, item);
    HKEY key = NULL;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return FALSE;
    WCHAR value[1025] = {0};
    DWORD cb = 1024 * sizeof(WCHAR), type = 0;
    LONG err = RegQueryValueExW(key, GetPackCatalogEntry(PACK_CATALOG_VERSION), NULL, &type, reinterpret_cast<BYTE*>(value), &cb);
    RegCloseKey(key);
    return err == ERROR_SUCCESS && type == REG_SZ && lstrcmpW(value, version ? version : L"") == 0;
}

int CUpdateChecker::CountPackEntries(int section, LPCWSTR pack, BOOL skipInstalled)
{
    if (m_nState != CHECK_DONE)
        __WaitForWorker();
    if (!m_pDescription)
        return 0;
    // The pack's name has a different field number in the pack section than in the others.
    int nameField = section == UPDATE_SECTION_PACK ? 4001 : 5001;
    int count = 0;
    for (int i = m_pDescription->GetCount(section) - 1; i >= 0; --i) {
        if (__ReadField(section, i, nameField) != pack)
            continue;
        if (skipInstalled
            && IsPackInstalled(pack, __ReadField(UPDATE_SECTION_PACK, i, 4010), __ReadField(UPDATE_SECTION_PACK, i, 4005)))
            continue;
        ++count;
    }
    return count;
}

// Here n counts only the entries of this pack, from the last one backwards. With packs B, A, B,
// asking for B gives entry 2 for n = 0 and entry 0 for n = 1. Installed packs are not skipped, so
// n runs below the count that CountPackEntries gives with skipInstalled FALSE.
CString CUpdateChecker::GetPackEntryField(int section, LPCWSTR pack, int n, int field)
{
    if (m_nState != CHECK_DONE)
        __WaitForWorker();
    if (!m_pDescription)
        return CString();
    int nameField = section == UPDATE_SECTION_PACK ? 4001 : 5001;
    for (int i = m_pDescription->GetCount(section) - 1; i >= 0; --i) {
        if (__ReadField(section, i, nameField) != pack)
            continue;
        if (n-- == 0)
            return __ReadField(section, i, field);
    }
    return CString();
}

BOOL CUpdateChecker::GetProductParam(LPCWSTR key, LPCWSTR appName, CString& value)
{
    return GetApregParam(key, appName, value);
}

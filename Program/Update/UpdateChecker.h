// The update check: the update component Plaxor fetches the product's update description on
// a worker thread; the checker selects the update and the newest offer, keeps the
// description for the rest of the run and posts WM_UPDATE_CHECK_DONE to its owner.
#pragma once

#include <windows.h>

#include "Outside/Plaxor/IUpgradeObj.h"
#include "Platform/Afx/AfxString.h"
#include "Program/Sharing/ThreadBase.h"
#include "Program/Update/ProductInfo.h"

// Posted to the owner when the check has ended (successful or not); wParam 0, lParam 0.
#define WM_UPDATE_CHECK_DONE 0x9DC

// Sections and fields of the description.
#define UPDATE_SECTION_OFFER 2000
#define UPDATE_SECTION_UPDATE 3000
#define UPDATE_SECTION_PACK 4000
#define UPDATE_SECTION_LINK 5000

class CUpdateChecker
{
public:
    // Loads "Zumbra\Plaxor.dll" of the program folder (or the given file).
    explicit CUpdateChecker(HWND owner, LPCWSTR dllPath = NULL);
    // Waits for a running check.
    ~CUpdateChecker();
    // The owner is done with the checker and forgets the pointer: deleted at once when no check
    // runs; otherwise the running check ends by itself, posts nothing and deletes the checker.
    void Dispose();

    BOOL Start();
    BOOL IsCheckDone() const;
    int GetLinkCount();
    void GetLinkEntry(int index, CString& key, CString& value);
    CString GetUpdateField(int field);
    CString GetOfferField(int field);
    int CountPackEntries(int section, LPCWSTR pack, BOOL skipInstalled);
    CString GetPackEntryField(int section, LPCWSTR pack, int n, int field);
    BOOL IsPackInstalled(LPCWSTR pack, LPCWSTR item, LPCWSTR version);
    static BOOL GetProductParam(LPCWSTR key, LPCWSTR appName, CString& value);

    BOOL DoCheck(BOOL force);
    int GetResult() const { return m_nResult; }
    int GetConnected() const { return m_nConnected; }
    const CString& GetUpdateValue() const { return m_strUpdateValue; }
    const CString& GetOfferValue() const { return m_strOfferValue; }
    int GetUpdateIndex() const { return m_nUpdateIndex; }
    int GetOfferIndex() const { return m_nOfferIndex; }

    CUpdateChecker(const CUpdateChecker&) = delete;
    CUpdateChecker& operator=(const CUpdateChecker&) = delete;

private:
    class CWorker : public CThreadBase
    {
    public:
        explicit CWorker(CUpdateChecker* owner) : m_pOwner(owner) {}
        DWORD Run() override { return m_pOwner->__ThreadProc(); }

    private:
        CUpdateChecker* m_pOwner;
    };

    DWORD __ThreadProc();
    void __WaitForWorker();
    void __SelectUpdateEntry();
    void __SelectOfferEntry();
    CString __ReadField(int section, int index, int field);
    CString __SelectedField(int section, int selected, int field);

    HMODULE m_hModule;
    int m_nConnected;
    IUpgradeObj* m_pDescription;
    int m_nResult;
    CString m_strUpdateValue;
    CString m_strOfferValue;
    int m_nUpdateIndex;
    int m_nOfferIndex;
    CWorker m_worker;
    BOOL m_bStarted;
    HWND m_hOwner;
    enum { CHECK_RUNNING = 0, CHECK_DONE = 1, CHECK_DISPOSED = 2 };
    volatile LONG m_nState; // set by the worker when the check ends, by Dispose while it runs
};

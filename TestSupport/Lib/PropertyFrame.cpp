/*
 * Runs a modal property frame on the calling thread while a second thread finds the page by a
 * probe control and runs the test's script on it. Both threads share one context, which carries
 * the search terms, the script and an event that tells the helper the frame has returned. After
 * the modal call the caller keeps pumping messages, so that the helper's calls into its windows
 * can complete. The remaining functions read and work the controls through window messages and can
 * be called from within the script.
 */
#include "TestSupport/Lib/PropertyFrame.h"

#include <commctrl.h>
#include <olectl.h>
#include <prsht.h>
#include <strmif.h>

#include <memory>

namespace TestSupport
{

namespace {

// Passed by pointer through the LPARAM of both enumeration callbacks: id goes in, and found comes
// back as the control's parent.
struct FindControl
{
    int id;
    HWND found;
};

BOOL CALLBACK FindChild(HWND hwnd, LPARAM lp)
{
    FindControl* f = reinterpret_cast<FindControl*>(lp);
    // A page that is hidden does not match even if it holds the id, since IsWindowVisible also
    // needs the control's ancestors to be visible.
    if (GetDlgCtrlID(hwnd) == f->id && IsWindowVisible(hwnd)) {
        f->found = GetParent(hwnd);
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindTop(HWND hwnd, LPARAM lp)
{
    FindControl* f = reinterpret_cast<FindControl*>(lp);
    EnumChildWindows(hwnd, &FindChild, lp);
    // FALSE ends the enumeration, so later top-level windows cannot replace the first match.
    return f->found == NULL;
}

struct ScriptContext
{
    DWORD threadId;
    int probeId;
    DWORD timeoutMs;
    std::function<void(HWND, HWND)> script;
    // Written by the helper thread and read by RunPropertyFrame after its message loop.
    bool ran = false;
    HANDLE done = NULL;
};

DWORD WINAPI ScriptThread(LPVOID p)
{
    ScriptContext* c = static_cast<ScriptContext*>(p);
    // The page wait, the pause and the script all count against this one start time. If the page
    // takes 10 of 30 seconds, about 20 remain for the rest.
    const DWORD start = GetTickCount();
    HWND page = WaitForDialogWithControl(c->threadId, c->probeId, c->timeoutMs);
    if (page != NULL) {
        // The frame finishes its start-up (the page's WM_INITDIALOG) before the script looks.
        Sleep(200);
        c->ran = true;
        c->script(GetAncestor(page, GA_ROOT), page);
    }
    // Whatever the script did, the frame does not outlive the time-out.
    while (GetTickCount() - start < c->timeoutMs) {
        if (WaitForSingleObject(c->done, 50) == WAIT_OBJECT_0)
            return 0;
    }
    HWND left = FindDialogWithControl(c->threadId, c->probeId);
    if (left != NULL)
        PressFrameButton(GetAncestor(left, GA_ROOT), PSBTN_CANCEL);
    return 0;
}

}  // namespace

HWND FindDialogWithControl(DWORD threadId, int id)
{
    FindControl f = { id, NULL };
    EnumThreadWindows(threadId, &FindTop, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

HWND WaitForDialogWithControl(DWORD threadId, int id, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        HWND found = FindDialogWithControl(threadId, id);
        if (found != NULL)
            return found;
        // The search comes before the time check, so a time-out of 0 still looks once. The
        // unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
        // ms.
        if (GetTickCount() - start >= timeoutMs)
            return NULL;
        Sleep(50);
    }
}

HRESULT RunPropertyFrame(IUnknown* object, int probeId, const std::function<void(HWND, HWND)>& script,
                         bool* scriptRan, DWORD timeoutMs)
{
    // The pages the object names, as a client shows them.
    ISpecifyPropertyPages* specify = NULL;
    HRESULT hr = object->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify));
    if (FAILED(hr))
        return hr;
    CAUUID pages = {};
    hr = specify->GetPages(&pages);
    specify->Release();
    if (FAILED(hr))
        return hr;
    std::unique_ptr<ScriptContext> c(new ScriptContext);
    // The frame's windows belong to the thread that opens them, so the helper has to search this
    // thread and not its own.
    c->threadId = GetCurrentThreadId();
    c->probeId = probeId;
    c->timeoutMs = timeoutMs;
    c->script = script;
    // Manual reset: once set, the event stays set, so the helper sees it even if the script is
    // still running when the frame closes.
    c->done = CreateEventW(NULL, TRUE, FALSE, NULL);
    HANDLE thread = CreateThread(NULL, 0, &ScriptThread, c.get(), 0, NULL);
    if (thread == NULL) {
        CloseHandle(c->done);
        CoTaskMemFree(pages.pElems);
        return HRESULT_FROM_WIN32(GetLastError());
    }
    IUnknown* objects[1] = { object };
    hr = OleCreatePropertyFrame(NULL, 0, 0, L"Test", 1, objects, pages.cElems, pages.pElems, 0, 0, NULL);
    CoTaskMemFree(pages.pElems);
    SetEvent(c->done);
    // The script thread may still be inside SendMessage to this thread: pump until it ends.
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 60000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    CloseHandle(thread);
    CloseHandle(c->done);
    if (scriptRan != nullptr)
        *scriptRan = c->ran;
    return hr;
}

std::vector<std::wstring> ComboItems(HWND dialog, int id)
{
    std::vector<std::wstring> items;
    HWND control = GetDlgItem(dialog, id);
    WCHAR cls[32] = L"";
    GetClassNameW(control, cls, 32);
    // List boxes and combo boxes use different message numbers for the same questions, so the
    // window class chooses the set.
    const bool list = lstrcmpiW(cls, L"ListBox") == 0;
    const LRESULT count = SendMessageW(control, list ? LB_GETCOUNT : CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(control, list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, i, 0);
        std::wstring text(length > 0 ? static_cast<size_t>(length) : 0, L'\0');
        // The length leaves out the terminator: a text of 5 characters needs a buffer of 6. An
        // error length is negative and gives a buffer of one.
        std::vector<WCHAR> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
        SendMessageW(control, list ? LB_GETTEXT : CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buffer.data()));
        items.push_back(buffer.data());
    }
    return items;
}

int ComboSelection(HWND dialog, int id)
{
    const LRESULT index = SendMessageW(GetDlgItem(dialog, id), CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? -1 : static_cast<int>(index);
}

std::wstring ComboSelectionText(HWND dialog, int id)
{
    const int index = ComboSelection(dialog, id);
    if (index < 0)
        return std::wstring();
    std::vector<std::wstring> items = ComboItems(dialog, id);
    // Index and texts come from separate messages, so the index is checked against the list before
    // use.
    return index < static_cast<int>(items.size()) ? items[index] : std::wstring();
}

void PickComboItem(HWND dialog, int id, int index)
{
    HWND control = GetDlgItem(dialog, id);
    SendMessageW(control, CB_SETCURSEL, index, 0);
    // CB_SETCURSEL sends no notification by itself; without this message the dialog would not
    // react to the new choice.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(control));
}

void ClickDialogButton(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    const LONG style = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
    if (style == BS_AUTOCHECKBOX || style == BS_CHECKBOX) {
        const LRESULT state = SendMessageW(control, BM_GETCHECK, 0, 0);
        // The state changes before the notification, so a handler that reads the check box sees
        // the new value. Other button types get the notification alone.
        SendMessageW(control, BM_SETCHECK, state == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    }
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

void SetDialogText(HWND dialog, int id, const std::wstring& text)
{
    SetDlgItemTextW(dialog, id, text.c_str());
}

std::wstring DialogText(HWND dialog, int id)
{
    WCHAR text[1024] = L"";
    // At most 1023 characters and a terminator fit; a longer text is cut.
    GetDlgItemTextW(dialog, id, text, 1024);
    return text;
}

void PressFrameButton(HWND sheet, int button)
{
    PostMessageW(sheet, PSM_PRESSBUTTON, button, 0);
}

} // namespace TestSupport

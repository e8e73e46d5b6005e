// The update component Plaxor ("Zumbra\Plaxor.dll" below the program folder): its exports
// and the description object they hand out. The slot order of IUpgradeObj is the binary
// contract; the object is plain (no COM, no reference counting).
#pragma once

#include <windows.h>

// Result of CheckUpdate when the description is ready.
#define UPGRADE_RESULT_READY (-105)
// Before a check, and the failures of this component.
#define UPGRADE_RESULT_NONE (-106)
#define UPGRADE_RESULT_UNREACHABLE (-101)   // no answer within the time-out
#define UPGRADE_RESULT_HTTP_STATUS (-102)   // an answer other than 200
#define UPGRADE_RESULT_MALFORMED (-103)     // the description does not parse

class IUpgradeObj
{
public:
    // Adds a parameter of the request (names are upper case; a later value replaces an earlier one).
    virtual int SetParam(LPCWSTR name, LPCWSTR value) = 0;
    // The value of a parameter; with a null buffer *length := its length (no terminator).
    virtual int GetParam(LPCWSTR name, LPWSTR buffer, int* length) = 0;
    // Fetches and parses the description; UPGRADE_RESULT_READY on success.
    virtual int CheckUpdate(int force, int reserved, int wait) = 0;
    // The result of the last CheckUpdate.
    virtual int GetLastResult() = 0;
    // Number of entries of a section (2000, 3000, 4000, 5000 ...).
    virtual int GetCount(int section) = 0;
    // With a null buffer *length := the field's length (no terminator); with a buffer of
    // *length + 1 characters the value (cut to *length) and a terminator. 0, or -1 when the
    // entry does not exist (a missing field of an existing entry is empty).
    virtual int GetField(int section, int index, int field, LPWSTR buffer, int* length) = 0;
    // Destroys the object.
    virtual void Release() = 0;
};

typedef int(__cdecl* PFN_IsInterNetConnected)();
typedef IUpgradeObj*(__cdecl* PFN_CreateUpgradeObj)();
#define PLAXOR_IS_CONNECTED_NAME "IsInterNetConnected"
#define PLAXOR_CREATE_OBJECT_NAME "CreateUpgradeObj"

// The component's settings (per user, machine-wide fallback).
#define PLAXOR_SETTINGS_KEY L"Software\\Norvane\\Plaxor"
#define PLAXOR_URL_VALUE L"UpdateUrl"        // REG_SZ: address of the update description
#define PLAXOR_TIMEOUT_VALUE L"TimeoutMs"    // REG_DWORD: connect and receive time-out

// The language-switch component Lingshift ("Lingshift\Lingshift.dll" below the
// program folder) and the resource DLL of the user's language.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxString.h"

class ILingshift;

// Binds the component at start-up from the program folder and the preferences
// EnableMUI and CurrentLang; E_FAIL when it cannot be used.
HRESULT InitLingshift();
// The same with the folder and the choices given.
HRESULT InitLingshiftFrom(LPCWSTR programFolder, BOOL mui, LPCWSTR lang, BOOL isVista);
// The resource DLL of the current language, else "Resora.dll" of the program folder.
HMODULE LoadResourceDll();
HMODULE LoadResourceDllFrom(LPCWSTR programFolder);
// Current language code (buffer of 260); E_FAIL without the component.
HRESULT GetCurrentLanguageId(LPWSTR buffer);
// Path of the component's entry name ("Help", "Tutorial", "Readme", "Profile"),
// ignoring case, into out (260); E_FAIL when there is none.
HRESULT GetLingshiftEntryPath(LPCWSTR name, LPWSTR out);
// Releases the object and frees the DLL; E_FAIL when it is not loaded.
HRESULT ReleaseLingshiftObject();
BOOL IsLingshiftBound();
ILingshift* GetLingshiftObject();

CString GetHelpFilePath();       // entry "Help", else program folder + "Facetto.chm"
CString GetTutorialFilePath();   // entry "Tutorial", else program folder + "VistelleFlash.txt"
CString GetReadmeFilePath();     // entry "Readme", else program folder + "VistelleReadme.htm"
CString GetProfileFolder();      // entry "Profile", else program folder + "Profile"
void GetProfileFolder(CString& out);

// The preferences CurrentLang (default "ENU") and EnableMUI (default 1).
BOOL GetCurrentLang(CString& out);
BOOL GetEnableMUI(BOOL* out);

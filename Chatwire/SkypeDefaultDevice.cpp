#include "Chatwire/SkypeDefaultDevice.h"

#include "Program/Helper/SkypeXML_Parser.h"

BOOL SetSkypeDefaultDevice(LPCWSTR deviceName)
{
    CSkypeXML_Parser parser(FALSE);
    if (!parser.IsConfigExist())
        return FALSE;
    if (parser.Load() != S_OK)
        return FALSE;
    HRESULT hr = parser.SetDefaultSourceFilter(deviceName);
    // The document goes back to its file, changed or as it was read.
    HRESULT hrSave = parser.Save();
    return hr == S_OK && SUCCEEDED(hrSave);
}

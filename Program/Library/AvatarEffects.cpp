/*
 * Feeds the avatar models of a COM enumerator into the effect catalogue. Init creates the
 * enumerator, points it at the model folder and walks it from the start, wrapping each record as
 * an effect source for ImportEffect. Release drops the reference that Init obtained. COM has to be
 * initialised on the calling thread before Init.
 */
#include "Program/Library/AvatarEffects.h"

#include "Program/Common/DumpMsg.h"
#include "Program/Common/PathAux.h"
#include "Program/Library/EffectCatalog.h"
#include "Veilcast/VeilcastIds.h"

BOOL CAvatarEffects::Init(LPCWSTR programFolder, BOOL silent)
{
    if (m_pEnumerator)
        return TRUE;
    if (FAILED(CoCreateInstance(CLSID_ZVAvatarEffectsEnumerator, NULL, CLSCTX_INPROC_SERVER,
                                IID_IAvatarEffectsEnumerator, (void**)&m_pEnumerator)) ||
        !m_pEnumerator)
    {
        m_pEnumerator = NULL;
        DUMP_MSG(L"CoCreateInstance : CLSID_ZVAvatarEffectsEnumerator ERROR!!!!!\n");
        return FALSE;
    }
    CString folder(programFolder ? programFolder : L"");
    AppendPath(folder, L"Avatar_Models\\");
    if (FAILED(m_pEnumerator->SetPath(folder)))
    {
        DUMP_MSG(L"Failed to set the avatar effects path.\n");
        return FALSE;
    }
    m_pEnumerator->Reset();
    AvatarModelInfo info;
    while (m_pEnumerator->Next(1, &info, NULL) == S_OK)
    {
        // The source hands these arrays on as plain LPCWSTR, so index 259 is forced to zero to end
        // each string there at the latest.
        info.name[259] = info.thumbnail[259] = info.modelPath[259] = 0;
        // Lives for one pass of the loop only, which is enough because ImportEffect copies the
        // strings into its own item.
        CAvatarEffectSource source(info);
        ImportEffect(&source, silent);
    }
    return TRUE;
}

ULONG CAvatarEffects::Release()
{
    ULONG left = m_pEnumerator ? m_pEnumerator->Release() : 0;
    m_pEnumerator = NULL;
    return left;
}

/*
 * Wraps the decoder DLL from loading to release. Init loads it, sets the normal icon size and
 * registers the effect folders, whose effects come back through EffectFoundCallback and go on to
 * ImportEffect. For drawing, SetIconCategory selects a size first and RenderThumbnail then fills
 * the work bitmap of that same category. m_nIconSize links the two: it records which category's
 * size the decoder last accepted.
 */
#include "Program/Library/EffectDecoder.h"

#include <shlwapi.h>

#include "Program/Common/BitmapAux.h"
#include "Program/Common/DumpMsg.h"
#include "Program/Common/PathAux.h"
#include "Program/Library/EffectCatalog.h"

namespace {

// 0 normal, 1 small, 2 the IM strip.
int CategoryIndex(LPCWSTR category)
{
    if (category && lstrcmpiW(category, L"NormalIcon") == 0)
        return 0;
    if (category && lstrcmpiW(category, L"SmallIcon") == 0)
        return 1;
    return 2;
}

// Indexed by CategoryIndex; the work bitmaps use the same order.
const EFFECT_ICON_SIZE kIconSizes[3] = {{80, 60}, {53, 39}, {62, 46}};

} // namespace

EFFECT_ICON_SIZE GetEffectIconSize(LPCWSTR category)
{
    return kIconSizes[CategoryIndex(category)];
}

CEffectDecoder::CEffectDecoder(const BOOL* silent)
    : m_pSilent(silent), m_hModule(NULL), m_pDecoder(NULL), m_hWork{NULL, NULL, NULL}, m_pWorkBits{NULL, NULL, NULL},
      m_nIconSize(-1)
{
}

CEffectDecoder::~CEffectDecoder()
{
    Shutdown();
}

BOOL CEffectDecoder::Init(LPCWSTR programFolder)
{
    if (m_pDecoder)
        return TRUE;
    DUMP_MSG(L"__InitVantrel\n");
    CString folder(programFolder ? programFolder : L"");
    CString dll = folder;
    AppendPath(dll, L"Vantrel.ax");
    m_hModule = LoadLibraryW(dll);
    if (!m_hModule)
        return FALSE;
    PFN_VANTREL_CREATE_INSTANCE create =
        (PFN_VANTREL_CREATE_INSTANCE)GetProcAddress(m_hModule, "VantrelCreateInstance");
    if (!create || FAILED(create(IID_IVantrelDecoder, (void**)&m_pDecoder)) || !m_pDecoder)
    {
        m_pDecoder = NULL;
        FreeLibrary(m_hModule);
        m_hModule = NULL;
        return FALSE;
    }
    EFFECT_ICON_SIZE normal = GetEffectIconSize(L"NormalIcon");
    m_pDecoder->SetIconSize(&normal);
    // Index 0 is "NormalIcon", the size just set, so normal thumbnails can be rendered without a
    // call to SetIconCategory.
    m_nIconSize = 0;
    CString scripts = folder;
    AppendPath(scripts, L"EffectScript\\");
    // RegisterFolder needs m_pDecoder, so the folders can only be registered once the instance
    // exists.
    RegisterFolder(scripts);
    RegisterFolder(GetDownloadedEmotionFolder());
    RegisterFolder(GetDownloadedFrameFolder());
    // The negative height asks for top-down rows, so the first pixel in memory is the top left
    // one.
    for (int i = 0; i < 3; ++i)
        CreateDIB32(kIconSizes[i].cx, -kIconSizes[i].cy, &m_hWork[i], &m_pWorkBits[i]);
    return TRUE;
}

ULONG CEffectDecoder::Shutdown()
{
    ULONG left = 0;
    if (m_pDecoder)
    {
        // The decoder's code lives in the DLL, so it must be released before FreeLibrary unloads
        // that code.
        m_pDecoder->ResetIconSize();
        left = m_pDecoder->Release();
        m_nIconSize = -1;
        m_pDecoder = NULL;
    }
    if (m_hModule)
        FreeLibrary(m_hModule);
    m_hModule = NULL;
    __DeleteWorkBitmaps();
    return left;
}

void CEffectDecoder::__DeleteWorkBitmaps()
{
    for (int i = 0; i < 3; ++i)
    {
        if (m_hWork[i])
            DeleteObject(m_hWork[i]);
        m_hWork[i] = NULL;
        m_pWorkBits[i] = NULL;
    }
}

BOOL CEffectDecoder::RegisterFolder(LPCWSTR folder)
{
    if (!m_pDecoder || !folder || !*folder)
        return FALSE;
    return SUCCEEDED(m_pDecoder->RegisterEffectFolder(folder, EffectFoundCallback, this));
}

int CALLBACK CEffectDecoder::EffectFoundCallback(IEffectSource* source, void* context)
{
    CEffectDecoder* self = (CEffectDecoder*)context;
    // The flag is read through the pointer at every call, so a change by its owner takes effect
    // with the next effect found. Without a pointer the import may show message boxes.
    ImportEffect(source, self && self->m_pSilent ? *self->m_pSilent : FALSE);
    return 0;
}

void CEffectDecoder::SetIconCategory(LPCWSTR category)
{
    if (!m_pDecoder)
        return;
    m_pDecoder->ResetIconSize();
    // Stays -1 if the decoder refuses the new size. CategoryIndex returns only 0 to 2, so
    // RenderThumbnail then returns NULL for every category.
    m_nIconSize = -1;
    EFFECT_ICON_SIZE size = GetEffectIconSize(category);
    if (SUCCEEDED(m_pDecoder->SetIconSize(&size)))
        m_nIconSize = CategoryIndex(category);
}

HBITMAP CEffectDecoder::GetWorkBitmap(LPCWSTR category, void** bits) const
{
    int i = CategoryIndex(category);
    if (bits)
        *bits = m_pWorkBits[i];
    return m_hWork[i];
}

HBITMAP CEffectDecoder::RenderThumbnail(LPCWSTR effectPath, LPCWSTR category)
{
    void* bits = NULL;
    HBITMAP work = GetWorkBitmap(category, &bits);
    // The decoder writes its icon size: only into a bitmap of that size.
    if (!m_pDecoder || !work || !bits || CategoryIndex(category) != m_nIconSize)
        return NULL;
    // Completes pending GDI drawing on the bitmap before the decoder writes to its pixels
    // directly.
    GdiFlush();
    if (m_pDecoder->RenderEffectThumbnail(effectPath, bits) < 0)
        return NULL;
    // The bitmap still belongs to this object and the next rendering of the category overwrites
    // it, so callers must draw it at once and not delete it.
    return work;
}

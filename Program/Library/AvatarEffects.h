// Avatar models of the virtual camera's enumerator as effects of the catalogue.
#pragma once

#include <windows.h>

#include "Outside/Vantrel/IVantrel.h"
#include "Veilcast/IAvatarEffectsEnumerator.h"

// One avatar model record as an effect source.
class CAvatarEffectSource : public IEffectSource
{
public:
    explicit CAvatarEffectSource(const AvatarModelInfo& info) : m_info(info) {}
    LPCWSTR STDMETHODCALLTYPE GetPath() override { return m_info.modelPath; }
    LPCWSTR STDMETHODCALLTYPE GetName() override { return m_info.name; }
    LPCWSTR STDMETHODCALLTYPE GetThumbnailPath() override { return m_info.thumbnail; }
    LPCWSTR STDMETHODCALLTYPE GetDescription() override { return NULL; }
    LPCWSTR STDMETHODCALLTYPE GetClassId() override { return L"CLASSID_AVATAR"; }
    ULONGLONG STDMETHODCALLTYPE GetTiming() override { return MakeEffectTiming(0, 0); }
    LONG STDMETHODCALLTYPE Reserved6() override { return 0; }
    LONG STDMETHODCALLTYPE Reserved7() override { return 0; }
    LONG STDMETHODCALLTYPE GetState() override { return 0; }

private:
    AvatarModelInfo m_info;
};

class CAvatarEffects
{
public:
    CAvatarEffects() : m_pEnumerator(NULL) {}
    ~CAvatarEffects() { Release(); }
    CAvatarEffects(const CAvatarEffects&) = delete;
    CAvatarEffects& operator=(const CAvatarEffects&) = delete;

    // Imports the models of "Avatar_Models\" in the program folder; nothing
    // when loaded already; FALSE when the enumerator or the folder is refused.
    BOOL Init(LPCWSTR programFolder, BOOL silent);
    // The enumerator's last reference count (0 when it is gone or there was none).
    ULONG Release();
    IAvatarEffectsEnumerator* Get() const { return m_pEnumerator; }

private:
    IAvatarEffectsEnumerator* m_pEnumerator;
};

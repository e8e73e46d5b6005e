// The count-down before a snapshot or a recording: 72 pictures, one every 42 ms (about three
// seconds), drawn into the live picture of the virtual camera as its overlay image; then the
// overlay goes off and the owner's completion runs.
#pragma once

#include <windows.h>

#include <functional>

#include "Platform/Afx/AfxWnd.h"

// Where the count-down's pictures go: the effect-setting interface of the virtual camera, or
// the engine's facade of it (the same two methods).
class ICountDownOverlay
{
public:
    virtual ~ICountDownOverlay() {}
    virtual void EnableOverlayImage(BOOL enable) = 0;
    // width x height 32-bit ARGB pixels, rows of width x 4 bytes; topDown non-zero: first row on top.
    virtual HRESULT SetOverlayImage(int width, int height, const BYTE* bits, BYTE topDown) = 0;
};

// The overlay of any interface pointer with those two methods.
template <class TEffectSetting>
class CCountDownOverlayOf : public ICountDownOverlay
{
public:
    explicit CCountDownOverlayOf(TEffectSetting* target) : m_pTarget(target) {}
    void EnableOverlayImage(BOOL enable) override
    {
        if (m_pTarget != NULL)
            m_pTarget->EnableOverlayImage(enable ? 1 : 0);
    }
    HRESULT SetOverlayImage(int width, int height, const BYTE* bits, BYTE topDown) override
    {
        return m_pTarget != NULL ? m_pTarget->SetOverlayImage(width, height, bits, topDown) : E_FAIL;
    }

private:
    TEffectSetting* m_pTarget;
};

// The process-wide count-down pictures "10001.png" to "10072.png".
class CCountDownFrames
{
public:
    enum { kFrameCount = 72 };
    // Loads the pictures of the "CountDown" folder under the skin folder once per process.
    static void EnsureLoaded();
    // Loads them from another folder (ending in a backslash), replacing those loaded.
    static void LoadFrom(LPCWSTR folder);
    // Sends picture index to the overlay as 32-bit ARGB, whatever the file's pixel format; FALSE
    // (nothing sent) for a missing picture or one that cannot be read.
    static BOOL Send(int index, ICountDownOverlay* overlay);
    // How many of the pictures were loaded.
    static int LoadedCount();
};

class CCountDown
{
public:
    enum { kTimerId = 9, kInterval = 42 };

    // owner: the window whose timer 9 drives the count-down (its WM_TIMER 9 calls OnTimer).
    CCountDown(CWnd* owner, ICountDownOverlay* overlay);
    ~CCountDown();

    // Starts the count-down; completion runs once, when it ends. The timer id.
    UINT_PTR Start(std::function<void()> completion);
    void OnTimer();

    BOOL IsRunning() const { return m_uTimerId != 0; }
    int GetFrameIndex() const { return m_nFrameIndex; }

private:
    void __Stop();

    CWnd* m_pOwner;
    ICountDownOverlay* m_pOverlay;
    int m_bStopped;
    UINT_PTR m_uTimerId;
    int m_nFrameIndex;
    std::function<void()> m_completion;
};

// The frame's recording state kept across a system suspend.
#pragma once

#include <vector>

#include "Platform/Afx/AfxString.h"

class CCloneable
{
public:
    virtual ~CCloneable() {}
    virtual CCloneable* Clone() const = 0;
};

class CRecordedFileInfo : public CCloneable
{
public:
    CRecordedFileInfo() : m_nMode(6), m_nEngineState(0) {}
    // Copies every field of other; nothing for NULL.
    void Assign(const CRecordedFileInfo* other)
    {
        if (!other)
            return;
        m_nMode = other->m_nMode;
        m_nEngineState = other->m_nEngineState;
        m_strDeviceName = other->m_strDeviceName;
        m_vecRecordedFiles = other->m_vecRecordedFiles;
    }
    // A heap copy that the caller deletes.
    CRecordedFileInfo* Clone() const override
    {
        CRecordedFileInfo* copy = new CRecordedFileInfo;
        copy->Assign(this);
        return copy;
    }

    int m_nMode;         // the frame mode; 6 = none
    int m_nEngineState;  // 0 idle, 1 previewing, 2 recording
    CString m_strDeviceName;
    std::vector<CString> m_vecRecordedFiles;
};

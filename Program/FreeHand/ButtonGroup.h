// A row of skinned buttons of which one is checked.
#pragma once

#include <vector>

#include "Outside/Quillon/Quillon.h"

class CButtonGroup
{
public:
    void Add(CQButton* button)
    {
        if (button)
            m_buttons.push_back(button);
    }
    // Checks button and clears every other member, in insertion order.
    void Check(CQButton* button);
    // The first checked member; NULL when none.
    CQButton* GetChecked() const;
    void Clear() { m_buttons.clear(); }
    size_t GetCount() const { return m_buttons.size(); }
    CQButton* GetAt(size_t i) const { return i < m_buttons.size() ? m_buttons[i] : NULL; }

private:
    std::vector<CQButton*> m_buttons;
};

/*
 * Keeps one button of a row checked; a NULL or foreign button clears every member.
 */
#include "Program/FreeHand/ButtonGroup.h"

void CButtonGroup::Check(CQButton* button)
{
    for (CQButton* b : m_buttons)
        b->SetCheck(b == button ? 1 : 0);
}

CQButton* CButtonGroup::GetChecked() const
{
    for (CQButton* b : m_buttons)
        if (b->GetCheck())
            return b;
    return NULL;
}

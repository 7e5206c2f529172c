#include "LevelSlider.h"

#include <cstdlib>

// The position is the level mirrored; a level above 2 is cut to the top or
// bottom by the trackbar's range, as it was shown.
void CLevelSlider::ShowStored(BYTE level)
{
    SetRange(0, 2, FALSE);
    SetPos(std::abs(2 - level));
    m_storedPosition = GetPos();
}

BYTE CLevelSlider::Level() const
{
    return static_cast<BYTE>(std::abs(2 - GetPos()));
}

void CLevelSlider::Settle(BOOL stored)
{
    if (stored)
        m_storedPosition = GetPos();
    else
        SetPos(m_storedPosition);
}

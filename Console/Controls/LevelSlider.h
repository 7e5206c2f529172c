// CLevelSlider: the security-level slider of the firewall and program
// pages. Three positions, the highest level (2) at the top. It keeps the
// position of the level last stored, so that a move the store refused puts
// the thumb back there and the slider never shows a level that is not
// stored.
#pragma once

#include "SkinSlider.h"

class CLevelSlider : public CSkinSlider
{
public:
    // Sets the three positions and shows level, as read from the store.
    void ShowStored(BYTE level);
    // The level the thumb shows.
    BYTE Level() const;
    // After a move: the shown level was stored, or the store refused it
    // and the thumb goes back to the stored level.
    void Settle(BOOL stored);

private:
    int m_storedPosition = 0;
};

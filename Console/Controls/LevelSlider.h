// CLevelSlider: the security-level slider of the firewall and program
// pages. Three positions, the highest level (2) at the top. It shows the
// level stored and settles each edit on the store's answer (StoredValue.h),
// so that a move the store refused puts the thumb back and the slider never
// shows a level that is not stored.
//
// The owner stores the level when the slider reports NM_RELEASEDCAPTURE.
// The trackbar sends that only at the end of a mouse edit; an edit by the
// keys or the wheel, which the trackbar does not report, the slider reports
// the same way as soon as the thumb rests at a level that is not stored.
#pragma once

#include "SkinSlider.h"
#include "StoredValue.h"

class CLevelSlider : public CSkinSlider, public CStoredValue
{
public:
    // The level the thumb shows.
    BYTE Level() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int ShownValue() const override { return Level(); }
    // The position of the level, drawn at once; a level above 2 is cut to
    // the top or bottom by the trackbar's range, as it is shown.
    void ShowValue(int level) override;
    void ShowReadState(bool read) override { EnableWindow(read); }

private:
    // Tells the owner of an edit that ended, as the trackbar tells it of a
    // mouse edit.
    void ReportEdit();
};

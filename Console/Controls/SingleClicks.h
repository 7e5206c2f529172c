// Clicks on the skinned buttons and check boxes. The system makes a second
// click that comes soon after the first, at the same place, a double click,
// which these controls would not report as a click at all: an owner-drawn
// button tells its owner BN_DOUBLECLICKED, a static STN_DBLCLK, and their
// owners listen for clicks only. A person who clicks twice means two
// clicks, so each control hands the second on as a click of its own.
#pragma once

#include <windows.h>

// The message a control hands to its default handling: a double click
// goes on as the press it is.
inline UINT AsSingleClick(UINT message)
{
    return message == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN : message;
}

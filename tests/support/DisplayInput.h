// Mouse input through the X display itself, as a person's mouse gives it:
// the X server sends the events to Wine's X11 driver, which takes them as it
// takes real ones, with the pointer grabs and confinement that go with them.
// SendInput never goes that way: it hands its events to Wine's server, past
// the display.
//
// A Windows program cannot reach the display's test extension, so a relay
// on the host (with-display-input.sh) runs each request through xdotool; a
// test program that uses these functions runs under it. Each call returns
// once the display has taken the events, or false (with the reason printed)
// when there is no relay or it failed.
#pragma once

#include <windows.h>

// Whether the program runs under the relay.
bool DisplayInputAvailable();

// A left click at the screen point.
bool DisplayClickAt(POINT screen);
// The control's window raised until it is the one at the control's centre
// (as ClickControl does), then a left click there.
bool DisplayClickControl(HWND control);
// The left button pressed at `from`, the pointer moved to `to` in a few
// steps, and the button released there.
bool DisplayDragFromTo(POINT from, POINT to);

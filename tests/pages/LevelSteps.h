// The inputs that move a security-level slider's thumb without a release of
// the mouse, the keys and the wheel, as steps from level 0 that the firewall
// page's and the program page's slider tests take alike.
#pragma once

#include <RealInput.h>

#include <windows.h>

struct LevelStep {
    const char *name;
    WORD key;    // 0: the wheel
    int notches; // of the wheel, up when positive
    bool locked; // the store refuses the step
    int level;   // the level the step leaves; -1 where the input may leave
                 // the thumb where it is (the wheel moves a trackbar only on
                 // some systems)
};

const LevelStep kLevelSteps[] = {
    {"up", VK_UP, 0, false, 1},
    {"page up", VK_PRIOR, 0, false, 2},
    {"down refused", VK_DOWN, 0, true, 2},
    {"down", VK_DOWN, 0, false, 1},
    {"end", VK_END, 0, false, 0},
    {"wheel up", 0, 1, false, -1},
    {"wheel down", 0, -1, false, -1},
};

// The step's input to the slider, which has the keyboard focus.
inline void MoveByStep(HWND slider, const LevelStep &step)
{
    if (step.key)
        PressKey(step.key);
    else
        TurnWheelAt(CentreOf(slider), step.notches);
}

// The text-fit check of a window that another process owns runs in that
// process. A control's font handle, and the text room a skinned control
// fills through a pointer, mean something only in the process that owns
// them: measured from here, a foreign font handle names whatever object
// this process holds under that number, and a pointer sent along makes the
// other process write where this one never meant. So the check's own DLL
// is loaded into the owner for one call, and this block, made in the
// owner's memory, carries the window in and the faults out.
#pragma once

#include "TextFit.h"

#include <windows.h>

#include <vector>

struct TextFitProbeFault
{
    char window[128];
    char control[64];
    char text[512];
    char key[256];
    SIZE need;
    SIZE room;
};

struct TextFitProbeBlock
{
    char library[MAX_PATH]; // the probe DLL's path, for LoadLibraryA
    HWND window;            // in: the window to check
    LONG count;             // out: every fault found, carried or not
    TextFitProbeFault faults[32];
};

// The probe DLL's entry, run on a thread of the owning process.
#define TEXT_FIT_PROBE_LIBRARY "qfw_text_fit_probe.dll"
#define TEXT_FIT_PROBE_ENTRY "CheckTextFitInThisProcess"

// The faults of a window of another process, found in that process. A check
// that cannot run there comes back as one fault that says why, so that it
// never passes unseen.
std::vector<TextFitFault> FindTextFitFaultsInItsProcess(HWND window);

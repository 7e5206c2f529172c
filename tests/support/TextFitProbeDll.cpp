// The text-fit check's DLL: loaded into the process that owns a window, it
// checks the window there and writes the faults into the caller's block
// (TextFitProbe.h).
#include "TextFitProbe.h"

#include <algorithm>

namespace {

template <size_t N>
void CopyText(char (&target)[N], const std::string &text)
{
    lstrcpynA(target, text.c_str(), N);
}

} // namespace

extern "C" __declspec(dllexport) DWORD WINAPI CheckTextFitInThisProcess(LPVOID parameter)
{
    TextFitProbeBlock *block = static_cast<TextFitProbeBlock *>(parameter);
    const std::vector<TextFitFault> faults = FindTextFitFaults(block->window);
    block->count = static_cast<LONG>(faults.size());
    const size_t carried = std::min(faults.size(), sizeof block->faults / sizeof block->faults[0]);
    for (size_t i = 0; i < carried; ++i) {
        TextFitProbeFault &record = block->faults[i];
        CopyText(record.window, faults[i].window);
        CopyText(record.control, faults[i].control);
        CopyText(record.text, faults[i].text);
        CopyText(record.key, faults[i].key);
        record.need = faults[i].need;
        record.room = faults[i].room;
    }
    return 0;
}

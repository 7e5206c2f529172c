#include "ProgramName.h"

#include <cstring>
#include <cwchar>
#include <new>

namespace {

// Paths of every length that the file system gives, and their short forms.
const DWORD kWidePathSize = 32768;

// True when the wide path converts to the code page and back unchanged,
// and fits the buffer; it is then there.
bool HeldInCodePage(const wchar_t *path, char *name, DWORD size)
{
    int length = WideCharToMultiByte(CP_ACP, 0, path, -1, name, static_cast<int>(size), nullptr, nullptr);
    if (length <= 0)
        return false;
    wchar_t *back = new (std::nothrow) wchar_t[kWidePathSize];
    bool held = back && MultiByteToWideChar(CP_ACP, 0, name, -1, back, kWidePathSize) > 0 &&
                wcscmp(back, path) == 0;
    delete[] back;
    return held;
}

// The converted form: every letter the code page cannot hold becomes '?',
// never a letter of a neighbouring look. A path that does not fit, or lost
// letters without a '?' to show it, is named "?", which names no file too.
void Unheld(const wchar_t *path, char *name, DWORD size)
{
    const bool utf8 = GetACP() == CP_UTF8;
    int length = WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, path, -1, name,
                                     static_cast<int>(size), utf8 ? nullptr : "?", nullptr);
    if (length <= 0 || !IsUnheldProgramName(name))
        lstrcpynA(name, "?", static_cast<int>(size));
}

} // namespace

void ProgramNameOfPath(const wchar_t *path, char *name, DWORD size)
{
    if (size == 0)
        return;
    if (HeldInCodePage(path, name, size))
        return;
    wchar_t *shortPath = new (std::nothrow) wchar_t[kWidePathSize];
    DWORD length = shortPath ? GetShortPathNameW(path, shortPath, kWidePathSize) : 0;
    bool named = length > 0 && length < kWidePathSize && HeldInCodePage(shortPath, name, size);
    delete[] shortPath;
    if (!named)
        Unheld(path, name, size);
}

void ModuleProgramName(HMODULE module, char *name, DWORD size)
{
    wchar_t *path = new (std::nothrow) wchar_t[kWidePathSize];
    DWORD length = path ? GetModuleFileNameW(module, path, kWidePathSize) : 0;
    if (length == 0 || length >= kWidePathSize) {
        // Without its path the program still gets a name, one that names no file.
        lstrcpynA(name, "?", static_cast<int>(size));
    } else {
        ProgramNameOfPath(path, name, size);
    }
    delete[] path;
}

// '?' is no trail byte of any double-byte code page, so a plain search
// finds only the letter itself.
bool IsUnheldProgramName(const char *name)
{
    return strchr(name, '?') != nullptr;
}

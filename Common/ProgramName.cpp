#include "ProgramName.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

namespace {

// Paths of every length that the file system gives, and their short forms.
const DWORD kWidePathSize = 32768;
const int kMarkLength = sizeof WHOLE_PATH_MARK - 1;

std::unique_ptr<wchar_t[]> WidePathBuffer()
{
    return std::unique_ptr<wchar_t[]>(new (std::nothrow) wchar_t[kWidePathSize]);
}

// True when the wide path converts to the code page and back unchanged,
// and fits the buffer; it is then there.
bool HeldInCodePage(const wchar_t *path, char *name, DWORD size)
{
    int length = WideCharToMultiByte(CP_ACP, 0, path, -1, name, static_cast<int>(size), nullptr, nullptr);
    if (length <= 0)
        return false;
    std::unique_ptr<wchar_t[]> back = WidePathBuffer();
    return back && MultiByteToWideChar(CP_ACP, 0, name, -1, back.get(), kWidePathSize) > 0 &&
           wcscmp(back.get(), path) == 0;
}

// The whole path in UTF-8 behind the mark, when it fits.
bool WholePathName(const wchar_t *path, char *name, DWORD size)
{
    if (size <= DWORD(kMarkLength))
        return false;
    memcpy(name, WHOLE_PATH_MARK, kMarkLength);
    return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, path, -1, name + kMarkLength,
                               static_cast<int>(size) - kMarkLength, nullptr, nullptr) > 0;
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
    // Only a part with a '~' may be a short name; any other path is named
    // as it is given, byte for byte. One whose long form is not found (a
    // short name that another folder's long name is looked up by first)
    // loses what its '~' stands for.
    std::unique_ptr<wchar_t[]> longPath;
    if (wcschr(path, L'~')) {
        longPath = WidePathBuffer();
        if (!longPath) {
            lstrcpynA(name, "?", static_cast<int>(size));
            return;
        }
        DWORD length = GetLongPathNameW(path, longPath.get(), kWidePathSize);
        if (length == 0 || length >= kWidePathSize) {
            lstrcpynW(longPath.get(), path, kWidePathSize);
            std::replace(longPath.get(), longPath.get() + wcslen(longPath.get()), L'~', L'?');
            Unheld(longPath.get(), name, size);
            return;
        }
        path = longPath.get();
    }
    if (!HeldInCodePage(path, name, size) && !WholePathName(path, name, size))
        Unheld(path, name, size);
}

void ModuleProgramName(HMODULE module, char *name, DWORD size)
{
    std::unique_ptr<wchar_t[]> path = WidePathBuffer();
    DWORD length = path ? GetModuleFileNameW(module, path.get(), kWidePathSize) : 0;
    if (length == 0 || length >= kWidePathSize) {
        // Without its path the program still gets a name, one that names no file.
        lstrcpynA(name, "?", static_cast<int>(size));
    } else {
        ProgramNameOfPath(path.get(), name, size);
    }
}

// '?' is no trail byte of any double-byte code page, nor a byte of UTF-8's
// longer letters, so a plain search finds only the letter itself.
bool IsUnheldProgramName(const char *name)
{
    return strchr(name, '?') != nullptr;
}

bool IsWholePathName(const char *name)
{
    return strncmp(name, WHOLE_PATH_MARK, kMarkLength) == 0;
}

bool PathOfProgramName(const char *name, wchar_t *path, DWORD size)
{
    if (IsUnheldProgramName(name))
        return false;
    if (IsWholePathName(name))
        return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name + kMarkLength, -1, path,
                                   static_cast<int>(size)) > 0;
    return MultiByteToWideChar(CP_ACP, 0, name, -1, path, static_cast<int>(size)) > 0;
}

void ShownPathOfPath(const wchar_t *path, char *shown, DWORD size)
{
    if (size == 0 || HeldInCodePage(path, shown, size))
        return;
    std::unique_ptr<wchar_t[]> shortPath = WidePathBuffer();
    DWORD length = shortPath ? GetShortPathNameW(path, shortPath.get(), kWidePathSize) : 0;
    if (length == 0 || length >= kWidePathSize || !HeldInCodePage(shortPath.get(), shown, size))
        Unheld(path, shown, size);
}

void ShownPathOfProgramName(const char *name, char *shown, DWORD size)
{
    if (size == 0)
        return;
    if (!IsWholePathName(name)) {
        lstrcpynA(shown, name, static_cast<int>(size));
        return;
    }
    std::unique_ptr<wchar_t[]> path = WidePathBuffer();
    if (path && PathOfProgramName(name, path.get(), kWidePathSize))
        ShownPathOfPath(path.get(), shown, size);
    else
        lstrcpynA(shown, "?", static_cast<int>(size));
}

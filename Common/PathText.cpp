#include "PathText.h"

#include "ProgramName.h"
#include "StringCodePage.h"

namespace {

struct PathParts {
    CString Drive;     // "C:" or empty
    CString Folder;    // up to and with the last '\\' or '/'; may be empty
    CString Name;
    CString Extension; // from the last '.' of the file part, or empty
};

PathParts SplitPath(LPCTSTR path)
{
    PathParts parts;
    CString text(path);
    int start = 0;
    if (text.GetLength() >= 2 && !IsStringLeadByte(text[0]) && text[1] == ':') {
        parts.Drive = text.Left(2);
        start = 2;
    }
    // Byte positions of the last separator and the last dot, found by
    // walking whole characters.
    int lastSeparator = -1, lastDot = -1;
    for (int i = start; i < text.GetLength(); ++i) {
        TCHAR ch = text[i];
        if (IsStringLeadByte(ch) && i + 1 < text.GetLength()) {
            ++i;
            continue;
        }
        if (ch == '\\' || ch == '/')
            lastSeparator = i;
        else if (ch == '.')
            lastDot = i;
    }
    int fileStart = lastSeparator >= 0 ? lastSeparator + 1 : start;
    parts.Folder = text.Mid(start, fileStart - start);
    if (lastDot >= fileStart) {
        parts.Name = text.Mid(fileStart, lastDot - fileStart);
        parts.Extension = text.Mid(lastDot);
    } else {
        parts.Name = text.Mid(fileStart);
    }
    return parts;
}

// The folder ends in a separator unless it is empty; only a backslash
// counts as the trailing one.
CString FolderWithBackslash(const PathParts &parts)
{
    CString folder = parts.Drive + parts.Folder;
    int length = parts.Folder.GetLength();
    if (length == 0 || parts.Folder[length - 1] != '\\')
        folder += '\\';
    return folder;
}

// The system takes a file named CON, NUL, COM1 and the like - with any
// extension, in any folder - for the device of that name.
bool NamesADevice(LPCTSTR path)
{
    const PathParts parts = SplitPath(path);
    CString base = parts.Name + parts.Extension;
    const int dot = base.Find('.');
    if (dot >= 0)
        base = base.Left(dot);
    base.TrimRight();
    base.MakeUpper();
    static const char *const devices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONIN$", "CONOUT$"};
    for (const char *device : devices) {
        if (base == device)
            return true;
    }
    return base.GetLength() == 4 && (base.Left(3) == "COM" || base.Left(3) == "LPT") && base[3] >= '1' &&
           base[3] <= '9';
}

// The module's path, however long, never cut short, in the form the
// code-page calls open (ProgramName.h): a folder whose name the code page
// cannot hold is given by its short path, which opens the same files.
CString ModulePath(HMODULE module)
{
    const DWORD size = 4 * 32768; // the longest path, up to four bytes a letter
    CString name;
    ModuleProgramName(module, name.GetBuffer(size), size);
    name.ReleaseBuffer();
    return ShownProgramPath(name);
}

} // namespace

CString GetModuleDir(HMODULE module, bool fullPath)
{
    CString path = ModulePath(module);
    return fullPath ? path : FolderWithBackslash(SplitPath(path));
}

CString GetDirFromPath(LPCTSTR path)
{
    return FolderWithBackslash(SplitPath(path));
}

CString GetFileNameFromPath(LPCTSTR path, bool withExtension)
{
    PathParts parts = SplitPath(path);
    return withExtension ? parts.Name + parts.Extension : parts.Name;
}

bool IsLocalAbsolutePath(LPCTSTR path)
{
    if (path == NULL || !IsCharAlphaA(path[0]) || IsStringLeadByte(path[0]) || path[1] != ':' ||
        (path[2] != '\\' && path[2] != '/') || NamesADevice(path))
        return false;
    const char root[] = {path[0], ':', '\\', '\0'};
    const UINT type = GetDriveTypeA(root);
    return type != DRIVE_REMOTE && type != DRIVE_NO_ROOT_DIR && type != DRIVE_UNKNOWN;
}

CString ShownProgramPath(LPCTSTR name)
{
    const DWORD size = 2 * 32768;
    CString shown;
    ShownPathOfProgramName(name, shown.GetBuffer(size), size);
    shown.ReleaseBuffer();
    return shown;
}

#include "ReleasePath.h"
#include "FolderTree.h"
#include "InstallRecovery.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

typedef std::wstring Text;

// The code page in which the file functions take the names given to them.
UINT FileCodePage() { return AreFileApisANSI() ? CP_ACP : CP_OEMCP; }

// The characters the file system is given for the bytes; false when the
// bytes are no text of the code page or do not read back unchanged.
bool ToCharacters(const CString &bytes, Text &characters)
{
    characters.clear();
    if (bytes.IsEmpty())
        return true;
    UINT codePage = FileCodePage();
    int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, bytes.GetLength(),
                                     nullptr, 0);
    if (length <= 0)
        return false;
    characters.resize(length);
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, bytes.GetLength(), &characters[0],
                        length);
    std::string back(bytes.GetLength() * 2 + 8, '\0');
    BOOL defaulted = FALSE;
    int backLength = WideCharToMultiByte(codePage, 0, characters.data(), length, &back[0],
                                         static_cast<int>(back.size()), nullptr,
                                         codePage == CP_UTF8 ? nullptr : &defaulted);
    return !defaulted && backLength == bytes.GetLength() &&
           back.compare(0, backLength, static_cast<LPCSTR>(bytes)) == 0;
}

// Equal under the case folding the file system uses for names.
bool SameName(const Text &a, const Text &b)
{
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool StartsWithName(const Text &text, const Text &start)
{
    return text.size() >= start.size() && SameName(text.substr(0, start.size()), start);
}

bool EndsWithName(const Text &text, const Text &end)
{
    return text.size() >= end.size() && SameName(text.substr(text.size() - end.size()), end);
}

Text Widened(const char *ascii) { return Text(ascii, ascii + strlen(ascii)); }

std::vector<Text> Parts(const Text &path)
{
    std::vector<Text> parts;
    size_t start = 0;
    for (size_t slash = path.find(L'\\'); slash != Text::npos; slash = path.find(L'\\', start)) {
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    parts.push_back(path.substr(start));
    return parts;
}

// Names that open a device in any folder, whatever extension follows; the
// system also takes the superscript digits one to three for COM and LPT.
bool IsDeviceName(const Text &part)
{
    static const wchar_t *const devices[] = {
        L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$",
        L"COM1", L"COM2", L"COM3", L"COM4", L"COM5", L"COM6", L"COM7", L"COM8", L"COM9",
        L"COM\u00b9", L"COM\u00b2", L"COM\u00b3",
        L"LPT1", L"LPT2", L"LPT3", L"LPT4", L"LPT5", L"LPT6", L"LPT7", L"LPT8", L"LPT9",
        L"LPT\u00b9", L"LPT\u00b2", L"LPT\u00b3",
    };
    Text base = part.substr(0, part.find(L'.'));
    base.erase(base.find_last_not_of(L' ') + 1);
    for (const wchar_t *device : devices) {
        if (SameName(base, device))
            return true;
    }
    return false;
}

// The shape of a short name the system makes for a longer one: at most
// eight characters, a dot and three more, with a '~' in it. Such a name can
// reach a file or folder of any long name, existing or made later.
bool IsShortNameShape(const Text &part)
{
    if (part.find(L'~') == Text::npos)
        return false;
    size_t dot = part.find(L'.');
    if (dot == Text::npos)
        return part.size() <= 8;
    return dot <= 8 && part.find(L'.', dot + 1) == Text::npos && part.size() - dot - 1 <= 3;
}

bool IsSafePart(const Text &part)
{
    if (part.empty() || part == L"." || part == L"..")
        return false;
    wchar_t last = part.back();
    if (last == L'.' || last == L' ')
        return false;
    for (wchar_t ch : part) {
        if (ch < 0x20 || ch == 0x7F || wcschr(L"/:*?\"<>|", ch) != nullptr)
            return false;
    }
    return !IsDeviceName(part) && !IsShortNameShape(part);
}

bool IsSafe(const Text &path)
{
    for (const Text &part : Parts(path)) {
        if (!IsSafePart(part))
            return false;
    }
    return true;
}

// A first part that names what the updater or the console keeps in the
// program folder.
bool IsKeptName(const Text &name)
{
    static const char *const names[] = {
        "UpdateTemp", UPDATE_BACKUP_FOLDER, "QfwUpdate.ini", "QfwUpdate.ini.new",
        "sqlite_err.log", "kv_err.log", UPDATE_INSTALL_MARK, UPDATE_SETTLED_BACKUP_FOLDER,
    };
    // A database's journals and other side files are named after it and
    // rewrite it when it is next opened.
    static const char *const databases[] = {
        "Config.dat", "ProgramLogs.dat", "Firewall.dat", "ProgramsRule.dat",
    };
    for (const char *kept : names) {
        if (SameName(name, Widened(kept)))
            return true;
    }
    for (const char *database : databases) {
        Text kept = Widened(database);
        if (SameName(name, kept) || StartsWithName(name, kept + L"-"))
            return true;
    }
    return false;
}

// A part named as a file an install leaves beside a program file, which
// the next start removes.
bool IsLeftBesideName(const Text &part)
{
    for (const char *suffix : {INSTALL_ASIDE_SUFFIX, INSTALL_WRITING_SUFFIX}) {
        if (EndsWithName(part, Widened(suffix)))
            return true;
    }
    return false;
}

bool IsReserved(const Text &path)
{
    std::vector<Text> parts = Parts(path);
    if (IsKeptName(parts.front()))
        return true;
    for (const Text &part : parts) {
        if (IsLeftBesideName(part))
            return true;
    }
    return false;
}

// The long form of a path whose first parts exist: each existing part as
// the file system names it, the rest as given.
Text ResolvedLongPath(const Text &path)
{
    Text existing = path, rest;
    for (;;) {
        DWORD length = GetLongPathNameW(existing.c_str(), nullptr, 0);
        if (length > 0) {
            Text resolved(length, L'\0');
            length = GetLongPathNameW(existing.c_str(), &resolved[0], length);
            resolved.resize(length);
            return resolved + rest;
        }
        size_t slash = existing.find_last_of(L'\\');
        if (slash == Text::npos || slash == 0)
            return path;
        rest = existing.substr(slash) + rest;
        existing.erase(slash);
    }
}

bool StartsWithAscii(const CString &text, const char *prefix)
{
    CString start = text.Left(static_cast<int>(strlen(prefix)));
    return start.CompareNoCase(prefix) == 0;
}

} // namespace

bool IsSafeReleasePath(const CString &path)
{
    Text characters;
    return ToCharacters(path, characters) && IsSafe(characters);
}

bool IsReservedReleasePath(const CString &path)
{
    Text characters;
    // What is not text reaches no name at all; it is refused as unsafe.
    return ToCharacters(path, characters) && IsReserved(characters);
}

bool IsSoundInstallTarget(const CString &folder, const CString &path)
{
    Text folderText, pathText;
    if (!ToCharacters(folder, folderText) || !ToCharacters(path, pathText))
        return false;
    Text longFolder = ResolvedLongPath(folderText);
    Text target = ResolvedLongPath(folderText + pathText);
    if (!StartsWithName(target, longFolder))
        return false;
    Text relative = target.substr(longFolder.size());
    if (!relative.empty() && relative.front() == L'\\' && longFolder.back() != L'\\')
        relative.erase(0, 1);
    return IsSafe(relative) && !IsReserved(relative);
}

bool IsInstallTarget(const CString &folder, const CString &path)
{
    return path.CompareNoCase("QfwUpdate.ini") == 0 || IsSoundInstallTarget(folder, path);
}

bool IsProgramFileName(const CString &name)
{
    CString lower = name;
    lower.MakeLower();
    return name.Find('\\') < 0 && IsSafeReleasePath(name) && name.GetLength() > 4 &&
           lower.Right(4) == ".exe";
}

bool IsUpdateAddress(const CString &url)
{
    int host = StartsWithAscii(url, "http://") ? 7 : StartsWithAscii(url, "https://") ? 8 : 0;
    if (host == 0 || url.GetLength() == host || url[host] == '/')
        return false;
    for (int i = 0; i < url.GetLength(); ++i) {
        unsigned char ch = static_cast<unsigned char>(url[i]);
        if (ch <= 0x20 || ch == 0x7F)
            return false;
    }
    return true;
}

/*
 * Decides which paths and addresses from a downloaded update description may be used.
 * IsSafeReleasePath walks a path byte by byte and checks each backslash-separated part.
 * IsReservedReleasePath matches lower-cased paths against fixed lists. CReservedPaths adds the
 * short names that FindIn sees in a folder, so that Holds also catches those spellings.
 */
#include "ReleasePath.h"
#include "StringCodePage.h"

#include <windows.h>

#include <cstring>

namespace {

// Names that open a device in any folder, whatever extension follows.
bool IsDeviceName(CString part)
{
    static const char *const devices[] = {
        "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$",
        "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
        "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
    };
    // The name before the first dot is compared without its trailing blanks, so "con .txt" gives
    // "CON" and counts as a device.
    int dot = part.Find('.');
    CString base = dot >= 0 ? part.Left(dot) : part;
    base.TrimRight();
    base.MakeUpper();
    for (const char *device : devices) {
        if (base == device)
            return true;
    }
    return false;
}

bool IsSafePart(const CString &part)
{
    if (part.IsEmpty() || part == "." || part == "..")
        return false;
    TCHAR last = part[part.GetLength() - 1];
    if (last == '.' || last == ' ')
        return false;
    return !IsDeviceName(part);
}

bool IsForbiddenByte(unsigned char ch)
{
    return ch < 0x20 || ch == 0x7F || std::strchr("/:*?\"<>|", ch) != nullptr;
}

CString Lower(CString text)
{
    text.MakeLower();
    return text;
}

bool StartsWith(const CString &text, const CString &prefix)
{
    return text.Left(prefix.GetLength()) == prefix;
}

} // namespace

bool IsSafeReleasePath(const CString &path)
{
    CString part;
    for (int i = 0; i < path.GetLength(); ++i) {
        TCHAR ch = path[i];
        // A lead byte takes its trail byte into the part unchecked. A trail byte equal to a
        // backslash or a forbidden byte therefore neither splits nor rejects the path.
        if (IsStringLeadByte(ch) && i + 1 < path.GetLength()) {
            part += ch;
            part += path[++i];
            continue;
        }
        if (ch == '\\') {
            // A backslash at the start, at the end or doubled leaves an empty part, which rejects
            // the path.
            if (!IsSafePart(part))
                return false;
            part.Empty();
            continue;
        }
        if (IsForbiddenByte(static_cast<unsigned char>(ch)))
            return false;
        part += ch;
    }
    return IsSafePart(part);
}

bool IsReservedReleasePath(const CString &path)
{
    static const char *const folders[] = {"updatetemp", "updateback"};
    static const char *const files[] = {
        "qfwupdate.ini", "sqlite_err.log", "kv_err.log", "updateinstalling",
    };
    // A database's journals and other side files are named after it and
    // rewrite it when it is next opened.
    static const char *const databases[] = {
        "config.dat", "programlogs.dat", "firewall.dat", "programsrule.dat",
    };
    CString lower = Lower(path);
    int slash = lower.Find('\\');
    CString first = slash >= 0 ? lower.Left(slash) : lower;
    for (const char *folder : folders) {
        // Only the first part is matched against the folders, so "UpdateBack\x" is reserved but
        // "a\UpdateBack" is not. Files and databases match only the whole path.
        if (first == folder)
            return true;
    }
    for (const char *file : files) {
        if (lower == file)
            return true;
    }
    for (const char *database : databases) {
        // "config.dat-wal" starts with "config.dat-", so it is reserved.
        if (lower == database || StartsWith(lower, CString(database) + "-"))
            return true;
    }
    return false;
}

void CReservedPaths::FindIn(const CString &folder)
{
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(folder + "*", &data);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        // cAlternateFileName is empty when the entry has no separate short name. Only entries
        // directly in the folder are seen.
        if (data.cAlternateFileName[0] && IsReservedReleasePath(data.cFileName))
            m_shortNames.insert(static_cast<LPCSTR>(Lower(data.cAlternateFileName)));
    } while (FindNextFileA(search, &data));
    FindClose(search);
}

bool CReservedPaths::Holds(const CString &path) const
{
    if (IsReservedReleasePath(path))
        return true;
    int slash = path.Find('\\');
    CString first = Lower(slash >= 0 ? path.Left(slash) : path);
    return m_shortNames.count(static_cast<LPCSTR>(first)) != 0;
}

bool IsProgramFileName(const CString &name)
{
    // The name needs more than four characters, so ".exe" alone is refused.
    return name.Find('\\') < 0 && IsSafeReleasePath(name) && name.GetLength() > 4 &&
           Lower(name).Right(4) == ".exe";
}

bool IsUpdateAddress(const CString &url)
{
    CString lower = Lower(url);
    int host = StartsWith(lower, "http://") ? 7 : StartsWith(lower, "https://") ? 8 : 0;
    if (host == 0 || url.GetLength() == host || url[host] == '/')
        return false;
    for (int i = 0; i < url.GetLength(); ++i) {
        unsigned char ch = static_cast<unsigned char>(url[i]);
        if (ch <= 0x20 || ch == 0x7F)
            return false;
    }
    return true;
}

#include "FolderTree.h"
#include "CFileFind.h"

#include <cstring>

#ifndef QFW_UPDATE_RENAMED_FILE
#define QFW_UPDATE_RENAMED_FILE ""
#endif
const char UPDATE_RENAMED_FILE[] = QFW_UPDATE_RENAMED_FILE;
const char INSTALL_ASIDE_SUFFIX[] = ".qfwold";
const char INSTALL_WRITING_SUFFIX[] = ".qfwnew";

namespace {

CString WithBackslash(const CString &folder)
{
    int length = folder.GetLength();
    return length > 0 && folder[length - 1] == '\\' ? folder : folder + '\\';
}

CString Lower(CString text)
{
    text.MakeLower();
    return text;
}

void ListInto(const CString &root, const CString &prefix, std::vector<CString> &files)
{
    CFileFind finder;
    BOOL more = finder.FindFile(root + prefix + "*.*");
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDots())
            continue;
        if (finder.IsDirectory())
            ListInto(root, prefix + finder.GetFileName() + '\\', files);
        else
            files.push_back(prefix + finder.GetFileName());
    }
}

// Writes the file whole beside the target, on the disk before anything
// renames it; the path written, or empty when that failed.
CString WriteBeside(const CString &file, const CString &target)
{
    CString writing = target + INSTALL_WRITING_SUFFIX;
    if (FileExists(writing) && !RemoveFile(writing))
        return CString();
    if (CopyFileToDisk(file, writing))
        return writing;
    RemoveFile(writing);
    return CString();
}

// Puts a file written beside its target in place with one rename, so that
// the target is never found cut short: it holds its old bytes or all of the
// new ones. A file of the target's name is replaced only when asked.
bool PutInPlace(const CString &writing, const CString &target, bool replace)
{
    DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    return MoveFileExA(writing, target, flags) != FALSE;
}

// The renamed file: the "_" copy is refreshed only while the file under its
// own name exists; otherwise the copy must not overwrite anything.
void CopyRenamedFile(const CString &file, const CString &destination, const CString &name,
                     BOOL *ok)
{
    CString target = destination + name + '_';
    if (FileExists(destination + name)) {
        if (FileExists(target) && !RemoveFile(target))
            return;
    }
    CString writing = WriteBeside(file, target);
    if (!writing.IsEmpty() && PutInPlace(writing, target, false))
        return;
    if (!writing.IsEmpty())
        RemoveFile(writing);
    *ok = FALSE;
}

HANDLE OpenToRead(const CString &path)
{
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

// Whether both files can be read and hold the same bytes.
bool SameBytes(const CString &first, const CString &second)
{
    HANDLE a = OpenToRead(first), b = OpenToRead(second);
    bool same = a != INVALID_HANDLE_VALUE && b != INVALID_HANDLE_VALUE &&
                GetFileSize(a, nullptr) == GetFileSize(b, nullptr);
    const DWORD chunk = 64 * 1024;
    std::vector<char> bufferA(same ? chunk : 0), bufferB(same ? chunk : 0);
    while (same) {
        DWORD readA = 0, readB = 0;
        same = ReadFile(a, bufferA.data(), chunk, &readA, nullptr) &&
               ReadFile(b, bufferB.data(), chunk, &readB, nullptr) && readA == readB &&
               std::memcmp(bufferA.data(), bufferB.data(), readA) == 0;
        if (readA == 0)
            break;
    }
    if (a != INVALID_HANDLE_VALUE)
        CloseHandle(a);
    if (b != INVALID_HANDLE_VALUE)
        CloseHandle(b);
    return same;
}

// Removes a file put aside: now if it is free, otherwise at the next boot,
// and what is still left at the updater's next start.
void RemoveAside(const CString &aside)
{
    if (!RemoveFile(aside))
        MoveFileExA(aside, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// Frees the name of an existing target. A program's own file or a loaded
// library can be neither deleted nor overwritten while it runs, but it can
// be renamed, so the old file is put aside in its folder; *aside names it.
bool MakeRoom(const CString &target, CString &aside)
{
    // One put aside earlier and still in use keeps its name.
    CString candidate = target + INSTALL_ASIDE_SUFFIX;
    for (int i = 1; i < 100 && FileExists(candidate) && !RemoveFile(candidate); ++i)
        candidate.Format("%s.%d%s", static_cast<LPCSTR>(target), i, INSTALL_ASIDE_SUFFIX);
    if (!MoveFileA(target, candidate))
        return false;
    aside = candidate;
    // A read-only file put aside could never be removed.
    ClearReadOnly(aside);
    return true;
}

void CopyFileOver(const CString &file, const CString &target, const CString &name, BOOL *ok,
                  std::vector<CString> *leftAlone)
{
    // A file that holds these bytes already needs nothing: the restore of a
    // file the install could not replace, for one, finds it as it was.
    if (SameBytes(file, target))
        return;
    CString writing = WriteBeside(file, target);
    if (writing.IsEmpty()) {
        *ok = FALSE;
        return;
    }
    if (PutInPlace(writing, target, true))
        return;
    // A file in use cannot be replaced, but it can be renamed: the old file
    // goes aside and the new one takes its name.
    CString aside;
    if (!FileExists(target) || !MakeRoom(target, aside)) {
        RemoveFile(writing);
        // A held idle-time library stays as it is: the system keeps it
        // loaded, and the release works with either.
        if (Lower(name) != "idlewatch.dll")
            *ok = FALSE;
        else if (leftAlone)
            leftAlone->push_back(target);
        return;
    }
    if (PutInPlace(writing, target, false)) {
        RemoveAside(aside);
        return;
    }
    // Nothing is lost: the old file takes its name back.
    RemoveFile(writing);
    MoveFileA(aside, target);
    *ok = FALSE;
}

} // namespace

bool FileExists(const CString &path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

void ClearReadOnly(const CString &path)
{
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(path, attributes & ~FILE_ATTRIBUTE_READONLY);
}

bool RemoveFile(const CString &path)
{
    ClearReadOnly(path);
    return DeleteFileA(path) != FALSE;
}

std::vector<CString> ListTreeFiles(const CString &folder)
{
    std::vector<CString> files;
    ListInto(WithBackslash(folder), "", files);
    return files;
}

CString InstalledName(const CString &name, LPCSTR renamedFile)
{
    if (*renamedFile && Lower(name) == Lower(renamedFile))
        return name + '_';
    return name;
}

bool CopyFileToDisk(const CString &file, const CString &copy)
{
    // A copy that fails part-way, on a full disk, may leave what it wrote:
    // that would keep the disk full for the putting back that follows.
    if (!CopyFileA(file, copy, TRUE)) {
        if (GetLastError() != ERROR_FILE_EXISTS)
            RemoveFile(copy);
        return false;
    }
    // The copy keeps the file's attributes; a read-only one is opened to be
    // flushed only once it is writable, and is made read-only again. A
    // scanner or an indexer may have opened the new file already: it is
    // shared with them.
    DWORD attributes = GetFileAttributesA(copy);
    ClearReadOnly(copy);
    HANDLE written = CreateFileA(copy, GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    bool flushed = written != INVALID_HANDLE_VALUE && FlushFileBuffers(written);
    if (written != INVALID_HANDLE_VALUE)
        flushed = CloseHandle(written) && flushed;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(copy, attributes);
    return flushed;
}

void CopyFileInPlace(const CString &file, const CString &target, BOOL *ok)
{
    CString name = target.Mid(target.ReverseFind('\\') + 1);
    CopyFileOver(file, target, name, ok, nullptr);
}

bool DeleteTree(const CString &folder)
{
    CString root = WithBackslash(folder);
    CFileFind finder;
    BOOL more = finder.FindFile(root + "*.*");
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDots())
            continue;
        if (finder.IsDirectory())
            DeleteTree(finder.GetFilePath());
        else
            RemoveFile(finder.GetFilePath());
    }
    finder.Close();
    CString path = root.Left(root.GetLength() - 1);
    ClearReadOnly(path);
    return RemoveDirectoryA(path) || !FileExists(path);
}

void CopyTree(const CString &source, const CString &destination, BOOL *ok, LPCSTR renamedFile,
              std::vector<CString> *leftAlone)
{
    CreateDirectoryA(destination, nullptr);
    CString target = WithBackslash(destination);
    CFileFind finder;
    BOOL more = finder.FindFile(WithBackslash(source) + "*.*");
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDots())
            continue;
        CString name = finder.GetFileName();
        if (finder.IsDirectory())
            CopyTree(finder.GetFilePath(), target + name, ok, renamedFile, leftAlone);
        else if (InstalledName(name, renamedFile) != name)
            CopyRenamedFile(finder.GetFilePath(), target, name, ok);
        else
            CopyFileOver(finder.GetFilePath(), target + name, name, ok, leftAlone);
    }
}

void RemoveFilesLeftBeside(const CString &folder)
{
    CString root = WithBackslash(folder);
    for (const CString &relative : ListTreeFiles(root)) {
        CString lower = Lower(relative);
        for (const char *suffix : {INSTALL_ASIDE_SUFFIX, INSTALL_WRITING_SUFFIX}) {
            if (lower.Right(static_cast<int>(strlen(suffix))) == suffix)
                RemoveFile(root + relative);
        }
    }
}

void CreatePathFolders(const CString &root, const CString &relative)
{
    CString base = WithBackslash(root);
    for (int slash = relative.Find('\\'); slash >= 0; slash = relative.Find('\\', slash + 1))
        CreateDirectoryA(base + relative.Left(slash), nullptr);
}

#include "FileOpenWatch.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <mutex>

#include "ImportTable.h"

namespace {

std::mutex g_lock;
std::vector<CFileOpenWatch::Call> g_calls;
bool g_watching = false;

void Note(const char *function, LPCSTR path)
{
    std::lock_guard<std::mutex> hold(g_lock);
    // A null path is recorded as "", so each entry always holds a text.
    g_calls.push_back({function, path ? path : ""});
}

// The functions watched, each with the one that stands in for it and the
// address it had in the import table.
typedef HANDLE(WINAPI *CreateFileAProc)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
typedef DWORD(WINAPI *GetFileAttributesAProc)(LPCSTR);
typedef BOOL(WINAPI *GetFileAttributesExAProc)(LPCSTR, GET_FILEEX_INFO_LEVELS, LPVOID);
typedef HANDLE(WINAPI *FindFirstFileAProc)(LPCSTR, LPWIN32_FIND_DATAA);
typedef DWORD(WINAPI *GetFileVersionInfoSizeAProc)(LPCSTR, LPDWORD);
typedef BOOL(WINAPI *GetFileVersionInfoAProc)(LPCSTR, DWORD, DWORD, LPVOID);
typedef HICON(WINAPI *ExtractIconAProc)(HINSTANCE, LPCSTR, UINT);
typedef UINT(WINAPI *ExtractIconExAProc)(LPCSTR, int, HICON *, HICON *, UINT);

CreateFileAProc g_createFile;
GetFileAttributesAProc g_getAttributes;
GetFileAttributesExAProc g_getAttributesEx;
FindFirstFileAProc g_findFirst;
GetFileVersionInfoSizeAProc g_versionSize;
GetFileVersionInfoAProc g_versionInfo;
ExtractIconAProc g_extractIcon;
ExtractIconExAProc g_extractIconEx;

HANDLE WINAPI WatchedCreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                 DWORD disposition, DWORD flags, HANDLE model)
{
    Note("CreateFileA", path);
    return g_createFile(path, access, share, security, disposition, flags, model);
}
DWORD WINAPI WatchedGetFileAttributesA(LPCSTR path)
{
    Note("GetFileAttributesA", path);
    return g_getAttributes(path);
}
BOOL WINAPI WatchedGetFileAttributesExA(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID data)
{
    Note("GetFileAttributesExA", path);
    return g_getAttributesEx(path, level, data);
}
HANDLE WINAPI WatchedFindFirstFileA(LPCSTR path, LPWIN32_FIND_DATAA data)
{
    Note("FindFirstFileA", path);
    return g_findFirst(path, data);
}
DWORD WINAPI WatchedGetFileVersionInfoSizeA(LPCSTR path, LPDWORD handle)
{
    Note("GetFileVersionInfoSizeA", path);
    return g_versionSize(path, handle);
}
BOOL WINAPI WatchedGetFileVersionInfoA(LPCSTR path, DWORD handle, DWORD size, LPVOID block)
{
    Note("GetFileVersionInfoA", path);
    return g_versionInfo(path, handle, size, block);
}
HICON WINAPI WatchedExtractIconA(HINSTANCE instance, LPCSTR path, UINT index)
{
    Note("ExtractIconA", path);
    return g_extractIcon(instance, path, index);
}
UINT WINAPI WatchedExtractIconExA(LPCSTR path, int index, HICON *large, HICON *small, UINT count)
{
    Note("ExtractIconExA", path);
    return g_extractIconEx(path, index, large, small, count);
}
BOOL WINAPI WatchedShellExecuteExA(SHELLEXECUTEINFOA *info)
{
    Note("ShellExecuteExA", info ? info->lpFile : NULL);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}
HINSTANCE WINAPI WatchedShellExecuteA(HWND, LPCSTR, LPCSTR path, LPCSTR, LPCSTR, INT)
{
    Note("ShellExecuteA", path);
    return reinterpret_cast<HINSTANCE>(SE_ERR_ACCESSDENIED);
}

struct Hook {
    const char *name;
    void *watched;
    void **original; // NULL: the call is not passed on
    // What the slot held before patching, written back by the destructor; entries never met in the
    // import table keep NULL and are left alone.
    void *saved;     // the import table's address while watched
};

Hook g_hooks[] = {
    {"CreateFileA", reinterpret_cast<void *>(WatchedCreateFileA), reinterpret_cast<void **>(&g_createFile), NULL},
    {"GetFileAttributesA", reinterpret_cast<void *>(WatchedGetFileAttributesA),
     reinterpret_cast<void **>(&g_getAttributes), NULL},
    {"GetFileAttributesExA", reinterpret_cast<void *>(WatchedGetFileAttributesExA),
     reinterpret_cast<void **>(&g_getAttributesEx), NULL},
    {"FindFirstFileA", reinterpret_cast<void *>(WatchedFindFirstFileA), reinterpret_cast<void **>(&g_findFirst),
     NULL},
    {"GetFileVersionInfoSizeA", reinterpret_cast<void *>(WatchedGetFileVersionInfoSizeA),
     reinterpret_cast<void **>(&g_versionSize), NULL},
    {"GetFileVersionInfoA", reinterpret_cast<void *>(WatchedGetFileVersionInfoA),
     reinterpret_cast<void **>(&g_versionInfo), NULL},
    {"ExtractIconA", reinterpret_cast<void *>(WatchedExtractIconA), reinterpret_cast<void **>(&g_extractIcon),
     NULL},
    {"ExtractIconExA", reinterpret_cast<void *>(WatchedExtractIconExA),
     reinterpret_cast<void **>(&g_extractIconEx), NULL},
    {"ShellExecuteExA", reinterpret_cast<void *>(WatchedShellExecuteExA), NULL, NULL},
    {"ShellExecuteA", reinterpret_cast<void *>(WatchedShellExecuteA), NULL, NULL},
};

} // namespace

CFileOpenWatch::CFileOpenWatch()
{
    std::lock_guard<std::mutex> hold(g_lock);
    // A watch made while another is active leaves the slots and the record untouched and restores
    // nothing at its end.
    if (g_watching)
        return;
    g_watching = m_watching = true;
    g_calls.clear();
    ForEachImport(GetModuleHandleA(NULL), [](const char *name, void **slot) {
        for (Hook &hook : g_hooks) {
            if (std::strcmp(name, hook.name) != 0)
                continue;
            hook.saved = *slot;
            if (hook.original)
                *hook.original = *slot;
            WriteImportSlot(slot, hook.watched);
        }
    });
}

CFileOpenWatch::~CFileOpenWatch()
{
    if (!m_watching)
        return;
    // The slots are restored before the flag is cleared, so a new watch cannot patch slots this
    // one is still writing back.
    ForEachImport(GetModuleHandleA(NULL), [](const char *name, void **slot) {
        for (Hook &hook : g_hooks) {
            if (std::strcmp(name, hook.name) == 0 && hook.saved)
                WriteImportSlot(slot, hook.saved);
        }
    });
    std::lock_guard<std::mutex> hold(g_lock);
    // The record is kept after the watch ends; a new watch clears it.
    g_watching = false;
}

std::vector<CFileOpenWatch::Call> CFileOpenWatch::Calls() const
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_calls;
}

std::vector<CFileOpenWatch::Call> CFileOpenWatch::CallsNaming(const std::string &path) const
{
    std::vector<Call> naming;
    for (const Call &call : Calls()) {
        // The whole path is matched without regard to case, so "a.txt" matches "A.TXT" but not
        // "dir\a.txt".
        if (lstrcmpiA(call.path.c_str(), path.c_str()) == 0)
            naming.push_back(call);
    }
    return naming;
}

void CFileOpenWatch::Clear()
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_calls.clear();
}

std::string DescribeCalls(const std::vector<CFileOpenWatch::Call> &calls)
{
    std::string text;
    for (const CFileOpenWatch::Call &call : calls)
        text += call.function + "(\"" + call.path + "\") ";
    return text;
}

// Each entry pairs a path with its last part, the name alone.
const NotLocalPath kNotLocalPaths[5] = {
    {"wsclient.exe", "wsclient.exe"},
    {"tools\\wsclient.exe", "wsclient.exe"},
    {"\\\\127.0.0.1\\share\\wsclient.exe", "wsclient.exe"},
    {"\\\\.\\NUL", "NUL"},
    {"C:\\Temp\\CON.exe", "CON.exe"},
};

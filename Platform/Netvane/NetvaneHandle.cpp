#include "NetvaneHandle.h"

#include <winternl.h>
#include <string>

namespace {

// The position of a device handle: a tag above the 32 bits of the state,
// far beyond where any file is read, and within what every file system
// allows a position to be. The console's flag is the low word's top bit,
// which no block generation reaches.
constexpr ULONGLONG kPositionTag = 0xA5ull << 32;
constexpr DWORD kConsoleBit = 0x80000000u;

bool StorePosition(HANDLE handle, const NetvaneHandleState &state)
{
    LARGE_INTEGER position;
    const DWORD low = state.BlockGeneration | (state.ConsoleMapped ? kConsoleBit : 0);
    position.QuadPart = static_cast<LONGLONG>(kPositionTag | low);
    return SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) != FALSE;
}

typedef NTSTATUS(NTAPI *QueryFileProc)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);

// The system's own query of a file, found once; the programs that link the
// emulator import nothing beyond the documented system libraries.
QueryFileProc QueryFile()
{
    static QueryFileProc query; // plain data: no initialisation at load
    if (!query)
        query = reinterpret_cast<QueryFileProc>(
            reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationFile")));
    return query;
}

// Fails on a closed handle and on any object that is not a file, and
// never waits, whatever the object. Every device call asks it, so it is
// asked in one call of the system (moving the position asks two).
bool ReadPosition(HANDLE handle, NetvaneHandleState &state)
{
    IO_STATUS_BLOCK io;
    LARGE_INTEGER position = {}; // FILE_POSITION_INFORMATION
    QueryFileProc query = QueryFile();
    if (!query || !NT_SUCCESS(query(handle, &io, &position, sizeof position, FilePositionInformation)))
        return false;
    const ULONGLONG value = static_cast<ULONGLONG>(position.QuadPart);
    if ((value & ~0xFFFFFFFFull) != kPositionTag)
        return false;
    const DWORD low = static_cast<DWORD>(value);
    state.BlockGeneration = low & ~kConsoleBit;
    state.ConsoleMapped = (low & kConsoleBit) ? 1 : 0;
    return true;
}

// The path of the module that holds this code, however long.
bool ThisModulePath(std::wstring &path)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&CreateNetvaneHandle), &module))
        return false;
    for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
        path.resize(size);
        DWORD length = GetModuleFileNameW(module, &path[0], size);
        if (length == 0)
            return false;
        if (length < size) {
            path.resize(length);
            return true;
        }
    }
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
}

} // namespace

// Opened for its attributes only: no data is read or written, and no
// sharing is denied to anyone, the module's own loader included.
HANDLE CreateNetvaneHandle()
{
    std::wstring path;
    if (!ThisModulePath(path))
        return INVALID_HANDLE_VALUE;
    HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return INVALID_HANDLE_VALUE;
    if (!StorePosition(handle, NetvaneHandleState())) {
        DWORD error = GetLastError();
        CloseHandle(handle);
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

CNetvaneHandleView::CNetvaneHandleView(HANDLE handle) : m_handle(handle), m_open(false), m_state(), m_read()
{
    m_open = handle && handle != INVALID_HANDLE_VALUE && ReadPosition(handle, m_read);
    m_state = m_read;
}

// The call's result is in the last error by now, and stays there.
CNetvaneHandleView::~CNetvaneHandleView()
{
    if (!m_open || (m_state.BlockGeneration == m_read.BlockGeneration &&
                    m_state.ConsoleMapped == m_read.ConsoleMapped))
        return;
    DWORD error = GetLastError();
    StorePosition(m_handle, m_state);
    SetLastError(error);
}

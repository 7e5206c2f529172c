/*
 * Builds Winsock test catalogs in the registry under HKEY_LOCAL_MACHINE. MakeItem turns a
 * CatalogEntryParams and a library path into a PackedCatalogItem, and WriteItem stores it as a
 * binary value under a numbered subkey of the catalog key. WriteBaseCatalog and
 * WriteInstalledCatalog first Clear, then write entries 1 and 2; WriteInstalledCatalog also fills
 * the provider key with the provider path and the next provider of each entry id.
 * CSystemBaseProvider lays the base provider DLL into the system folder, or moves it aside, for as
 * long as the object lives, and its destructor undoes only the step that succeeded.
 */
#include "CatalogFixture.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include "ProviderKey.h"

namespace {

// ChainLength BASE_PROTOCOL marks both as base entries, which CatalogItemServes accepts. Their
// chain entries are all zero.
const CatalogEntryParams kTcp = {FIXTURE_TCP_ENTRY_ID, AF_INET, SOCK_STREAM, IPPROTO_TCP, BASE_PROTOCOL, {}, 0x20066};
const CatalogEntryParams kUdp = {FIXTURE_UDP_ENTRY_ID, AF_INET, SOCK_DGRAM, IPPROTO_UDP, BASE_PROTOCOL, {}, 0x20609};

// Always enumerates index 0, because each delete shifts the remaining subkeys down. Stopping at
// the first failed delete keeps a subkey that cannot be removed from looping forever. The key
// itself stays, and a missing key does nothing.
void DeleteTree(HKEY root, const char *path)
{
    HKEY key;
    if (RegOpenKeyExA(root, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    char name[MAX_PATH];
    while (RegEnumKeyA(key, 0, name, sizeof name) == ERROR_SUCCESS) {
        if (RegDeleteKeyA(key, name) != ERROR_SUCCESS)
            break;
    }
    RegCloseKey(key);
}

// Creates the key path under HKEY_LOCAL_MACHINE when it is absent. The key is closed whether or
// not the value was set.
bool WriteValue(const char *keyPath, const char *name, DWORD type, const void *data, DWORD size)
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    LONG status = RegSetValueExA(key, name, 0, type, static_cast<const BYTE *>(data), size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

} // namespace

PackedCatalogItem CCatalogFixture::MakeItem(const CatalogEntryParams &params, const char *libraryPath)
{
    PackedCatalogItem item;
    // Zero-filling leaves every unset field zero, including the bytes past each string's NUL;
    // lstrcpynA truncates a long path to leave room for the NUL.
    memset(&item, 0, sizeof item);
    lstrcpynA(item.LibraryPath, libraryPath, sizeof item.LibraryPath);
    WSAPROTOCOL_INFOW &info = item.ProtocolInfo;
    info.dwServiceFlags1 = params.ServiceFlags1;
    info.dwCatalogEntryId = params.CatalogEntryId;
    info.ProtocolChain.ChainLen = params.ChainLength;
    // Copies the whole MAX_PROTOCOL_CHAIN array, whatever ChainLength says.
    memcpy(info.ProtocolChain.ChainEntries, params.ChainEntries, sizeof params.ChainEntries);
    info.iVersion = 2;
    info.iAddressFamily = params.AddressFamily;
    info.iMaxSockAddr = sizeof(sockaddr_in);
    info.iMinSockAddr = sizeof(sockaddr_in);
    info.iSocketType = params.SocketType;
    info.iProtocol = params.Protocol;
    // For id 1001 this gives L"Fixture entry 1001".
    swprintf(info.szProtocol, WSAPROTOCOL_LEN, L"Fixture entry %u", static_cast<unsigned>(params.CatalogEntryId));
    return item;
}

const CatalogEntryParams &CCatalogFixture::TcpSpec()
{
    return kTcp;
}

const CatalogEntryParams &CCatalogFixture::UdpSpec()
{
    return kUdp;
}

void CCatalogFixture::Clear()
{
    DeleteTree(HKEY_LOCAL_MACHINE, WINSOCK_CATALOG_KEY);
    // Errors are ignored, so Clear on an empty machine is harmless.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, PROVIDER_KEY);
}

bool CCatalogFixture::HasEntries()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, WINSOCK_CATALOG_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    char name[MAX_PATH];
    const bool has = RegEnumKeyA(key, 0, name, sizeof name) == ERROR_SUCCESS;
    RegCloseKey(key);
    return has;
}

bool CCatalogFixture::WriteItem(unsigned number, const PackedCatalogItem &item)
{
    char keyPath[MAX_PATH + 16];
    // Pads the number to 12 digits, so 1 becomes "000000000001". This keeps the text order of key
    // names equal to numeric order, which the sort in ReadWinsockCatalog relies on.
    sprintf(keyPath, "%s\\%012u", WINSOCK_CATALOG_KEY, number);
    return WriteValue(keyPath, WINSOCK_CATALOG_ITEM_VALUE, REG_BINARY, &item, sizeof item);
}

bool CCatalogFixture::WriteBaseCatalog(const char *baseLibrary)
{
    Clear();
    // && stops at the first failed write, so a failure can leave entry 1 alone.
    return WriteItem(1, MakeItem(kTcp, baseLibrary)) && WriteItem(2, MakeItem(kUdp, baseLibrary));
}

bool CCatalogFixture::WriteInstalledCatalog(const char *provider, const char *baseLibrary)
{
    Clear();
    // The next-provider values are named by entry id ("1001", "1002") and hold the base library.
    return WriteItem(1, MakeItem(kTcp, provider)) && WriteItem(2, MakeItem(kUdp, provider)) &&
           WriteValue(PROVIDER_KEY, PROVIDER_PATH_VALUE, REG_SZ, provider, strlen(provider)) &&
           WriteNextProvider(kTcp.CatalogEntryId, baseLibrary) && WriteNextProvider(kUdp.CatalogEntryId, baseLibrary);
}

// Written as the installer writes strings: without the terminating NUL.
bool CCatalogFixture::WriteNextProvider(DWORD catalogEntryId, const char *path)
{
    // 16 bytes hold any 32-bit unsigned value in decimal (at most 10 digits plus NUL).
    char name[16];
    sprintf(name, "%u", static_cast<unsigned>(catalogEntryId));
    return WriteValue(PROVIDER_KEY, name, REG_SZ, path, strlen(path));
}

// False when the provider key cannot be opened or has no such value.
bool CCatalogFixture::DeleteNextProvider(DWORD catalogEntryId)
{
    char name[16];
    sprintf(name, "%u", static_cast<unsigned>(catalogEntryId));
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, PROVIDER_KEY, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return false;
    LONG status = RegDeleteValueA(key, name);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

std::string CCatalogFixture::ProgramFolder()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return std::string();
    std::string folder(path, length);
    // Keeps everything up to and including the last backslash. With no backslash, npos + 1 wraps
    // to 0 and the result is empty.
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

CSystemBaseProvider::CSystemBaseProvider(bool present) : m_laid(false), m_movedAside(false)
{
    char path[MAX_PATH] = "";
    // If expansion fails, path stays empty and the file calls below fail.
    ExpandEnvironmentStringsA(WINSOCK_SYSTEM_BASE_PROVIDER, path, sizeof path);
    m_path = path;
    if (present) {
        const std::string built = CCatalogFixture::ProgramFolder() + "TcpipBase.dll";
        // With fail-if-exists TRUE, m_laid is true only when this object created the file, so a
        // DLL already there is never deleted by the destructor.
        m_laid = CopyFileA(built.c_str(), m_path.c_str(), TRUE) != FALSE;
    } else {
        // Replaces any earlier ".aside" file; m_movedAside records whether there is anything to
        // move back.
        m_movedAside = MoveFileExA(m_path.c_str(), (m_path + ".aside").c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
    }
}

CSystemBaseProvider::~CSystemBaseProvider()
{
    if (m_laid)
        DeleteFileA(m_path.c_str());
    if (m_movedAside)
        MoveFileExA((m_path + ".aside").c_str(), m_path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

bool CSystemBaseProvider::Present() const
{
    // True for any existing file or folder at the path.
    return GetFileAttributesA(m_path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The provider's part of the installer: the Winsock catalog walk and the
// provider's service key.
#include "Installer.h"

#include <stdio.h>
#include <string.h>

#include "OsVersion.h"
#include "PathText.h"
#include "ProviderProbe.h"

namespace {

const char kDefaultSkinName[] = "Skins\\Default\\";
const char kSkinNameValue[] = "SkinName";
const char kProviderFileName[] = "QFW.DLL";

// The name under which an entry's former library is saved: its catalog
// entry ID in decimal.
void SavedPathName(const PackedCatalogItem &item, char (&name)[16])
{
    sprintf(name, "%u", static_cast<unsigned>(item.ProtocolInfo.dwCatalogEntryId));
}

bool IsBaseInternetEntry(const PackedCatalogItem &item)
{
    return item.ProtocolInfo.ProtocolChain.ChainLen == BASE_PROTOCOL &&
           item.ProtocolInfo.iAddressFamily == AF_INET;
}

// The path stored in an entry, when it is terminated within its field.
bool ItemPathIsTerminated(const PackedCatalogItem &item)
{
    return memchr(item.LibraryPath, '\0', sizeof item.LibraryPath) != nullptr;
}

// Replaces the entry's path, zero-filled to the end of the field, so that an
// entry whose original path was zero-filled comes back byte for byte.
void SetItemPath(PackedCatalogItem &item, LPCSTR path)
{
    memset(item.LibraryPath, 0, sizeof item.LibraryPath);
    lstrcpynA(item.LibraryPath, path, sizeof item.LibraryPath);
}

// True when the path names this provider's library, wherever it lies: saving
// such a path as an entry's original would make the provider chain to itself.
bool NamesProvider(LPCSTR path, LPCSTR providerPath)
{
    return lstrcmpiA(path, providerPath) == 0 || lstrcmpiA(GetFileNameFromPath(path, true), kProviderFileName) == 0;
}

int ReadSavedPath(LPCSTR savedName, char (&path)[MAX_PATH])
{
    return CInstaller::ReadRegValue(savedName, path, sizeof path, HKEY_LOCAL_MACHINE, PROVIDER_KEY, REG_SZ);
}

bool SavedValueExists(LPCSTR savedName)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, PROVIDER_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    bool exists = RegQueryValueExA(key, savedName, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return exists;
}

// Whether Winsock could start the library as an entry's base provider: it
// maps as a DLL of this machine and exports WSPStartup, and it is no copy of
// this provider under another name (which exports SpiIoControl too, and
// would chain to itself). The library is mapped without running its code or
// loading what it imports. A path that names no such library, written into
// an entry, makes every socket of that entry fail.
bool LoadsAsBaseProvider(LPCSTR path)
{
    char expanded[MAX_PATH];
    const DWORD length = ExpandEnvironmentStringsA(path, expanded, sizeof expanded);
    if (length == 0 || length > sizeof expanded)
        return false;
    HMODULE library = LoadLibraryExA(expanded, nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (!library)
        return false;
    const bool provider =
        GetProcAddress(library, "WSPStartup") != nullptr && GetProcAddress(library, "SpiIoControl") == nullptr;
    FreeLibrary(library);
    return provider;
}

// What is saved for an entry: nothing, or a library the entry can load
// again, or something else (another type, an empty or too long text, the
// provider itself, a file that is missing or is no base provider), which
// written back would leave the entry broken.
enum SavedOriginal { SAVED_NONE, SAVED_USABLE, SAVED_UNUSABLE };

SavedOriginal ReadSavedOriginal(LPCSTR savedName, LPCSTR providerPath, char (&path)[MAX_PATH])
{
    if (!SavedValueExists(savedName))
        return SAVED_NONE;
    if (!ReadSavedPath(savedName, path) || path[0] == '\0' || NamesProvider(path, providerPath) ||
        !LoadsAsBaseProvider(path))
        return SAVED_UNUSABLE;
    return SAVED_USABLE;
}

bool SameProvider(const GUID &a, const GUID &b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

// An entry's item, read whole, with its path ended within its field.
bool ReadCatalogItem(HKEY entry, PackedCatalogItem &item)
{
    DWORD size = sizeof item;
    return RegQueryValueExA(entry, WINSOCK_CATALOG_ITEM_VALUE, nullptr, nullptr, reinterpret_cast<BYTE *>(&item),
                            &size) == ERROR_SUCCESS &&
           size == sizeof item && ItemPathIsTerminated(item);
}

} // namespace

CInstaller::CInstaller()
{
    m_providerPath[0] = '\0';
}

int CInstaller::GetProviderPath(char *path)
{
    char buffer[MAX_PATH];
    if (!ReadRegValue(PROVIDER_PATH_VALUE, buffer, sizeof buffer, HKEY_LOCAL_MACHINE, PROVIDER_KEY, REG_SZ))
        return 0;
    if (path)
        lstrcpynA(path, buffer, MAX_PATH);
    return 1;
}

int CInstaller::GetSkinName(char *name)
{
    return ReadRegValue(kSkinNameValue, name, MAX_PATH, HKEY_LOCAL_MACHINE, PROVIDER_KEY, REG_SZ);
}

int CInstaller::SetSkinName(LPCSTR name)
{
    return WriteString(HKEY_LOCAL_MACHINE, PROVIDER_KEY, kSkinNameValue, name);
}

int CInstaller::InstallProvider(LPCSTR providerPath)
{
    if (GetProviderPath(nullptr))
        return INSTALL_ERR_ALREADY_INSTALLED;
    // A path that does not fit an entry's field could not be written whole.
    if (lstrlenA(providerPath) >= MAX_PATH)
        return INSTALL_ERR_WRITE_ITEM;
    lstrcpynA(m_providerPath, providerPath, sizeof m_providerPath);
    FindBaseLibraries();
    int result = WalkCatalog(CATALOG_CHECK_INSTALL, FALSE, nullptr);
    if (result != INSTALL_OK)
        return result;

    EntryNames changed;
    result = WalkCatalog(CATALOG_INSTALL, FALSE, &changed);
    if (result == INSTALL_OK && !WriteString(HKEY_LOCAL_MACHINE, PROVIDER_KEY, PROVIDER_PATH_VALUE, m_providerPath))
        result = INSTALL_ERR_REG_WRITE;
    if (result == INSTALL_OK && !SetSkinName(kDefaultSkinName))
        result = INSTALL_ERR_REG_WRITE;
    if (result != INSTALL_OK)
        UndoInstall(changed);
    return result;
}

// A half-done install would leave entries loading the provider with no
// PathName, which uninstall refuses and the next install would save as
// originals. Put back what was changed; drop the key only when all of it
// came back, so that no saved original is lost.
void CInstaller::UndoInstall(const EntryNames &changed)
{
    HKEY catalog;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, WINSOCK_CATALOG_KEY, 0, KEY_READ, &catalog) != ERROR_SUCCESS)
        return;
    bool restored = true;
    for (const std::string &name : changed) {
        if (PatchCatalogEntry(catalog, name.c_str(), CATALOG_UNINSTALL, FALSE) != INSTALL_OK)
            restored = false;
    }
    RegCloseKey(catalog);
    if (restored)
        DeleteRegValue(HKEY_LOCAL_MACHINE, PROVIDER_KEY, nullptr);
}

// Entries left naming the provider are put back whether or not an install
// finished, PathName written: an install that broke off between its writes
// leaves a catalog whose sockets all fail, and this is the way out of it.
int CInstaller::UninstallProvider()
{
    const bool installed = GetProviderPath(m_providerPath) != 0;
    if (!installed)
        m_providerPath[0] = '\0';
    FindBaseLibraries();
    const bool walked = WalkCatalog(CATALOG_CHECK_UNINSTALL, FALSE, nullptr) == INSTALL_OK &&
                        PatchCatalog(CATALOG_UNINSTALL, FALSE) == INSTALL_OK;
    if (!installed) {
        if (walked)
            DeleteRegValue(HKEY_LOCAL_MACHINE, PROVIDER_KEY, nullptr); // what that install saved
        return INSTALL_ERR_NOT_INSTALLED;
    }
    if (!walked)
        return 1;
    if (!DeleteRegValue(HKEY_LOCAL_MACHINE, PROVIDER_KEY, nullptr))
        return INSTALL_ERR_DELETE_KEY;
    return INSTALL_OK;
}

int CInstaller::RecheckProvider()
{
    if (GetOsKind() != OS_KIND_XP_OR_LATER || !GetProviderPath(nullptr))
        return 0;
    return PatchCatalog(CATALOG_INSTALL, TRUE) == INSTALL_OK;
}

int CInstaller::PatchCatalog(int mode, BOOL reapply)
{
    return WalkCatalog(mode, reapply, nullptr);
}

int CInstaller::WalkCatalog(int mode, BOOL reapply, EntryNames *changed)
{
    HKEY catalog;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, WINSOCK_CATALOG_KEY, 0, KEY_READ, &catalog) != ERROR_SUCCESS)
        return INSTALL_ERR_CATALOG_KEY;

    int result = INSTALL_OK;
    char name[MAX_PATH];
    for (DWORD index = 0; result == INSTALL_OK; ++index) {
        LONG status = RegEnumKeyA(catalog, index, name, sizeof name);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS) {
            // Any other failure leaves entries unseen: not a finished walk.
            result = INSTALL_ERR_CATALOG_KEY;
            break;
        }
        result = PatchCatalogEntry(catalog, name, mode, reapply);
        if (changed && result == INSTALL_OK)
            changed->push_back(name);
    }
    RegCloseKey(catalog);
    return result;
}

int CInstaller::PatchCatalogEntry(HKEY catalog, LPCSTR entryName, int mode, BOOL reapply)
{
    HKEY entry;
    if (RegOpenKeyExA(catalog, entryName, 0, KEY_ALL_ACCESS, &entry) != ERROR_SUCCESS)
        return INSTALL_ERR_CATALOG_KEY;

    PackedCatalogItem item;
    int result = ReadCatalogItem(entry, item) ? PatchEntryItem(entry, item, mode, reapply) : INSTALL_ERR_CATALOG_ITEM;
    RegCloseKey(entry);
    return result;
}

// The libraries each provider's base entries load without this one, from
// the entries that name them still, or from the usable originals saved for
// those that name this one.
void CInstaller::FindBaseLibraries()
{
    m_baseLibraries.clear();
    m_started.clear();
    HKEY catalog;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, WINSOCK_CATALOG_KEY, 0, KEY_READ, &catalog) != ERROR_SUCCESS)
        return;
    char name[MAX_PATH];
    for (DWORD index = 0; RegEnumKeyA(catalog, index, name, sizeof name) == ERROR_SUCCESS; ++index) {
        HKEY entry;
        if (RegOpenKeyExA(catalog, name, 0, KEY_READ, &entry) != ERROR_SUCCESS)
            continue;
        PackedCatalogItem item;
        const bool read = ReadCatalogItem(entry, item);
        RegCloseKey(entry);
        if (!read || item.ProtocolInfo.ProtocolChain.ChainLen != BASE_PROTOCOL)
            continue;
        char library[MAX_PATH];
        lstrcpynA(library, item.LibraryPath, sizeof library);
        if (NamesProvider(library, m_providerPath)) {
            char savedName[16];
            SavedPathName(item, savedName);
            if (ReadSavedOriginal(savedName, m_providerPath, library) != SAVED_USABLE)
                continue;
        }
        if (library[0] != '\0' && !IsBaseLibrary(item.ProtocolInfo.ProviderId, library) &&
            LoadsAsBaseProvider(library))
            m_baseLibraries.push_back(BaseLibrary{item.ProtocolInfo.ProviderId, library});
    }
    RegCloseKey(catalog);
}

// Whether the library is known already as one of the provider's.
bool CInstaller::IsBaseLibrary(const GUID &provider, LPCSTR path) const
{
    for (const BaseLibrary &base : m_baseLibraries)
        if (SameProvider(base.Provider, provider) && lstrcmpiA(base.Path.c_str(), path) == 0)
            return true;
    return false;
}

// The first library that other entries of the provider load and that starts
// for this entry; empty when none is known.
std::string CInstaller::StartingBaseLibraryOf(const GUID &provider, DWORD entryId) const
{
    for (const BaseLibrary &base : m_baseLibraries)
        if (SameProvider(base.Provider, provider) && Starts(base.Path.c_str(), entryId))
            return base.Path;
    return std::string();
}

// What an entry loads without the provider: its saved original when that is
// a library it can load; for an entry that names the provider without one,
// the library other entries of its provider load, else the system's own
// base provider, so that it never stays without a library to chain to.
// Each candidate must have started as the entry's base provider; one that
// does not leaves the entry to the next. Empty for an entry that names
// another library and has nothing saved, and for one that names the
// provider when none of those would start.
std::string CInstaller::OriginalOf(const PackedCatalogItem &item, LPCSTR savedName) const
{
    const DWORD entryId = item.ProtocolInfo.dwCatalogEntryId;
    char saved[MAX_PATH];
    if (ReadSavedOriginal(savedName, m_providerPath, saved) == SAVED_USABLE && Starts(saved, entryId))
        return saved;
    if (!NamesProvider(item.LibraryPath, m_providerPath))
        return std::string();
    const std::string sibling = StartingBaseLibraryOf(item.ProtocolInfo.ProviderId, entryId);
    if (!sibling.empty())
        return sibling;
    if (LoadsAsBaseProvider(WINSOCK_SYSTEM_BASE_PROVIDER) && Starts(WINSOCK_SYSTEM_BASE_PROVIDER, entryId))
        return WINSOCK_SYSTEM_BASE_PROVIDER;
    return std::string();
}

// A walk that checks first and then writes asks the same of each entry
// twice: the start of a library for an entry is tried once per walk pair.
bool CInstaller::Starts(LPCSTR path, DWORD entryId) const
{
    const std::string key = std::to_string(entryId) + ":" + path;
    auto known = m_started.find(key);
    if (known == m_started.end())
        known = m_started.emplace(key, StartsAsBaseProvider(path, entryId)).first;
    return known->second;
}

// An entry that names the provider and has no library to chain to or to get
// back could neither be installed nor uninstalled without breaking its
// sockets.
bool CInstaller::LacksOriginal(const PackedCatalogItem &item, LPCSTR savedName) const
{
    return NamesProvider(item.LibraryPath, m_providerPath) && OriginalOf(item, savedName).empty();
}

int CInstaller::PatchEntryItem(HKEY entry, PackedCatalogItem &item, int mode, BOOL reapply)
{
    if (!IsBaseInternetEntry(item))
        return INSTALL_OK;

    char savedName[16];
    SavedPathName(item, savedName);
    if (reapply) {
        ReapplyEntry(entry, item, savedName);
        return INSTALL_OK;
    }
    if (mode == CATALOG_INSTALL)
        return InstallEntry(entry, item, savedName);
    if (mode == CATALOG_UNINSTALL)
        return UninstallEntry(entry, item, savedName);
    // The checks: what the install or the uninstall of the entry would meet.
    if (!LacksOriginal(item, savedName))
        return INSTALL_OK;
    return mode == CATALOG_CHECK_INSTALL ? INSTALL_ERR_SAVE_ORIGINAL : INSTALL_ERR_WRITE_ITEM;
}

// Windows sets an entry back to the library it named before; such an entry
// loads the provider again. The provider path comes from the registry, since
// this object may never have installed anything.
void CInstaller::ReapplyEntry(HKEY entry, PackedCatalogItem &item, LPCSTR savedName)
{
    char saved[MAX_PATH];
    char providerPath[MAX_PATH];
    if (!ReadSavedPath(savedName, saved) || lstrcmpiA(saved, item.LibraryPath) != 0 ||
        !GetProviderPath(providerPath))
        return;
    SetItemPath(item, providerPath);
    WriteCatalogItem(entry, item);
}

// An entry that already loads the provider, left so by an install that
// broke off or by another program, gets the original it has to chain to.
int CInstaller::InstallEntry(HKEY entry, PackedCatalogItem &item, LPCSTR savedName)
{
    if (LacksOriginal(item, savedName))
        return INSTALL_ERR_SAVE_ORIGINAL;
    const std::string original =
        NamesProvider(item.LibraryPath, m_providerPath) ? OriginalOf(item, savedName) : std::string(item.LibraryPath);
    if (!WriteString(HKEY_LOCAL_MACHINE, PROVIDER_KEY, savedName, original.c_str()))
        return INSTALL_ERR_SAVE_ORIGINAL;
    SetItemPath(item, m_providerPath);
    return WriteCatalogItem(entry, item) ? INSTALL_OK : INSTALL_ERR_WRITE_ITEM;
}

// An entry whose original cannot be written back, or that names the
// provider with no library to load in its place, keeps loading the provider;
// the walk stops so that the key with every saved original stays.
int CInstaller::UninstallEntry(HKEY entry, PackedCatalogItem &item, LPCSTR savedName)
{
    const std::string original = OriginalOf(item, savedName);
    if (original.empty())
        return NamesProvider(item.LibraryPath, m_providerPath) ? INSTALL_ERR_WRITE_ITEM : INSTALL_OK;
    SetItemPath(item, original.c_str());
    return WriteCatalogItem(entry, item) ? INSTALL_OK : INSTALL_ERR_WRITE_ITEM;
}

int CInstaller::WriteCatalogItem(HKEY entry, const PackedCatalogItem &item)
{
    return RegSetValueExA(entry, WINSOCK_CATALOG_ITEM_VALUE, 0, REG_BINARY, reinterpret_cast<const BYTE *>(&item),
                          sizeof item) == ERROR_SUCCESS;
}

// The install switches end to end: after "-fzinstall" on a catalog of base
// entries, Winsock's part (the catalog router) loads QFW.DLL for them and
// QFW.DLL chains to the library each entry named before; after
// "-fzuninstall" the router loads that library directly again. Each look at
// the catalog is a fresh child process, as a program started afterwards.
#include <winsock2.h>
#include <windows.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <string>

#include "CatalogFixture.h"
#include "CatalogRouter.h"
#include "InstallSwitches.h"
#include "Installer.h"
#include "ProviderProbe.h"

namespace {

const char kRouteSwitch[] = "--route";

enum RouteResult {
    ROUTE_TCP_CARRIED = 1,
    ROUTE_UDP_CARRIED = 2,
    ROUTE_PROVIDER_LOADED = 4,
    ROUTE_BASE_LOADED = 8,
    ROUTE_NO_CATALOG = 256,
};

sockaddr *Name(sockaddr_in &address)
{
    return reinterpret_cast<sockaddr *>(&address);
}

sockaddr_in LoopbackOf(SOCKET s)
{
    sockaddr_in address = {};
    int length = sizeof address;
    getsockname(s, Name(address), &length);
    return address;
}

sockaddr_in Loopback()
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool CarryTcp(CCatalogRouter &router)
{
    SOCKET listener = router.Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = Loopback();
    if (router.Bind(listener, Name(address), sizeof address) || router.Listen(listener, 1))
        return false;
    address = LoopbackOf(listener);
    SOCKET client = router.Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (router.Connect(client, Name(address), sizeof address))
        return false;
    SOCKET server = router.Accept(listener, nullptr, nullptr);
    char buffer[8] = {};
    bool carried = server != INVALID_SOCKET && router.Send(client, "ping", 4) == 4 &&
                   router.Recv(server, buffer, sizeof buffer) == 4 && strcmp(buffer, "ping") == 0;
    router.CloseSocket(server);
    router.CloseSocket(client);
    router.CloseSocket(listener);
    return carried;
}

bool CarryUdp(CCatalogRouter &router)
{
    SOCKET receiver = router.Socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in address = Loopback();
    if (router.Bind(receiver, Name(address), sizeof address))
        return false;
    address = LoopbackOf(receiver);
    SOCKET sender = router.Socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    char buffer[8] = {};
    bool carried = router.SendTo(sender, "pong", 4, Name(address), sizeof address) == 4 &&
                   router.RecvFrom(receiver, buffer, sizeof buffer, nullptr, nullptr) == 4 &&
                   strcmp(buffer, "pong") == 0;
    router.CloseSocket(sender);
    router.CloseSocket(receiver);
    return carried;
}

// Child mode: traffic through the catalog as it stands, and which
// libraries served it.
int Route()
{
    int result = 0;
    {
        CCatalogRouter router;
        if (!router.Load())
            return ROUTE_NO_CATALOG;
        if (CarryTcp(router))
            result |= ROUTE_TCP_CARRIED;
        if (CarryUdp(router))
            result |= ROUTE_UDP_CARRIED;
        if (GetModuleHandleA("QFW.DLL"))
            result |= ROUTE_PROVIDER_LOADED;
        if (GetModuleHandleA("TcpipBase.dll"))
            result |= ROUTE_BASE_LOADED;
    }
    return result;
}

DWORD RouteInChild()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string command = std::string("\"") + path + "\" " + kRouteSwitch;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 0xFFFFFFFF;
    DWORD exitCode = 0xFFFFFFFF;
    if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return exitCode;
}

void NoFailureExpected()
{
    ADD_FAILURE() << "the install switch reported a failure";
}

int RunSwitch(const char *commandLine)
{
    testing::internal::CaptureStdout(); // the Windows Firewall switch's lines
    int result = HandleInstallSwitches(commandLine, NoFailureExpected);
    testing::internal::GetCapturedStdout();
    return result;
}

TEST(InstallRoute, InstalledCatalogRoutesThroughTheProviderAndUninstalledAroundIt)
{
    std::string base = CCatalogFixture::ProgramFolder() + "TcpipBase.dll";
    ASSERT_TRUE(CCatalogFixture::WriteBaseCatalog(base.c_str()));
    const DWORD direct = ROUTE_TCP_CARRIED | ROUTE_UDP_CARRIED | ROUTE_BASE_LOADED;
    ASSERT_EQ(direct, RouteInChild());

    ASSERT_EQ(0, RunSwitch("-fzinstall"));
    EXPECT_EQ(direct | ROUTE_PROVIDER_LOADED, RouteInChild());

    ASSERT_EQ(0, RunSwitch("-fzuninstall"));
    EXPECT_EQ(direct, RouteInChild());

    CCatalogFixture::Clear();
    CInstaller installer;
    installer.SetAutoStart(FALSE);
}

std::string EntryLibrary(unsigned number)
{
    char key[MAX_PATH + 16];
    sprintf(key, "%s\\%012u", WINSOCK_CATALOG_KEY, number);
    PackedCatalogItem item = {};
    if (!CInstaller::ReadRegValue(WINSOCK_CATALOG_ITEM_VALUE, &item, sizeof item, HKEY_LOCAL_MACHINE, key, REG_BINARY))
        return "<unread>";
    return std::string(item.LibraryPath, strnlen(item.LibraryPath, sizeof item.LibraryPath));
}

bool WriteSaved(DWORD type, const void *data, DWORD size)
{
    for (DWORD id : {DWORD(FIXTURE_TCP_ENTRY_ID), DWORD(FIXTURE_UDP_ENTRY_ID)}) {
        const std::string name = std::to_string(id);
        if (!data) {
            if (!CInstaller::DeleteRegValue(HKEY_LOCAL_MACHINE, PROVIDER_KEY, name.c_str()))
                return false;
        } else if (!CInstaller::WriteRegValue(name.c_str(), data, size, HKEY_LOCAL_MACHINE, PROVIDER_KEY, type)) {
            return false;
        }
    }
    return true;
}

// A catalog left half-installed: the TCP/IP entries name QFW.DLL, and what
// is saved as their originals is missing, of another type, empty, too long,
// QFW.DLL itself, a file that is not there, a DLL that is no provider, a
// copy of QFW.DLL under another name, with or without PathName, or a library
// that looks like a base provider but fails to start. No socket works until
// -fzuninstall, which must end with working TCP and UDP sockets over the
// base provider: the one other entries of that provider load, or else the
// system folder's own. Without PathName, -fzinstall may come first: it
// installs over the same base provider.
TEST(InstallRoute, UninstallOverADamagedCatalogEndsWithWorkingSockets)
{
    CSystemBaseProvider systemBase;
    ASSERT_TRUE(systemBase.Present());
    const std::string base = CCatalogFixture::ProgramFolder() + "TcpipBase.dll";
    const DWORD number = 7;
    const std::string tooLong(MAX_PATH + 10, 'x');
    const std::string provider = CCatalogFixture::ProgramFolder() + "QFW.DLL";
    const std::string absent = CCatalogFixture::ProgramFolder() + "NoSuchBase.dll";
    const std::string notProvider = "%SystemRoot%\\system32\\version.dll";
    const std::string providerCopy = CCatalogFixture::ProgramFolder() + "FilterCopy.dll";
    const std::string failsToStart = CCatalogFixture::ProgramFolder() + "FailingBase.dll";
    ASSERT_TRUE(CopyFileA(provider.c_str(), providerCopy.c_str(), FALSE));
    const struct {
        const char *what;
        DWORD type;
        const void *data;
        DWORD size;
        bool withPathName;
    } cases[] = {
        {"missing", REG_NONE, nullptr, 0, true},
        {"missing, and no PathName", REG_NONE, nullptr, 0, false},
        {"another type", REG_DWORD, &number, sizeof number, true},
        {"empty", REG_SZ, "", 0, true},
        {"too long", REG_SZ, tooLong.c_str(), static_cast<DWORD>(tooLong.size()), true},
        {"QFW.DLL", REG_SZ, provider.c_str(), static_cast<DWORD>(provider.size()), true},
        {"QFW.DLL, and no PathName", REG_SZ, provider.c_str(), static_cast<DWORD>(provider.size()), false},
        {"a file that is not there", REG_SZ, absent.c_str(), static_cast<DWORD>(absent.size()), true},
        {"a DLL that is no provider", REG_SZ, notProvider.c_str(), static_cast<DWORD>(notProvider.size()), true},
        {"a copy of QFW.DLL", REG_SZ, providerCopy.c_str(), static_cast<DWORD>(providerCopy.size()), true},
        {"a copy of QFW.DLL, and no PathName", REG_SZ, providerCopy.c_str(), static_cast<DWORD>(providerCopy.size()),
         false},
        {"a base provider that fails to start", REG_SZ, failsToStart.c_str(), static_cast<DWORD>(failsToStart.size()),
         true},
    };
    const DWORD direct = ROUTE_TCP_CARRIED | ROUTE_UDP_CARRIED | ROUTE_BASE_LOADED;
    for (bool sibling : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (sibling ? ", an IPv6 entry of the same provider" : ""));
            ASSERT_TRUE(CCatalogFixture::WriteBaseCatalog(base.c_str()));
            if (sibling) {
                const CatalogEntryParams ipv6 = {1003, AF_INET6, SOCK_STREAM, IPPROTO_TCP, BASE_PROTOCOL, {}, 0x20066};
                ASSERT_TRUE(CCatalogFixture::WriteItem(3, CCatalogFixture::MakeItem(ipv6, base.c_str())));
            }
            ASSERT_EQ(0, RunSwitch("-fzinstall"));
            ASSERT_TRUE(WriteSaved(c.type, c.data, c.size));
            if (!c.withPathName) {
                ASSERT_TRUE(CInstaller::DeleteRegValue(HKEY_LOCAL_MACHINE, PROVIDER_KEY, PROVIDER_PATH_VALUE));
            }
            EXPECT_EQ(0u, RouteInChild() & (ROUTE_TCP_CARRIED | ROUTE_UDP_CARRIED)) << "the damage breaks sockets";
            if (!c.withPathName) {
                // An install over it gives each entry the library it then
                // chains to, found as uninstall finds it.
                ASSERT_EQ(0, RunSwitch("-fzinstall"));
                EXPECT_EQ(direct | ROUTE_PROVIDER_LOADED, RouteInChild());
            }

            ASSERT_EQ(0, RunSwitch("-fzuninstall"));
            EXPECT_EQ(direct, RouteInChild());
            const std::string restored = sibling ? base : std::string(WINSOCK_SYSTEM_BASE_PROVIDER);
            EXPECT_EQ(restored, EntryLibrary(1));
            EXPECT_EQ(restored, EntryLibrary(2));
            char path[MAX_PATH];
            EXPECT_FALSE(CInstaller::GetProviderPath(path));
        }
    }
    DeleteFileA(providerCopy.c_str());
    CCatalogFixture::Clear();
    CInstaller installer;
    installer.SetAutoStart(FALSE);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && strcmp(argv[1], kRouteSwitch) == 0)
        return Route();
    // The installer's child that tries a library's start.
    if (argc == 3 && strcmp(argv[1], kProviderProbeSwitch) == 0)
        return ProbeBaseProvider(argv[2]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

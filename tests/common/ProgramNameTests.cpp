// Programs named in the code page: a path the code page holds names itself;
// one it cannot hold is named by its short path, which opens the same file;
// one without such a short path gets a name that no file has. Run also by
// common_tests_cp936, where Chinese folder names are held and Korean ones
// are not.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <ForeignFolder.h>
#include "PathText.h"
#include "ProgramName.h"

namespace {

// A copy of this program as app.exe in a folder of the temp folder whose
// name starts with the given one.
class CFileInFolder : public CForeignFolder {
public:
    explicit CFileInFolder(const wchar_t *folderName)
        : CForeignFolder(TempFolder(), UniqueName(folderName), ThisProgram(), L"app.exe")
    {
    }
    const std::wstring &Path() const { return File(); }

private:
    static std::wstring TempFolder()
    {
        wchar_t temp[MAX_PATH] = L"";
        GetTempPathW(MAX_PATH, temp);
        return temp;
    }
    static std::wstring UniqueName(const wchar_t *name)
    {
        static LONG count = 0;
        return std::wstring(name) + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               std::to_wstring(InterlockedIncrement(&count));
    }
    static std::wstring ThisProgram()
    {
        wchar_t path[MAX_PATH] = L"";
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        return path;
    }
};

// The file's identity on its volume, or zeros when it cannot be opened.
struct FileIdentity {
    DWORD Volume, High, Low;
    bool operator==(const FileIdentity &o) const { return Volume == o.Volume && High == o.High && Low == o.Low; }
};

FileIdentity IdentityOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info = {};
    FileIdentity identity = {0, 0, 0};
    if (file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info))
        identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return identity;
}

FileIdentity IdentityOf(const char *path)
{
    return IdentityOf(CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
}

FileIdentity IdentityOf(const std::wstring &path)
{
    return IdentityOf(
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
}

// The path in the code page when it converts there and back unchanged.
bool HeldAs(const std::wstring &path, std::string &held)
{
    char text[MAX_PATH] = "";
    wchar_t back[MAX_PATH] = L"";
    if (WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, text, MAX_PATH, nullptr, nullptr) == 0 ||
        MultiByteToWideChar(CP_ACP, 0, text, -1, back, MAX_PATH) == 0)
        return false;
    held = text;
    return path == back;
}

TEST(ProgramName, NamesEachFileByAPathOfItThatTheCodePageHolds)
{
    const wchar_t *folders[] = {L"plain", L"\xD55C\xAD6D", L"\xC11C\xC6B8", L"\x4E2D\x6587", L"caf\xE9"};
    std::vector<std::string> names;
    for (const wchar_t *folder : folders) {
        CFileInFolder file(folder);
        ASSERT_TRUE(file.Ready());
        char name[MAX_PATH] = "";
        ProgramNameOfPath(file.Path().c_str(), name, sizeof name);
        SCOPED_TRACE(name);
        EXPECT_FALSE(IsUnheldProgramName(name));
        std::string held;
        if (HeldAs(file.Path(), held)) {
            EXPECT_EQ(held, name) << "a path the code page holds names itself";
        }
        const FileIdentity identity = IdentityOf(file.Path());
        EXPECT_NE(0u, identity.Low);
        EXPECT_TRUE(identity == IdentityOf(name)) << "the name opens the file";
        for (const std::string &other : names)
            EXPECT_NE(other, name);
        names.push_back(name);
    }
}

TEST(ProgramName, APathWithoutAHeldShortPathNamesNoFile)
{
    // A file that does not exist has no short path.
    const std::wstring missing = L"C:\\qfw-missing-folder\\\xD55C\xAD6D\\app.exe";
    char name[MAX_PATH] = "";
    ProgramNameOfPath(missing.c_str(), name, sizeof name);
    EXPECT_TRUE(IsUnheldProgramName(name)) << name;
    EXPECT_EQ(std::string("C:\\qfw-missing-folder\\??\\app.exe"), name);

    // A path that does not fit the buffer is cut to a name of no file too.
    ProgramNameOfPath(missing.c_str(), name, 12);
    EXPECT_TRUE(IsUnheldProgramName(name)) << name;

    ProgramNameOfPath(L"C:\\qfw-missing-folder\\app.exe", name, sizeof name);
    EXPECT_STREQ("C:\\qfw-missing-folder\\app.exe", name);
    EXPECT_FALSE(IsUnheldProgramName(name));
}

// The program's own name: its module path where the code page holds it.
TEST(ProgramName, NamesTheRunningProgram)
{
    wchar_t path[MAX_PATH] = L"";
    ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
    char name[MAX_PATH] = "";
    ModuleProgramName(nullptr, name, sizeof name);
    std::string held;
    ASSERT_TRUE(HeldAs(path, held));
    EXPECT_EQ(held, name);
}

// A library in a folder that the code page cannot hold: the console finds
// its program folder, and the provider beside it, so, and by that name the
// files there open.
TEST(ProgramName, GivesTheFolderOfAModuleThatTheCodePageCannotHold)
{
    CFileInFolder place(L"\xD55C\xAD6D");
    ASSERT_TRUE(place.Ready());
    CForeignFolder beside(place.Folder() + L"\\", L"lib",
                          CForeignFolder::Wide(std::string(GetModuleDir(nullptr, false)) + "TcpipBase.dll"),
                          L"TcpipBase.dll");
    ASSERT_TRUE(beside.Ready());
    HMODULE module = LoadLibraryW(beside.File().c_str());
    ASSERT_NE(nullptr, module);
    const CString folder = GetModuleDir(module, false);
    const CString path = GetModuleDir(module, true);
    FreeLibrary(module);
    EXPECT_FALSE(IsUnheldProgramName(path)) << (LPCTSTR)path;
    EXPECT_TRUE(IdentityOf(place.Path()) == IdentityOf((std::string(folder) + "..\\app.exe").c_str()))
        << (LPCTSTR)folder;
}

} // namespace

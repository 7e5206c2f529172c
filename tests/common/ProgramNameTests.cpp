// Programs named in the code page: a path the code page holds names itself;
// one it cannot hold is named by its short path, which opens the same file;
// one without such a short path gets a name that no file has. Run also by
// common_tests_cp936, where Chinese folder names are held and Korean ones
// are not.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "PathText.h"
#include "ProgramName.h"

namespace {

// A file in a folder of the given name, under a temp folder of the test's;
// both gone with the object.
class CFileInFolder {
public:
    explicit CFileInFolder(const wchar_t *folderName)
    {
        wchar_t temp[MAX_PATH] = L"";
        GetTempPathW(MAX_PATH, temp);
        m_parent = std::wstring(temp) + L"qfw-name-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                   std::to_wstring(InterlockedIncrement(&s_count));
        m_folder = m_parent + L"\\" + folderName;
        m_file = m_folder + L"\\app.exe";
        CreateDirectoryW(m_parent.c_str(), nullptr);
        CreateDirectoryW(m_folder.c_str(), nullptr);
        HANDLE file = CreateFileW(m_file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        m_ready = file != INVALID_HANDLE_VALUE;
        if (m_ready)
            CloseHandle(file);
    }
    ~CFileInFolder()
    {
        DeleteFileW(m_file.c_str());
        RemoveDirectoryW(m_folder.c_str());
        RemoveDirectoryW(m_parent.c_str());
    }
    CFileInFolder(const CFileInFolder &) = delete;
    CFileInFolder &operator=(const CFileInFolder &) = delete;

    bool Ready() const { return m_ready; }
    const std::wstring &Path() const { return m_file; }

private:
    static inline LONG s_count = 0;
    std::wstring m_parent, m_folder, m_file;
    bool m_ready = false;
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
    const std::wstring library = place.Path().substr(0, place.Path().rfind(L'\\') + 1) + L"TcpipBase.dll";
    wchar_t built[MAX_PATH] = L"";
    MultiByteToWideChar(CP_ACP, 0, GetModuleDir(nullptr, false) + "TcpipBase.dll", -1, built, MAX_PATH);
    ASSERT_TRUE(CopyFileW(built, library.c_str(), FALSE));
    HMODULE module = LoadLibraryW(library.c_str());
    ASSERT_NE(nullptr, module);
    const CString folder = GetModuleDir(module, false);
    const CString path = GetModuleDir(module, true);
    FreeLibrary(module);
    DeleteFileW(library.c_str());
    EXPECT_FALSE(IsUnheldProgramName(path)) << (LPCTSTR)path;
    EXPECT_TRUE(IdentityOf(place.Path()) == IdentityOf((std::string(folder) + "app.exe").c_str())) << (LPCTSTR)folder;
}

} // namespace

// Programs named alike by every part: a path the code page holds names
// itself; one it cannot hold is named by its whole path in UTF-8 behind a
// mark, never by its short path, which may be shown only; one that cannot
// be named whole gets a name that no file has. Run also by
// common_tests_cp936, where Chinese folder names are held and Korean ones
// are not.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <ForeignFolder.h>
#include <ShortNameClash.h>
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

std::string NameOf(const std::wstring &path)
{
    char name[4 * MAX_PATH] = "";
    ProgramNameOfPath(path.c_str(), name, sizeof name);
    return name;
}

std::string Utf8(const std::wstring &path)
{
    char text[4 * MAX_PATH] = "";
    WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, text, sizeof text, nullptr, nullptr);
    return text;
}

// A path the code page holds names itself, byte for byte, as rules stored
// before always named it; any other is named by its whole path in UTF-8
// behind the mark, which gives the path back and never equals another's.
// What is shown of it opens the same file.
TEST(ProgramName, NamesEachFileByItsWholePath)
{
    const wchar_t *folders[] = {L"plain", L"\xD55C\xAD6D", L"\xC11C\xC6B8", L"\x4E2D\x6587", L"caf\xE9"};
    std::vector<std::string> names;
    for (const wchar_t *folder : folders) {
        CFileInFolder file(folder);
        ASSERT_TRUE(file.Ready());
        const std::string name = NameOf(file.Path());
        SCOPED_TRACE(name);
        EXPECT_FALSE(IsUnheldProgramName(name.c_str()));
        std::string held;
        if (HeldAs(file.Path(), held)) {
            EXPECT_EQ(held, name) << "a path the code page holds names itself";
            EXPECT_FALSE(IsWholePathName(name.c_str()));
        } else {
            EXPECT_EQ(WHOLE_PATH_MARK + Utf8(file.Path()), name);
            EXPECT_TRUE(IsWholePathName(name.c_str()));
        }
        wchar_t back[MAX_PATH] = L"";
        ASSERT_TRUE(PathOfProgramName(name.c_str(), back, MAX_PATH));
        EXPECT_TRUE(file.Path() == back);
        const FileIdentity identity = IdentityOf(file.Path());
        EXPECT_NE(0u, identity.Low);
        char shown[MAX_PATH] = "";
        ShownPathOfProgramName(name.c_str(), shown, sizeof shown);
        EXPECT_TRUE(identity == IdentityOf(shown)) << "what is shown opens the file: " << shown;
        for (const std::string &other : names)
            EXPECT_NE(other, name);
        names.push_back(name);
    }
}

// Two folders side by side with one short name: each program is named by
// its own path, and a path given by its short name is named by the long
// path it stands for, never by the short one.
TEST(ProgramName, FoldersWithOneShortNameNameTheirProgramsApart)
{
    CFileInFolder parent(L"clash");
    ASSERT_TRUE(parent.Ready());
    const std::wstring root = parent.Folder() + L"\\";
    const std::pair<std::wstring, std::wstring> clash = ShortNameClash(root);
    ASSERT_FALSE(clash.first.empty()) << "no two folders took one short name";
    CForeignFolder first(root, clash.first, parent.Path(), L"app.exe");
    CForeignFolder second(root, clash.second, parent.Path(), L"app.exe");
    ASSERT_TRUE(first.Ready() && second.Ready());
    wchar_t shortFirst[MAX_PATH] = L"", shortSecond[MAX_PATH] = L"";
    ASSERT_NE(0u, GetShortPathNameW(first.File().c_str(), shortFirst, MAX_PATH));
    ASSERT_NE(0u, GetShortPathNameW(second.File().c_str(), shortSecond, MAX_PATH));
    ASSERT_STREQ(shortFirst, shortSecond) << "the two paths have one short path";

    EXPECT_NE(NameOf(first.File()), NameOf(second.File()));
    EXPECT_EQ(WHOLE_PATH_MARK + Utf8(first.File()), NameOf(first.File()));
    EXPECT_EQ(WHOLE_PATH_MARK + Utf8(second.File()), NameOf(second.File()));
    // The short path opens the first; it is named as the first's long path.
    EXPECT_EQ(NameOf(first.File()), NameOf(shortFirst));

    // A short spelling of a path the code page holds names it as its long one.
    CFileInFolder plain(L"a long folder name");
    ASSERT_TRUE(plain.Ready());
    wchar_t shortPlain[MAX_PATH] = L"";
    ASSERT_NE(0u, GetShortPathNameW(plain.Path().c_str(), shortPlain, MAX_PATH));
    ASSERT_TRUE(plain.Path() != shortPlain);
    std::string held;
    ASSERT_TRUE(HeldAs(plain.Path(), held));
    EXPECT_EQ(held, NameOf(shortPlain));
}

// A short path whose long form cannot be found is never named by its short
// name. Two folders side by side with one short name, the program only in
// the second: the short path opens the second's program, but the long form
// is looked up in the first, where it is not found. Its short name was the
// name that rules kept last round, of the first folder's program or of
// another since deleted; taken as a name, it took those rules.
TEST(ProgramName, AShortPathWithoutItsLongFormNamesNoFile)
{
    CFileInFolder parent(L"lost long form");
    ASSERT_TRUE(parent.Ready());
    const std::wstring root = parent.Folder() + L"\\";
    const std::pair<std::wstring, std::wstring> clash = ShortNameClash(root);
    ASSERT_FALSE(clash.first.empty()) << "no two folders took one short name";
    CForeignFolder first(root, clash.first, parent.Path(), L"other.exe");
    CForeignFolder second(root, clash.second, parent.Path(), L"app.exe");
    ASSERT_TRUE(first.Ready() && second.Ready());
    wchar_t shortPath[MAX_PATH] = L"";
    ASSERT_NE(0u, GetShortPathNameW(second.File().c_str(), shortPath, MAX_PATH));
    ASSERT_TRUE(IdentityOf(second.File()) == IdentityOf(std::wstring(shortPath))) << "the short path opens it";

    const std::string name = NameOf(shortPath);
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsUnheldProgramName(name.c_str()) || name == NameOf(second.File()));
    std::string held;
    ASSERT_TRUE(HeldAs(shortPath, held));
    EXPECT_NE(held, name) << "named by its short name";

    // So is a path with a short-looking part that names no file.
    EXPECT_TRUE(IsUnheldProgramName(NameOf(L"C:\\qfw-missing-folder\\QFWMIS~1\\app.exe").c_str()));
}

TEST(ProgramName, APathThatCannotBeNamedWholeNamesNoFile)
{
    // A file that does not exist is named by its path all the same.
    const std::wstring missing = L"C:\\qfw-missing-folder\\\xD55C\xAD6D\\app.exe";
    EXPECT_EQ(WHOLE_PATH_MARK + Utf8(missing), NameOf(missing));

    // A path that does not fit the buffer is cut to a name of no file.
    char name[MAX_PATH] = "";
    ProgramNameOfPath(missing.c_str(), name, 12);
    EXPECT_TRUE(IsUnheldProgramName(name)) << name;
    wchar_t back[MAX_PATH] = L"";
    EXPECT_FALSE(PathOfProgramName(name, back, MAX_PATH));

    // Nor has a path with half a letter (a lone surrogate) a whole name.
    EXPECT_TRUE(IsUnheldProgramName(NameOf(L"C:\\qfw-missing-folder\\\xD800.exe").c_str()));

    EXPECT_EQ("C:\\qfw-missing-folder\\app.exe", NameOf(L"C:\\qfw-missing-folder\\app.exe"));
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

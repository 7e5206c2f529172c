// The real Update.exe in the program folder of the release fixture: laid
// out with the shipped texts and picture, started, its step line read and
// its boxes answered as a person would; and the download cache looked into.
#pragma once

#include "FolderTree.h"
#include "ForeignBoxes.h"
#include "GuiPump.h"
#include "PathText.h"
#include "TestScreens.h"
#include "UpdateMarkers.h"
#include "UpdateResources.h"
#include "UpdateRunFixture.h"

#include <shlobj.h>
#include <wininet.h>

#include <vector>

// The shipped texts and picture, from <build>/program beside <build>/bin.
inline std::string ShippedFile(const char *name)
{
    return std::string(GetModuleDir(nullptr, false)) + "..\\program\\" + name;
}

inline std::string ShippedText(const char *key)
{
    char text[1024] = {};
    GetPrivateProfileStringA("UPDATE", key, "", text, sizeof text - 1,
                             ShippedFile("Language.ini").c_str());
    return text;
}

// The real Update.exe in the program folder of the release fixture.
class UpdaterApp : public UpdateRunFixture
{
public:
    explicit UpdaterApp(const wchar_t *programFolderLetters = L"") : UpdateRunFixture(programFolderLetters) {}

    // Where the updater keeps what it fetches.
    OwnTempFolder temp;
    std::unique_ptr<ProgramCopy> updater;
    // Other programs a test starts, ended when it ends.
    std::vector<std::unique_ptr<ProgramCopy>> others;

    void LayOutProgramFolder(bool withShippedFiles = true)
    {
        if (withShippedFiles) {
            program.Write("Language.ini", UpdateTestFolder::Read(ShippedFile("Language.ini")));
            program.Write("Skins\\Default\\BigIcon.bmp",
                          UpdateTestFolder::Read(ShippedFile("Skins\\Default\\BigIcon.bmp")));
        }
        updater.reset(new ProgramCopy(program.Path(), "Update.exe", "Update.exe"));
    }

    // Starts Update.exe and waits for its dialog.
    HWND StartUpdater()
    {
        EXPECT_TRUE(updater->Launch());
        HWND dialog = nullptr;
        EXPECT_TRUE(PumpUntil(
            [&] { return (dialog = updater->WindowWithProperty(UPDATE_INSTANCE_MARKER)) != nullptr; },
            10000));
        return dialog;
    }

    std::string StepText(HWND dialog) { return WindowText(GetDlgItem(dialog, IDC_STEP_TEXT)); }

    bool WaitForStepText(HWND dialog, const char *key, DWORD milliseconds = 30000)
    {
        return PumpUntil([&] { return StepText(dialog) == ShippedText(key); }, milliseconds);
    }

    // Waits for the box, saves it, checks its text and caption, clicks OK
    // and waits for the updater to end.
    // The text is the key's, or the one given.
    void AnswerBox(const char *key, DWORD milliseconds = 60000, std::string text = "")
    {
        AnswerBoxAndGoOn(key, milliseconds, text);
        EXPECT_EQ(0u, updater->WaitForExit(10000));
    }

    // The same for a box after which the updater runs on.
    void AnswerBoxAndGoOn(const char *key, DWORD milliseconds = 60000, std::string text = "")
    {
        ForeignBox box;
        ASSERT_TRUE(WaitForForeignBox(updater->ProcessId(), box, milliseconds)) << key;
        SaveTestScreen(box.window, key);
        if (text.empty())
            text = ShippedText(key);
        EXPECT_FALSE(text.empty()) << key;
        EXPECT_EQ(text, box.text);
        EXPECT_EQ("Update", box.caption);
        ClickOk(box);
        // The box is gone before the next one is looked for.
        PumpUntil([&] { return !IsWindow(box.window); }, 5000);
    }

    // The box text that names the back-up folder.
    std::string RestoreFailedText()
    {
        std::string text = ShippedText("ERR_RESTORE_FAILED");
        return text.replace(text.find("%s"), 2,
                            UpdateTestFolder::LongPath(program.Path()) + "UpdateBack");
    }
};

// Whether the download cache still holds a file for the url.
inline bool CacheHoldsCopyOf(const std::string &url)
{
    DWORD size = 0;
    if (GetUrlCacheEntryInfoA(url.c_str(), nullptr, &size) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return false;
    std::vector<char> buffer(size);
    auto *entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA *>(buffer.data());
    return GetUrlCacheEntryInfoA(url.c_str(), entry, &size) && entry->lpszLocalFileName &&
           GetFileAttributesA(entry->lpszLocalFileName) != INVALID_FILE_ATTRIBUTES;
}

// The download cache's files whose names start with the text, also those
// no cache entry names any more; removed first when asked.
inline int CacheFilesNamed(const char *start, bool remove = false)
{
    char folder[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_INTERNET_CACHE, nullptr, 0, folder);
    CString root = CString(folder) + "\\";
    int count = 0;
    for (const CString &relative : ListTreeFiles(root)) {
        CString name = relative.Mid(relative.ReverseFind('\\') + 1);
        if (name.Left(static_cast<int>(strlen(start))) != start)
            continue;
        if (!remove || !DeleteFileA(root + relative))
            ++count;
    }
    return count;
}

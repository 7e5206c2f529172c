/*
 * Builds the spellings the tests try against each entry the program folder keeps, and the request
 * paths a mirror must answer for them. SpellingsOf always gives the name, its upper case and a
 * file under a folder of the name. It adds the short name the system gives when SystemShortName
 * finds one in a scratch folder, and adds names ending in a lead byte only when DropsLoneLeadBytes
 * reports the double-byte code page. AskedPaths turns one spelling into the two forms a request
 * may take.
 */
#include "KeptNameSpellings.h"
#include "UpdateTestFolder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

// Entries marked true are folders; SpellingsOf reaches them through a core.dll inside.
const std::vector<KeptEntry> kKeptEntries = {
    {"Config.dat", false},     {"Firewall.dat", false},   {"ProgramsRule.dat", false},
    {"ProgramLogs.dat", false}, {"sqlite_err.log", false}, {"kv_err.log", false},
    {"QfwUpdate.ini", false},  {"UpdateInstalling", false}, {"UpdateBack", true},
    {"UpdateTemp", true},
};

bool DropsLoneLeadBytes()
{
    // A run meant for a code page checks that it has it.
    if (const char *expected = getenv("QFW_EXPECT_ACP"))
        EXPECT_EQ(static_cast<UINT>(atoi(expected)), GetACP());
    // The check above only records a failure: the answer still follows the real code page.
    return GetACP() == 936;
}

std::string SystemShortName(const std::string &name, bool folder)
{
    // Each call makes its own scratch folder, so the program folder is never touched.
    UpdateTestFolder scratch("short");
    if (folder)
        CreateDirectoryA(scratch.File(name).c_str(), nullptr);
    else
        scratch.Write(name, "");
    char buffer[MAX_PATH] = {};
    // The length is kept only when it is below the buffer size; a failure (0) or a too-small
    // buffer gives an empty path. With no backslash, rfind yields npos, and npos + 1 keeps the
    // whole string.
    DWORD length = GetShortPathNameA(scratch.File(name).c_str(), buffer, sizeof buffer);
    std::string shortPath(buffer, length < sizeof buffer ? length : 0);
    std::string shortName = shortPath.substr(shortPath.rfind('\\') + 1);
    // A name that is already its own short name, such as "Config.dat", comes back empty.
    return _stricmp(shortName.c_str(), name.c_str()) == 0 ? std::string() : shortName;
}

std::vector<Spelling> SpellingsOf(const KeptEntry &entry)
{
    const std::string name = entry.name;
    const std::string inside = entry.folder ? "\\core.dll" : "";
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char ch) { return static_cast<char>(toupper(static_cast<unsigned char>(ch))); });
    std::vector<Spelling> spellings = {
        {"its name", name + inside},
        {"in upper case", upper + inside},
        {"a file in a folder of its name", name + "\\x.dll"},
    };
    std::string shortName = SystemShortName(name, entry.folder);
    if (!shortName.empty())
        spellings.push_back({"its short name " + shortName, shortName + inside});
    // Before a backslash, a lead byte makes one character with it: these
    // end the path, and name a file in place of a folder.
    if (DropsLoneLeadBytes()) {
        // Lead bytes are added only here, in a process whose code page drops them.
        spellings.push_back({"a lead byte after it", name + "\x81"});
        spellings.push_back({"a dot and a lead byte after it", name + ".\xa1"});
        spellings.push_back({"a blank and a lead byte after it", name + " \xfe"});
    }
    return spellings;
}

std::vector<std::string> AskedPaths(const std::string &mirror, const std::string &path)
{
    // For example, "/mirror" and "UpdateBack\\a b" give "/mirror/UpdateBack/a b" as written and
    // "/mirror/UpdateBack/a%20b" as asked.
    std::string written = mirror + "/" + path, asked;
    std::replace(written.begin(), written.end(), '\\', '/');
    for (char ch : written)
        asked += ch == ' ' ? std::string("%20") : static_cast<unsigned char>(ch) >= 0x80 ? "?" : std::string(1, ch);
    return {written, asked};
}

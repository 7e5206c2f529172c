// The spellings by which a release could reach a file or folder that the
// updater or the console keeps in the program folder: its name in another
// letter case, its short name, a folder of its name, and the name followed
// by a lead byte that ends it, which a double-byte code page drops. Shared
// by the tests of the description, the step machine and the real updater.
#pragma once

#include <string>
#include <vector>

struct KeptEntry {
    const char *name;
    bool folder;
};

// The files and folders kept in the program folder.
extern const std::vector<KeptEntry> kKeptEntries;

struct Spelling {
    std::string how;
    std::string path;  // relative to the program folder
};

// The spellings that reach the entry in the code page of this process; one
// that is merely another name here is left out. For a folder, most name a
// file in it.
std::vector<Spelling> SpellingsOf(const KeptEntry &entry);

// The short name this system gives an entry of that name, made in a scratch
// folder; empty when it has no other.
std::string SystemShortName(const std::string &name, bool folder);

// Whether the code page of this process is the double-byte one in which the
// system drops a lead byte that ends a name.
bool DropsLoneLeadBytes();

// The request paths by which the updater may ask a mirror ("/mirror") for
// the file: as written, and as a request takes it here, where a lead byte
// that ends the name comes as '?' and a blank as "%20". Served at each, a
// file reaches the updater however it asks.
std::vector<std::string> AskedPaths(const std::string &mirror, const std::string &path);

// Two folder names that take one short name side by side in a parent
// folder. Under Wine a short name is the first four letters of the long name
// (a letter outside ASCII as '_'), '~' and a 15-bit hash of the long name, so
// folders whose names begin alike share one now and then; on Windows a
// deleted folder's short name goes to the next one made there. Found by
// making folders of one family of names in turn, with letters outside every
// Western and Chinese code page, until two share their short name; the hash
// depends on the name alone, so the search finds the same pair every time.
// The folders it made are gone when it returns.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

// The two names, or two empty ones when none clashed within the tries.
inline std::pair<std::wstring, std::wstring> ShortNameClash(const std::wstring &parent, int tries = 8000)
{
    std::map<std::wstring, std::wstring> byShortName;
    std::vector<std::wstring> made;
    std::pair<std::wstring, std::wstring> clash;
    for (int i = 0; i < tries && clash.first.empty(); ++i) {
        const std::wstring name = L"\xD55C\xAD6D\xD55C\xAD6D-" + std::to_wstring(i);
        const std::wstring folder = parent + name;
        if (!CreateDirectoryW(folder.c_str(), nullptr))
            continue;
        made.push_back(folder);
        wchar_t shortPath[MAX_PATH] = L"";
        DWORD length = GetShortPathNameW(folder.c_str(), shortPath, MAX_PATH);
        if (length == 0 || length >= MAX_PATH)
            continue;
        const std::wstring shortName = std::wstring(shortPath).substr(std::wstring(shortPath).rfind(L'\\') + 1);
        auto found = byShortName.emplace(shortName, name);
        if (!found.second)
            clash = {found.first->second, name};
    }
    for (const std::wstring &folder : made)
        RemoveDirectoryW(folder.c_str());
    return clash;
}

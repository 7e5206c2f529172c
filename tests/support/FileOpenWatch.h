// Watches the calls by which the test program reaches a file by its name -
// opening it, asking its attributes, looking for it, reading its version
// block or its icons, handing it to the shell - and notes the name each
// call was given. The test program's own import table is redirected for the
// watch's life, so every part of the console built into it is watched, on
// every thread. Calls to the shell are noted and refused, so that a test
// never opens a property sheet.
//
// One watch at a time.
#pragma once

#include <string>
#include <vector>

class CFileOpenWatch
{
public:
    struct Call {
        std::string function;
        std::string path;
    };

    CFileOpenWatch();
    ~CFileOpenWatch();
    CFileOpenWatch(const CFileOpenWatch &) = delete;
    CFileOpenWatch &operator=(const CFileOpenWatch &) = delete;

    std::vector<Call> Calls() const;
    // The calls that named the path (without regard to case).
    std::vector<Call> CallsNaming(const std::string &path) const;
    void Clear();

private:
    bool m_watching = false; // false for a second watch, which sees nothing
};

std::string DescribeCalls(const std::vector<CFileOpenWatch::Call> &calls);

// Program paths that are not full paths on a local drive - a bare name, a
// relative path, a share, a device and a file named as one - with the file
// name a list shows for each. A window must never reach for their files.
struct NotLocalPath {
    const char *path;
    const char *name;
};
extern const NotLocalPath kNotLocalPaths[5];

// Runs a program as a child process to its end, within a time limit, with
// what it writes kept: the one way the tests and benchmarks run a program
// and read its output. A child that hangs, or a grandchild that keeps the
// output open, ends the wait at the limit instead of holding the test until
// ctest's own limit ends it; the child is then ended and the wait says on
// the standard error what it waited for.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct ChildRun {
    std::string CommandLine;   // the program's path in quotes, then its arguments
    // The program's path where the code page cannot hold it; CommandLine is
    // then the command line as the program gets it.
    std::wstring Program;
    const char *Folder = nullptr; // the folder it starts in; null: this process's current one
    std::string *Output = nullptr; // its standard output, when wanted; else it shares this one's
    bool ErrorToo = false;     // its standard error goes into Output too
    DWORD LimitMs = 60000;
    HANDLE Cancel = nullptr;   // an event: once set, the child is ended before the limit
    // "NAME=value" lines in place of this process's variables of those
    // names (or added); none: the child gets this process's environment.
    std::vector<std::string> Environment;
};

// The child's exit code, or -1 when it did not start, or did not end within
// the limit or before Cancel was set (it is then ended).
int RunToEnd(const ChildRun &run);

// This process's environment block, with the "NAME=value" lines in place
// of its variables of those names (names compared without regard to case).
std::string EnvironmentBlock(const std::vector<std::string> &lines);

// "\"<program>\" <arguments>", the command line of a program by its path.
std::string QuotedCommand(const std::string &program, const std::string &arguments);

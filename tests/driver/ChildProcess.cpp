/*
 * Runs a program, or the running test executable when no program is named, to its end within a
 * sixty-second limit, collecting its output into the caller's string.
 */
#include "ChildProcess.h"

#include <windows.h>

#include <ChildRun.h>

namespace {

std::string ThisProgram()
{
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof self - 1);
    return self;
}

} // namespace

int RunChild(const std::string &program, const std::string &arguments, std::string *output)
{
    ChildRun run;
    run.CommandLine = QuotedCommand(program.empty() ? ThisProgram() : program, arguments);
    run.Output = output;
    run.LimitMs = 60000;
    return RunToEnd(run);
}

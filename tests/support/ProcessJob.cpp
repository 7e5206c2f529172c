// Holds every process that a test program starts, and every process those
// start in turn, in a job that ends them all when the test program goes:
// when it returns, fails, crashes or is killed at ctest's time limit. A
// console, provider client or updater left running would otherwise keep the
// console's mutex, records of the connection table and its re-applying of
// the Winsock catalog, and fail the tests that come after it.
//
// Linked into every test program as an object of its own, so that it needs
// no call: the job is made while the program's statics are built, before
// any test can start a child. A program that is itself the child of a test
// program is in that program's job already and is left there.
#include <windows.h>

namespace {

bool InAJobAlready()
{
    BOOL inJob = FALSE;
    return IsProcessInJob(GetCurrentProcess(), nullptr, &inJob) && inJob;
}

// The job's one handle is this process's and is never closed: the system
// closes it as the process ends, and closing it ends the job's processes.
bool HoldChildrenInJob()
{
    if (InAJobAlready())
        return true;
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (!job)
        return false;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !AssignProcessToJobObject(job, GetCurrentProcess())) {
        CloseHandle(job);
        return false;
    }
    return true;
}

const bool g_childrenHeld = HoldChildrenInJob();

} // namespace

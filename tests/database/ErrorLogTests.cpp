/*
 * Checks the two error logs: each line starts with a 24-character time, then the module, its build
 * stamp, the line number and a message. Database errors go to sqlite_err.log and other errors to
 * kv_err.log, both in the folder set by SetErrorLogFolder. The fixture points that folder at a
 * fresh test folder before each test. The tests also cover a missing last folder, a folder that
 * cannot be made, a log path that is a directory and a log held open by a reader.
 */
#include "CppSQLiteException.h"
#include "ErrorLog.h"
#include "ErrorLogFile.h"
#include "TestFolder.h"

#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace {

// Matches the asctime form that __TIMESTAMP__ also uses; "[ 123]\d" lets a day below 10 be padded
// with a space, so every match is 24 characters.
const char kTimePattern[] = "(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                            "[ 123]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}";

// One parameter row: the SYSTEMTIME to format and the exact text FormatLogTime must give for it.
struct TimeCase {
    SYSTEMTIME time;
    const char *expected;
};

class LogTime : public testing::TestWithParam<TimeCase> {};

// The width is 3+1+3+1+2+1+8+1+4 = 24, so a day of one digit must be padded with a space, not a
// zero.
TEST_P(LogTime, HasTheTwentyFourCharacterForm)
{
    CString text = FormatLogTime(GetParam().time);
    EXPECT_STREQ(GetParam().expected, text);
    EXPECT_EQ(24, text.GetLength());
}

// SYSTEMTIME: year, month, day of week, day, hour, minute, second, ms.
INSTANTIATE_TEST_SUITE_P(
    Dates, LogTime,
    testing::Values(TimeCase{{2005, 4, 5, 8, 22, 40, 20, 0}, "Fri Apr  8 22:40:20 2005"},
                    TimeCase{{2026, 12, 4, 10, 9, 5, 7, 0}, "Thu Dec 10 09:05:07 2026"},
                    TimeCase{{2023, 1, 0, 1, 0, 0, 0, 0}, "Sun Jan  1 00:00:00 2023"},
                    TimeCase{{2024, 2, 4, 29, 23, 59, 59, 999}, "Thu Feb 29 23:59:59 2024"},
                    TimeCase{{2021, 10, 6, 30, 12, 0, 1, 0}, "Sat Oct 30 12:00:01 2021"}));

TEST(LogTime, BuildTimeStampHasTheSameForm)
{
    // Log lines embed __TIMESTAMP__ as the module's build stamp, so its shape must match the
    // pattern these tests use for times.
    EXPECT_TRUE(std::regex_match(__TIMESTAMP__, std::regex(kTimePattern))) << __TIMESTAMP__;
}

class ErrorLogTest : public testing::Test
{
protected:
    // Sending both logs into the test folder means each test starts with no log lines and leaves
    // none behind in the program folder.
    void SetUp() override { SetErrorLogFolder(m_folder.Path().c_str()); }

    CTestFolder m_folder;
};

TEST_F(ErrorLogTest, DatabaseErrorLineHasItsExactShape)
{
    // Taken once, so the expected line number is the same place the logged line reports.
    const SourcePlace place = STORE_PLACE;
    LogDatabaseError(CppSQLiteException(19, "UNIQUE constraint failed: t.a"), place);

    std::vector<std::string> lines = ReadLogLines(m_folder.File("sqlite_err.log"));
    ASSERT_EQ(1u, lines.size());
    // The module by its file name alone: no folder of the build machine.
    std::string expectedTail = std::string(",") + "ErrorLogTests.cpp" + "[" + __TIMESTAMP__ + "],line "
                               + std::to_string(place.line)
                               + ": 19:SQLITE_CONSTRAINT[19]UNIQUE constraint failed: t.a\r\n";
    // Checked first because substr(24) throws on a string shorter than 24 characters.
    ASSERT_GE(lines[0].size(), 24 + expectedTail.size());
    EXPECT_TRUE(std::regex_match(lines[0].substr(0, 24), std::regex(kTimePattern))) << lines[0];
    // The tail keeps the "\r\n", so ReadLogLines must return each line with its line ending.
    EXPECT_EQ(expectedTail, lines[0].substr(24));
}

TEST_F(ErrorLogTest, OtherErrorsGoToTheirOwnLogAndLinesAreAppended)
{
    LogOtherError(STORE_PLACE);
    LogOtherError(STORE_PLACE);
    LogDatabaseError(CppSQLiteException("Database not open"), STORE_PLACE);

    std::vector<std::string> other = ReadLogLines(m_folder.File("kv_err.log"));
    ASSERT_EQ(2u, other.size());
    for (const std::string &line : other)
        EXPECT_EQ(": error\r\n", line.substr(line.size() - 9)) << line;
    std::vector<std::string> database = ReadLogLines(m_folder.File("sqlite_err.log"));
    ASSERT_EQ(1u, database.size());
    // ": 1:Database not open\r\n" is 23 characters; an exception built from text alone reports
    // code 1 and no bracketed code name.
    EXPECT_EQ(": 1:Database not open\r\n", database[0].substr(database[0].size() - 23));
}

TEST_F(ErrorLogTest, MissingLastFolderIsMade)
{
    std::string path = m_folder.Path() + "logs\\sqlite_err.log";
    // Only the last folder "logs" is missing here; WriteErrorLog makes it before writing.
    EXPECT_TRUE(WriteErrorLog(path.c_str(), "5:SQLITE_BUSY[5]", STORE_PLACE));
    EXPECT_EQ(1u, ReadLogLines(path).size());
}

TEST_F(ErrorLogTest, FolderThatCannotBeMadeWritesNothing)
{
    // A regular file stands where the folder's parent should be.
    std::string blocker = m_folder.File("plain");
    HANDLE file = CreateFileA(blocker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);

    std::string path = blocker + "\\logs\\sqlite_err.log";
    EXPECT_FALSE(WriteErrorLog(path.c_str(), "x", STORE_PLACE));
    EXPECT_TRUE(ReadLogLines(path).empty());
    // WriteErrorLine also fails here, since the file under the missing folder cannot be opened.
    EXPECT_FALSE(WriteErrorLine(path.c_str(), "x", STORE_PLACE));
}

TEST_F(ErrorLogTest, LogThatCannotBeOpenedLosesTheLineQuietly)
{
    std::string path = m_folder.File("sqlite_err.log");
    ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
    EXPECT_FALSE(WriteErrorLine(path.c_str(), "x", STORE_PLACE));
    // WriteErrorLog reports true although the line is lost, so its result reflects only whether
    // the folder is in place.
    EXPECT_TRUE(WriteErrorLog(path.c_str(), "x", STORE_PLACE));
    EXPECT_NO_THROW(LogDatabaseError(CppSQLiteException(1, "x"), STORE_PLACE));
}

TEST_F(ErrorLogTest, LogHeldOpenByAReaderStillTakesLines)
{
    std::string path = m_folder.File("sqlite_err.log");
    WriteErrorLine(path.c_str(), "first", STORE_PLACE);
    // The reader shares both read and write, so the writer succeeds only if it opens the file with
    // matching sharing.
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, reader);
    EXPECT_TRUE(WriteErrorLine(path.c_str(), "second", STORE_PLACE));
    CloseHandle(reader);
    EXPECT_EQ(2u, ReadLogLines(path).size());
}

TEST(ErrorLogFolder, IsTheProgramFolderUnlessSet)
{
    SetErrorLogFolder("");
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, sizeof program);
    std::string folder(program);
    // Erasing after the last backslash keeps the trailing separator, the form GetErrorLogFolder is
    // expected to return.
    folder.erase(folder.rfind('\\') + 1);
    EXPECT_STREQ(folder.c_str(), GetErrorLogFolder());
}

} // namespace

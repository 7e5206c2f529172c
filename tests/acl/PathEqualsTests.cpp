#include <AclMemory.h>
#include <PathEquals.h>
#include <ProgramRuleIndex.h>
#include <gtest/gtest.h>

namespace {

TEST(PathEquals, ComparesWholePathsWithoutRegardToCase)
{
    struct Case {
        const char *a, *b;
        UINT codePage;
        BOOL equal;
    } cases[] = {
        {"C:\\Apps\\Mail.exe", "c:\\apps\\MAIL.EXE", 1252, TRUE},
        {"C:\\Apps\\Mail.exe", "C:\\Apps\\Mail.ex", 1252, FALSE},
        {"C:\\Apps\\Mail.ex", "C:\\Apps\\Mail.exe", 1252, FALSE},
        {"C:\\Apps\\Mail-1.exe", "C:\\Apps\\Mail1.exe", 1252, FALSE},
        {"", "", 1252, TRUE},
        // In code page 936 0x81 leads a character whose second byte 'A' or 'a'
        // makes two different characters; in 1252 they are letters to fold.
        {"C:\\\x81\x41.exe", "C:\\\x81\x61.exe", 936, FALSE},
        {"C:\\\x81\x41.exe", "C:\\\x81\x41.EXE", 936, TRUE},
        {"C:\\\x81\x41.exe", "C:\\\x81\x61.exe", 1252, TRUE},
        {"C:\\\x81", "C:\\\x81", 936, TRUE},
        // A path with letters its code page could not hold names no file,
        // and reads like the paths of others: it equals none, not itself.
        {"C:\\Tools\\??\\wsclient.exe", "C:\\Tools\\??\\wsclient.exe", 1252, FALSE},
        {"C:\\Tools\\??\\wsclient.exe", "C:\\Tools\\ab\\wsclient.exe", 1252, FALSE},
        // A whole path in UTF-8 behind its mark (C:\, a Korean letter, a.exe): its
        // bytes are UTF-8's in every code page, where the last byte of a
        // letter followed by an ASCII letter would read as one double-byte
        // character in 936; ASCII letters fold, other letters do not.
        {"\xEF\xBB\xBF" "C:\\\xED\x95\x9C" "a.exe", "\xEF\xBB\xBF" "c:\\\xED\x95\x9C" "A.EXE", 936, TRUE},
        {"\xEF\xBB\xBF" "C:\\\xED\x95\x9C" "a.exe", "\xEF\xBB\xBF" "C:\\\xED\x95\x9C" "a.exe", 1252, TRUE},
        {"\xEF\xBB\xBF" "C:\\\xED\x95\x9C" "a.exe", "\xEF\xBB\xBF" "C:\\\xEC\x84\x9C" "a.exe", 936, FALSE},
        // A name in UTF-8 never equals one in the code page.
        {"\xEF\xBB\xBF" "C:\\a.exe", "C:\\a.exe", 1252, FALSE},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.equal, PathEqualsNoCase(c.a, c.b, c.codePage)) << c.a << " / " << c.b;
        // The rule index finds a rule by this hash: equal paths share it.
        if (c.equal) {
            EXPECT_EQ(PathHash(c.a, c.codePage), PathHash(c.b, c.codePage)) << c.a << " / " << c.b;
        }
    }
}

TEST(DetailContains, FindsTheSiteInTheDetailWithCase)
{
    EXPECT_TRUE(DetailContains("www.bad.example", "bad.example"));
    EXPECT_TRUE(DetailContains("xbad.example", "bad.example"));
    EXPECT_FALSE(DetailContains("www.BAD.example", "bad.example"));
    EXPECT_FALSE(DetailContains("bad", "bad.example"));
    EXPECT_FALSE(DetailContains("www.bad.example", ""));
}

} // namespace

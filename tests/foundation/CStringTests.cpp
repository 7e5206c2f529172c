// CString: construction, index rules, searching, replacing, formatting,
// comparison order and independence of copies across threads.
#include <CString.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <thread>

namespace {

TEST(CStringConstruct, FormsGiveTheExpectedText)
{
    // Each form is checked against the text it yields: a NULL pointer, a negative length and a
    // count of 0 all give "", not a failure.
    EXPECT_STREQ("", CString());
    EXPECT_STREQ("", CString(static_cast<LPCTSTR>(NULL)));
    EXPECT_STREQ("abc", CString("abc"));
    EXPECT_STREQ("ab", CString("abc", 2));
    EXPECT_STREQ("", CString("abc", -1));
    EXPECT_STREQ("xxx", CString('x', 3));
    EXPECT_STREQ("", CString('x', 0));
    EXPECT_STREQ("y", CString('y'));

    // The length argument, not the first NUL, sets the length, so the embedded NUL is kept: 3
    // characters, with 'b' at index 2.
    CString withNul("a\0b", 3);
    EXPECT_EQ(3, withNul.GetLength());
    EXPECT_EQ('b', withNul.GetAt(2));
}

TEST(CStringConstruct, EmptyConvertsToAnEmptyTextNeverNull)
{
    // The conversion to LPCTSTR must give a readable "" for an empty string, since callers pass it
    // straight to C functions that would fault on null.
    CString empty;
    LPCTSTR text = empty;
    ASSERT_NE(nullptr, text);
    EXPECT_EQ('\0', text[0]);

    CString emptied("abc");
    emptied.Empty();
    EXPECT_TRUE(emptied.IsEmpty());
    ASSERT_NE(nullptr, static_cast<LPCTSTR>(emptied));
    EXPECT_STREQ("", emptied);

    // A Format whose result is empty must likewise leave a non-null, terminated buffer.
    CString formatted;
    formatted.Format("%s", "");
    ASSERT_NE(nullptr, static_cast<LPCTSTR>(formatted));
    EXPECT_STREQ("", formatted);
}

TEST(CStringConstruct, AssignmentFromItsOwnTextAndCopiesAreDeep)
{
    CString s("hello world");
    // The source points into the string's own buffer ("hello world" + 6 is "world"), so the
    // assignment must take the text before it replaces the old buffer.
    s = static_cast<LPCTSTR>(s) + 6;
    EXPECT_STREQ("world", s);

    s = 'z';
    EXPECT_STREQ("z", s);

    CString original("abc");
    // Changing the copy must not reach the original, and the two pointers differ, so the copy owns
    // its own buffer.
    CString copy(original);
    copy.MakeUpper();
    EXPECT_STREQ("abc", original);
    EXPECT_STREQ("ABC", copy);
    EXPECT_NE(static_cast<LPCTSTR>(original), static_cast<LPCTSTR>(copy));

    CString assigned;
    assigned = original;
    assigned += "d";
    EXPECT_STREQ("abc", original);
    EXPECT_STREQ("abcd", assigned);
}

TEST(CStringAccess, GetAtAndIndexOperator)
{
    CString s("ab");
    EXPECT_EQ('a', s.GetAt(0));
    EXPECT_EQ('b', s[1]);
    EXPECT_EQ(2, s.GetLength());
    EXPECT_FALSE(s.IsEmpty());
}

TEST(CStringBuffer, ReleaseBufferTakesTheLengthOfACWrite)
{
    CString s("old");
    // GetBuffer(50) keeps the old text in a buffer with room for 50 characters, and C code writes
    // into it directly.
    LPTSTR buffer = s.GetBuffer(50);
    EXPECT_STREQ("old", buffer);
    strcpy(buffer, "written by C code");
    // With no argument, ReleaseBuffer measures up to the first NUL: "written by C code" is 17
    // characters.
    s.ReleaseBuffer();
    EXPECT_EQ(17, s.GetLength());
    EXPECT_STREQ("written by C code", s);

    buffer = s.GetBuffer(0);
    buffer[3] = '\0';
    s.ReleaseBuffer(-1);
    EXPECT_STREQ("wri", s);

    s.GetBuffer(10);
    // An explicit length cuts the text there, so 2 keeps "wr" whatever the buffer holds after it.
    s.ReleaseBuffer(2);
    EXPECT_STREQ("wr", s);
    EXPECT_EQ(2, s.GetLength());
}

TEST(CStringBuffer, TakesAnApiResult)
{
    CString path;
    // GetModuleFileNameA returns the count without the terminator, and ReleaseBuffer measures the
    // same count, so the two lengths must agree.
    DWORD n = GetModuleFileNameA(NULL, path.GetBuffer(MAX_PATH), MAX_PATH);
    path.ReleaseBuffer();
    ASSERT_GT(n, 0u);
    EXPECT_EQ(static_cast<int>(n), path.GetLength());
    EXPECT_NE(-1, path.ReverseFind('\\'));

    CString empty;
    // Even a request for 0 characters on an empty string gives a writable, terminated buffer.
    LPTSTR buffer = empty.GetBuffer(0);
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ('\0', buffer[0]);
    empty.ReleaseBuffer();
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(CStringConcatenate, EveryMixOfOperands)
{
    CString a("ab");
    EXPECT_STREQ("abcd", a + CString("cd"));
    EXPECT_STREQ("abcd", a + "cd");
    // A plain C string on the left needs a non-member operator; 'c' + a likewise.
    EXPECT_STREQ("cdab", "cd" + a);
    EXPECT_STREQ("abc", a + 'c');
    EXPECT_STREQ("cab", 'c' + a);
    EXPECT_STREQ("ab", CString() + a + CString());

    CString s("x");
    s += CString("y");
    s += "z";
    s += '!';
    EXPECT_STREQ("xyz!", s);
}

TEST(CStringConcatenate, AppendingItsOwnText)
{
    CString s("abc");
    // Appending itself reads the source while the buffer grows: "abc" becomes "abcabc", then that
    // + 4 ("bc") gives "abcabcbc".
    s += s;
    EXPECT_STREQ("abcabc", s);
    s += static_cast<LPCTSTR>(s) + 4;
    EXPECT_STREQ("abcabcbc", s);
    s = s + s;
    EXPECT_STREQ("abcabcbcabcabcbc", s);

    CString grown;
    // 10000 single-character appends force many reallocations; index 9999 holds 'a' + 9999 % 26 =
    // 'a' + 15, that is 'p'.
    for (int i = 0; i < 10000; ++i)
        grown += static_cast<TCHAR>('a' + i % 26);
    EXPECT_EQ(10000, grown.GetLength());
    EXPECT_EQ('a' + 9999 % 26, grown[9999]);
}

struct CompareCase
{
    const char *left;
    const char *right;
    // The expected sign of comparing left with right: -1, 0 or 1.
    int sign;
};

class CStringCompare : public ::testing::TestWithParam<CompareCase> {};

int Sign(int n)
{
    // Collapses any negative or positive result to -1 or 1, since Compare may return any
    // magnitude.
    return (n > 0) - (n < 0);
}

TEST_P(CStringCompare, UnsignedByteOrder)
{
    const CompareCase &c = GetParam();
    CString left(c.left), right(c.right);
    EXPECT_EQ(c.sign, Sign(left.Compare(c.right)));
    EXPECT_EQ(-c.sign, Sign(right.Compare(c.left)));
    EXPECT_EQ(c.sign == 0, left == right);
    EXPECT_EQ(c.sign == 0, left == c.right);
    EXPECT_EQ(c.sign == 0, c.left == right);
    EXPECT_EQ(c.sign != 0, left != right);
    EXPECT_EQ(c.sign < 0, left < right);
    EXPECT_EQ(c.sign < 0, left < c.right);
    EXPECT_EQ(c.sign < 0, c.left < right);
    EXPECT_EQ(c.sign > 0, left > right);
    EXPECT_EQ(c.sign > 0, left > c.right);
    EXPECT_EQ(c.sign <= 0, left <= right);
    EXPECT_EQ(c.sign >= 0, left >= right);
}

INSTANTIATE_TEST_SUITE_P(Cases, CStringCompare, ::testing::Values(
    CompareCase{"\x80", "a", 1},
    CompareCase{"\xFF", "\x7F", 1},
    CompareCase{"A", "a", -1},
    CompareCase{"abc", "abc", 0},
    CompareCase{"ab", "abc", -1},
    CompareCase{"", "a", -1},
    CompareCase{"", "", 0}));

TEST(CStringCompareNoCase, IgnoresTheCaseOfLettersOnly)
{
    EXPECT_EQ(0, CString("Core.DLL").CompareNoCase("core.dll"));
    // A null argument compares equal to an empty string.
    EXPECT_EQ(0, CString("").CompareNoCase(nullptr));
    EXPECT_GT(0, CString("a.dll").CompareNoCase("B.dll"));
    EXPECT_LT(0, CString("core.dll").CompareNoCase("core.dl"));
    EXPECT_NE(0, CString("a-b").CompareNoCase("ab"));
    // Only letters are folded; punctuation such as '_' and '^' compares by its own value, so these
    // stay unequal.
    EXPECT_NE(0, CString("a_b").CompareNoCase("a^b"));
}

struct ExtractCase
{
    const char *what;
    // A captureless lambda converts to this function pointer; what labels the failing case in the
    // output.
    CString (*extract)(const CString &);
    const char *expected;
};

class CStringExtract : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(CStringExtract, ClampsItsIndexes)
{
    const ExtractCase &c = GetParam();
    EXPECT_STREQ(c.expected, c.extract(CString("hello"))) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, CStringExtract, ::testing::Values(
    ExtractCase{"Mid(1)", [](const CString &s) { return s.Mid(1); }, "ello"},
    ExtractCase{"Mid(5)", [](const CString &s) { return s.Mid(5); }, ""},
    ExtractCase{"Mid(9)", [](const CString &s) { return s.Mid(9); }, ""},
    ExtractCase{"Mid(-2)", [](const CString &s) { return s.Mid(-2); }, "hello"},
    ExtractCase{"Mid(1, 3)", [](const CString &s) { return s.Mid(1, 3); }, "ell"},
    ExtractCase{"Mid(1, 100)", [](const CString &s) { return s.Mid(1, 100); }, "ello"},
    ExtractCase{"Mid(2, INT_MAX)", [](const CString &s) { return s.Mid(2, INT_MAX); }, "llo"},
    ExtractCase{"Mid(-2, 2)", [](const CString &s) { return s.Mid(-2, 2); }, "he"},
    ExtractCase{"Mid(2, -1)", [](const CString &s) { return s.Mid(2, -1); }, ""},
    ExtractCase{"Mid(7, 2)", [](const CString &s) { return s.Mid(7, 2); }, ""},
    ExtractCase{"Left(2)", [](const CString &s) { return s.Left(2); }, "he"},
    ExtractCase{"Left(-1)", [](const CString &s) { return s.Left(-1); }, ""},
    ExtractCase{"Left(99)", [](const CString &s) { return s.Left(99); }, "hello"},
    ExtractCase{"Right(2)", [](const CString &s) { return s.Right(2); }, "lo"},
    ExtractCase{"Right(-1)", [](const CString &s) { return s.Right(-1); }, ""},
    ExtractCase{"Right(99)", [](const CString &s) { return s.Right(99); }, "hello"}));

struct FindCase
{
    TCHAR ch;
    int start;
    int expected;
};

class CStringFindChar : public ::testing::TestWithParam<FindCase> {};

TEST_P(CStringFindChar, StartIsClampedBelowAndEndsTheSearchAbove)
{
    const FindCase &c = GetParam();
    EXPECT_EQ(c.expected, CString("abcab").Find(c.ch, c.start));
}

INSTANTIATE_TEST_SUITE_P(Cases, CStringFindChar, ::testing::Values(
    FindCase{'a', -1, 0},
    FindCase{'a', 0, 0},
    FindCase{'a', 1, 3},
    FindCase{'b', 4, 4},
    FindCase{'a', 4, -1},
    FindCase{'b', 5, -1},
    FindCase{'b', 10, -1},
    FindCase{'z', 0, -1}));

TEST(CStringSearch, TextAndReverseSearch)
{
    CString s("one,two,,three");
    EXPECT_EQ(3, s.Find(','));
    EXPECT_EQ(3, s.Find(","));
    // In "one,two,,three" the commas are at 3, 7 and 8, so ",," is first found at 7 and "three" at
    // 9; a negative start clamps to 0.
    EXPECT_EQ(7, s.Find(",,"));
    EXPECT_EQ(8, s.Find(",", 8));
    EXPECT_EQ(-1, s.Find(",", 9));
    EXPECT_EQ(-1, s.Find("four"));
    // "three!" runs past the end of the text, so the search must stop rather than read beyond it.
    EXPECT_EQ(-1, s.Find("three!"));
    EXPECT_EQ(9, s.Find("three", -4));
    EXPECT_EQ(-1, s.Find("e", s.GetLength()));
    EXPECT_EQ(8, s.ReverseFind(','));
    EXPECT_EQ(-1, s.ReverseFind('x'));
    EXPECT_EQ(-1, CString().Find('a'));
    EXPECT_EQ(-1, CString().Find("a"));
    EXPECT_EQ(-1, CString().ReverseFind('a'));

    // A column parser resumes after each separator until Find says -1.
    int fields = 0;
    // Trace: ends 3, 7, 8, then -1 becomes the length 14; start 15 exceeds 14 and stops, giving 4
    // fields, the empty one between the two commas included.
    for (int start = 0, end; start <= s.GetLength(); start = end + 1, ++fields) {
        end = s.Find(',', start);
        if (end < 0)
            end = s.GetLength();
    }
    EXPECT_EQ(4, fields);
}

struct ReplaceCase
{
    const char *text;
    const char *oldText;
    const char *newText;
    int count;
    const char *expected;
};

class CStringReplaceText : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(CStringReplaceText, ScansOnceLeftToRight)
{
    const ReplaceCase &c = GetParam();
    CString s(c.text);
    EXPECT_EQ(c.count, s.Replace(c.oldText, c.newText));
    EXPECT_STREQ(c.expected, s);
}

INSTANTIATE_TEST_SUITE_P(Cases, CStringReplaceText, ::testing::Values(
    ReplaceCase{"a\\\\tb", "\\t", "\t", 1, "a\\\tb"},
    ReplaceCase{"a\\tb\\nc", "\\t", "\t", 1, "a\tb\\nc"},
    ReplaceCase{"aaa", "aa", "b", 1, "ba"},
    ReplaceCase{"ab", "a", "aa", 1, "aab"},
    ReplaceCase{"abc", "", "x", 0, "abc"},
    ReplaceCase{"abc", NULL, "x", 0, "abc"},
    ReplaceCase{"abc", "b", "", 1, "ac"},
    ReplaceCase{"abc", "b", NULL, 1, "ac"},
    ReplaceCase{"bbb", "b", "", 3, ""},
    ReplaceCase{"it's 'x'", "'", "''", 3, "it''s ''x''"},
    ReplaceCase{"1234567", ",", ".", 0, "1234567"},
    ReplaceCase{"", "a", "b", 0, ""}));

TEST(CStringReplace, ArgumentsMayPointIntoTheString)
{
    CString s("abcabc");
    // The old text is the string's own tail "abc", so it must be taken before the buffer changes:
    // both matches go, leaving "xx".
    EXPECT_EQ(2, s.Replace(static_cast<LPCTSTR>(s) + 3, "x"));
    EXPECT_STREQ("xx", s);

    CString t("ab");
    // The new text is the string itself ("ab"), giving "abb".
    EXPECT_EQ(1, t.Replace("a", t));
    EXPECT_STREQ("abb", t);
}

TEST(CStringReplace, CharacterFormCounts)
{
    CString s("C:\\a\\b");
    // The character form returns its count of changes; with no match the text is untouched.
    EXPECT_EQ(2, s.Replace('\\', '/'));
    EXPECT_STREQ("C:/a/b", s);
    EXPECT_EQ(0, s.Replace('x', 'y'));
    EXPECT_STREQ("C:/a/b", s);
}

TEST(CStringInsert, IndexesAreClamped)
{
    CString s("hello");
    // Insert returns the new length and clamps its index: 99 goes to the end, -3 to the start.
    EXPECT_EQ(6, s.Insert(99, 'x'));
    EXPECT_STREQ("hellox", s);
    EXPECT_EQ(8, s.Insert(-3, "ab"));
    EXPECT_STREQ("abhellox", s);
    EXPECT_EQ(10, s.Insert(4, "XY"));
    EXPECT_STREQ("abheXYllox", s);
    EXPECT_EQ(10, s.Insert(1, ""));
    // The inserted text is the string's own tail from index 7 ("lox"), appended at the end: 10 + 3
    // = 13.
    EXPECT_EQ(13, s.Insert(s.GetLength(), static_cast<LPCTSTR>(s) + 7));
    EXPECT_STREQ("abheXYlloxlox", s);

    // Thousands separators, inserted from the right.
    CString number("1234567");
    // Working from the right keeps the earlier indexes valid: i = 4 gives "1234,567", i = 1 gives
    // "1,234,567", and i = -2 stops.
    for (int i = number.GetLength() - 3; i > 0; i -= 3)
        number.Insert(i, ',');
    EXPECT_STREQ("1,234,567", number);
}

TEST(CStringModify, CaseAndTrim)
{
    CString s("MiXeD 123 [z]");
    s.MakeUpper();
    EXPECT_STREQ("MIXED 123 [Z]", s);
    s.MakeLower();
    EXPECT_STREQ("mixed 123 [z]", s);

    // Bytes above 0x7F are left as they are by the case change.
    CString high("\xC4\xE4");
    high.MakeUpper();
    EXPECT_STREQ("\xC4\xE4", high);

    // Trimming removes space, \t, \r, \n, \v and \f at one end only, and keeps the inner spaces.
    CString padded(" \t\r\n\v\fword  x \t\r\n\v\f");
    padded.TrimLeft();
    EXPECT_STREQ("word  x \t\r\n\v\f", padded);
    padded.TrimRight();
    EXPECT_STREQ("word  x", padded);

    CString blank(" \t ");
    blank.TrimRight();
    EXPECT_TRUE(blank.IsEmpty());
    blank = "  ";
    blank.TrimLeft();
    EXPECT_TRUE(blank.IsEmpty());
}

TEST(CStringFormat, PrintsAsTheCrtDoes)
{
    CString s;
    // %05.1f pads 2.3 to five characters with zeros: "002.3"; INT_MIN and 4294967295 check the
    // edges of 32 bits.
    s.Format("%d|%u|%x|%s|%c|%05.1f|%%", INT_MIN, 4294967295u, 0xBEEFu, "text", 'q', 2.3);
    EXPECT_STREQ("-2147483648|4294967295|beef|text|q|002.3|%", s);

    // %I64d is the Microsoft CRT's 64-bit integer size prefix.
    s.Format("%I64d", static_cast<__int64>(-1234567890123LL));
    EXPECT_STREQ("-1234567890123", s);

    s.Format("%d.%d.%d.%d", 192, 168, 0, 1);
    EXPECT_STREQ("192.168.0.1", s);
}

TEST(CStringFormat, HasNoFixedBuffer)
{
    // 5000 'x' plus "|7" gives 5002 characters; a fixed-size buffer would cut this.
    CString big('x', 5000);
    CString s;
    s.Format("%s|%d", static_cast<LPCTSTR>(big), 7);
    ASSERT_EQ(5002, s.GetLength());
    EXPECT_EQ('x', s[4999]);
    EXPECT_STREQ("|7", static_cast<LPCTSTR>(s) + 5000);

    // An empty string left-aligned in a width of 70000 gives 70000 spaces plus "|": 70001.
    s.Format("%-70000s|", "");
    EXPECT_EQ(70001, s.GetLength());
}

TEST(CStringFormat, ArgumentMayBeTheStringItself)
{
    CString s("abc");
    // The arguments point into the old text, which must stay readable until the new text is built.
    s.Format("%s!%s", static_cast<LPCTSTR>(s), static_cast<LPCTSTR>(s));
    EXPECT_STREQ("abc!abc", s);

    CString path("C:\\dir\\");
    path.Format("%s%s", static_cast<LPCTSTR>(path), "file.txt");
    EXPECT_STREQ("C:\\dir\\file.txt", path);
}

// Copies made from one string on two threads at once, each changed on its
// own thread: a shared buffer or an unguarded reference count shows here.
TEST(CStringThreads, CopiesStayIndependent)
{
    // Each thread makes 20000 copies of the shared source; a failed comparison counts against its
    // own thread, and the source must end unchanged.
    const CString source("shared text that every thread copies");
    auto work = [&source](TCHAR mark, int *failures) {
        for (int i = 0; i < 20000; ++i) {
            CString copy(source);
            copy += mark;
            copy.MakeUpper();
            CString expected("SHARED TEXT THAT EVERY THREAD COPIES");
            expected += mark;
            if (copy != expected)
                ++*failures;
        }
    };
    int failuresA = 0, failuresB = 0;
    std::thread a(work, 'A', &failuresA);
    std::thread b(work, 'B', &failuresB);
    a.join();
    b.join();
    EXPECT_EQ(0, failuresA);
    EXPECT_EQ(0, failuresB);
    EXPECT_STREQ("shared text that every thread copies", source);
}

} // namespace

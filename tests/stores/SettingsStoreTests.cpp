/*
 * Checks CDataBase, a settings store kept in an SQLite file with UI_Config and Options tables,
 * against a Config.dat made in a folder that CStoreFolder gives each test. Each test opens the
 * store on that path, works through its getters and setters, and then checks the file through
 * CRawConnection, a separate connection that reads one value, runs a statement, or holds a lock.
 * DatabaseErrorLines counts what the store has logged, so the tests pin both the values and how
 * many errors each path writes. Damaged or held files are made by writing bytes into the folder
 * before Open is called.
 */
#include "CRect.h"
#include "DataBase.h"
#include "StoreFolder.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

namespace {

// Each test gets its own folder, the path of Config.dat in it, and a store that is not yet open.
class SettingsStoreTest : public testing::Test
{
protected:
    // Only the path is made here; no file exists until a store or a raw connection opens it.
    void SetUp() override { m_path = m_folder.File("Config.dat"); }

    // A fresh connection for each query, closed on return, so it reads what the store has
    // committed and holds no lock afterwards.
    std::string Raw(const char *sql)
    {
        CRawConnection raw(m_path);
        return raw.Scalar(sql);
    }

    CStoreFolder m_folder;
    std::string m_path;
    // Declared after the folder, so it is destroyed first and its connection is closed before the
    // folder's destructor runs.
    CDataBase m_store;
};

TEST_F(SettingsStoreTest, AMissingFileIsMadeWithTheDefaults)
{
    ASSERT_TRUE(m_store.Open(m_path.c_str()));
    EXPECT_TRUE(m_folder.Exists("Config.dat"));
    EXPECT_EQ(0u, m_folder.DatabaseErrorLines());

    EXPECT_STREQ("Default", m_store.GetSkinName());
    EXPECT_EQ(132, m_store.GetMainFramTabID());
    CRect rect;
    EXPECT_TRUE(m_store.GetMainFramPos(rect));
    EXPECT_EQ(CRect(10, 20, 550, 600), rect);
    EXPECT_STREQ("", m_store.GetPassword());
    EXPECT_EQ(0, m_store.GetStartCount());
    EXPECT_EQ(1, m_store.GetEnableShowTips());
    for (const char *key : {"EnableAutoStart", "EnableAutoUpdate", "EnableSoundAlert", "EnableWndAlert"})
        EXPECT_STREQ("1", m_store.GetString(key, "Options")) << key;
    EXPECT_STREQ("327680", m_store.GetString("InMaxUint", "Options"));
    EXPECT_STREQ("327680", m_store.GetString("OutMaxUint", "Options"));
    EXPECT_STREQ("0", m_store.GetString("TipIndex", "Options"));
    EXPECT_STREQ("", m_store.GetString("PW", "Options"));
    // The sum over both tables pins the exact count of default rows, so an extra or a duplicate
    // row fails here.
    EXPECT_EQ("14", Raw("select (select count(*) from UI_Config) + (select count(*) from Options);"));
}

// A later start finds the tips counter there: it is not added again and
// nothing is logged.
TEST_F(SettingsStoreTest, SettingsOfAFirstStartAreKept)
{
    {
        // Scoped so this store and its connection are gone before m_store opens the same file.
        CDataBase first;
        ASSERT_TRUE(first.Open(m_path.c_str()));
        ASSERT_TRUE(first.SetPassword("s3cret"));
        ASSERT_TRUE(first.SetUInt("StartCount", 1, "Options"));
    }
    EXPECT_TRUE(m_store.Open(m_path.c_str())) << "the file is in use with its tips counter";
    EXPECT_EQ(0u, m_folder.DatabaseErrorLines());
    // Exactly one row: the reopen found the existing counter and did not insert a second one.
    EXPECT_EQ("1", Raw("select count(*) from Options where Key='TipIndex';"));

    EXPECT_STREQ("s3cret", m_store.GetPassword());
    EXPECT_EQ(1, m_store.GetStartCount());
    EXPECT_TRUE(m_store.SetTipIndex(3)) << "the store goes on with the file";
}

TEST_F(SettingsStoreTest, AFileWithoutTheTipsRowGetsIt)
{
    {
        CDataBase maker;
        ASSERT_TRUE(maker.Open(m_path.c_str()));
        ASSERT_TRUE(maker.SetString("Skins", "Blue", "UI_Config"));
    }
    {
        CRawConnection raw(m_path);
        // The row is removed directly, after the store has closed, so Open meets a file that lacks
        // only this row.
        ASSERT_EQ(SQLITE_OK, raw.Run("delete from Options where Key='TipIndex';"));
    }
    EXPECT_TRUE(m_store.Open(m_path.c_str()));
    EXPECT_EQ(0u, m_folder.DatabaseErrorLines());
    // The missing row comes back as "0", while the skin set before the deletion is still there.
    EXPECT_STREQ("0", m_store.GetString("TipIndex", "Options"));
    EXPECT_STREQ("Blue", m_store.GetSkinName());
}

TEST_F(SettingsStoreTest, AnEmptyDatabaseIsFilled)
{
    {
        // Opening a raw connection creates a file with no tables, so Open has to build them all in
        // an existing file.
        CRawConnection raw(m_path);   // makes an empty file
    }
    ASSERT_TRUE(m_folder.Exists("Config.dat"));
    EXPECT_TRUE(m_store.Open(m_path.c_str()));
    EXPECT_EQ(132, m_store.GetMainFramTabID());
    // The setter's result is not checked; the read-back shows whether it took effect.
    m_store.SetMainFramTabID(134);
    EXPECT_EQ(134, m_store.GetMainFramTabID());
}

TEST_F(SettingsStoreTest, AFileThatIsNotADatabaseIsMovedAsideAndMadeAnew)
{
    // 3000 bytes of 'g' carry no SQLite header, so opening them as a database fails.
    const std::string garbage(3000, 'g');
    // A copy named Config.date already exists, so the moved file must take the next free name,
    // Config.date2.
    m_folder.WriteFile("Config.date", "an older damaged file");
    m_folder.WriteFile("Config.dat", garbage);

    EXPECT_TRUE(m_store.Open(m_path.c_str()));
    EXPECT_STREQ("Default", m_store.GetSkinName());
    EXPECT_TRUE(m_store.SetPassword("new"));
    EXPECT_STREQ("new", m_store.GetPassword());
    // Exactly one error line: the failed open is logged, and the new file gets no error of its
    // own.
    EXPECT_EQ(1u, m_folder.DatabaseErrorLines()) << "the failed open";

    EXPECT_EQ("an older damaged file", m_folder.ReadFile("Config.date")) << "the older damaged copy is kept";
    EXPECT_EQ(garbage, m_folder.ReadFile("Config.date2")) << "the user's bytes are kept beside it";
}

TEST_F(SettingsStoreTest, EveryDamagedCopyIsKept)
{
    // Three different contents, each opened by its own store in turn, must land in Config.date,
    // Config.date2 and Config.date3 in that order.
    const std::string damage[] = {std::string(3000, 'a'), std::string(3000, 'b'), std::string(3000, 'c')};
    for (const std::string &bytes : damage) {
        m_folder.WriteFile("Config.dat", bytes);
        CDataBase store;
        EXPECT_TRUE(store.Open(m_path.c_str()));
        EXPECT_TRUE(store.SetPassword("kept"));
    }
    EXPECT_EQ(damage[0], m_folder.ReadFile("Config.date"));
    EXPECT_EQ(damage[1], m_folder.ReadFile("Config.date2"));
    EXPECT_EQ(damage[2], m_folder.ReadFile("Config.date3"));
}

TEST_F(SettingsStoreTest, AFileThatCanBeNeitherReadNorMovedLeavesTheStoreClosed)
{
    m_folder.WriteFile("Config.dat", std::string(3000, 'g'));
    // The share mode leaves out FILE_SHARE_DELETE, so while this handle is open the file cannot be
    // renamed aside.
    HANDLE held = CreateFileA(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);

    // Open fails and no Config.date is made: the file can neither be read as a database nor moved.
    EXPECT_FALSE(m_store.Open(m_path.c_str()));
    EXPECT_FALSE(m_folder.Exists("Config.date"));
    const size_t linesAfterOpen = m_folder.DatabaseErrorLines();
    EXPECT_STREQ("", m_store.GetPassword());
    EXPECT_FALSE(m_store.SetPassword("x"));
    EXPECT_STREQ("Default", m_store.GetSkinName());
    // Three calls after the failed open (GetPassword, SetPassword, GetSkinName) each add one line,
    // while the reads still give their defaults: "" and "Default".
    EXPECT_EQ(linesAfterOpen + 3, m_folder.DatabaseErrorLines()) << "each refused operation is logged";
    CloseHandle(held);
}

TEST_F(SettingsStoreTest, ValuesAreStoredExactly)
{
    ASSERT_TRUE(m_store.Open(m_path.c_str()));
    // A quote and a comment marker are kept as text; the skin check after it shows that no other
    // row was touched.
    ASSERT_TRUE(m_store.SetPassword("x' --"));
    EXPECT_STREQ("x' --", m_store.GetPassword());
    EXPECT_STREQ("Default", m_store.GetSkinName()) << "no other row changed";

    // The value is kept as a signed 32-bit number: 4294967295 is stored as "-1", and atol("-1")
    // cast back to UINT gives 4294967295 again.
    ASSERT_TRUE(m_store.SetUInt("InMaxUint", 4294967295u, "Options"));
    EXPECT_EQ("-1", Raw("select Val from Options where Key='InMaxUint';"));
    EXPECT_STREQ("-1", m_store.GetString("InMaxUint", "Options"));
    EXPECT_EQ(4294967295u, static_cast<UINT>(atol(m_store.GetString("InMaxUint", "Options"))));

    ASSERT_TRUE(m_store.SetOutMaxUint(65536));
    EXPECT_STREQ("65536", m_store.GetString("OutMaxUint", "Options"));
    ASSERT_TRUE(m_store.SetInMaxUint(0x80000000u));
    // 0x80000000 is 2147483648, which the signed form keeps as -2147483648.
    EXPECT_STREQ("-2147483648", m_store.GetString("InMaxUint", "Options"));
    ASSERT_TRUE(m_store.SetEnableShowTips(0));
    EXPECT_EQ(0, m_store.GetEnableShowTips());
    ASSERT_TRUE(m_store.SetTipIndex(7));
    EXPECT_STREQ("7", m_store.GetString("TipIndex", "Options"));

    // Only existing rows are updated: the call succeeds, no row is added, and the read gives "".
    EXPECT_TRUE(m_store.SetString("NoSuchKey", "v", "Options")) << "a key without a row changes nothing";
    EXPECT_STREQ("", m_store.GetString("NoSuchKey", "Options"));
    EXPECT_EQ(0u, m_folder.DatabaseErrorLines());
}

TEST_F(SettingsStoreTest, FallbacksForEmptyValues)
{
    ASSERT_TRUE(m_store.Open(m_path.c_str()));
    // Empty stored texts make the getters fall back to their defaults, "Default" and 132, and a
    // later set still works.
    ASSERT_TRUE(m_store.SetString("Skins", "", "UI_Config"));
    ASSERT_TRUE(m_store.SetString("MainFramTabID", "", "UI_Config"));
    EXPECT_STREQ("Default", m_store.GetSkinName());
    EXPECT_EQ(132, m_store.GetMainFramTabID());
    m_store.SetMainFramTabID(137);
    EXPECT_EQ(137, m_store.GetMainFramTabID());
}

// Every account may write the file: only a plain folder name under Skins
// names the skin; anything else gives the default skin, and the stored
// text stays as it is.
TEST_F(SettingsStoreTest, ASkinNameIsOneFolderNameOrTheDefault)
{
    ASSERT_TRUE(m_store.Open(m_path.c_str()));
    // Each case pairs a stored text with the skin name GetSkinName must give for it.
    struct Case {
        const char *stored;
        const char *skin;
    } cases[] = {
        {"Blue", "Blue"},
        {"Blue Sky 2", "Blue Sky 2"},
        {".hidden", ".hidden"},
        {"..\\..\\Users\\Public\\x", "Default"},
        {"..", "Default"},
        {".", "Default"},
        {"Blue..Sky", "Default"},
        {"Skins\\Blue", "Default"},
        {"Blue/", "Default"},
        {"/tmp/x", "Default"},
        {"C:x", "Default"},
        {"C:\\Skins", "Default"},
        {"\\\\server\\share", "Default"},
    };
    // Names with spaces or a leading dot pass; anything with a slash, a backslash, a drive colon,
    // "." or "..", or ".." inside a name such as "Blue..Sky", gives "Default".
    for (const Case &c : cases) {
        ASSERT_TRUE(m_store.SetString("Skins", c.stored, "UI_Config"));
        EXPECT_STREQ(c.skin, m_store.GetSkinName()) << c.stored;
        // The stored text is never rewritten: GetString returns it unchanged whatever the skin
        // turned out to be.
        EXPECT_STREQ(c.stored, m_store.GetString("Skins", "UI_Config")) << c.stored;
    }
}

TEST_F(SettingsStoreTest, MainWindowPlaceRoundTrips)
{
    ASSERT_TRUE(m_store.Open(m_path.c_str()));
    m_store.SetMainFramPos(CRect(-1200, -8, -100, 700));
    // Negative edges are stored as comma-separated decimals, "-1200,-8,-100,700", and parse back
    // to the same rect.
    EXPECT_STREQ("-1200,-8,-100,700", m_store.GetString("MainFramPos", "UI_Config"));
    CRect rect;
    EXPECT_TRUE(m_store.GetMainFramPos(rect));
    EXPECT_EQ(CRect(-1200, -8, -100, 700), rect);
}

struct PlaceCase
{
    const char *text;
    BOOL result;
    // Edges the parser reaches are overwritten, so a short text leaves later edges at -9.
    CRect rect;   // from (-9, -9, -9, -9), the edges not set stay
};

class MainWindowPlaceTest : public SettingsStoreTest, public testing::WithParamInterface<PlaceCase>
{
};

// The text goes straight into the row, past SetMainFramPos, so the parser meets malformed input.
TEST_P(MainWindowPlaceTest, Parses)
{
    const PlaceCase &c = GetParam();
    ASSERT_TRUE(m_store.Open(m_path.c_str()));
    ASSERT_TRUE(m_store.SetString("MainFramPos", c.text, "UI_Config"));
    CRect rect(-9, -9, -9, -9);
    EXPECT_EQ(c.result, m_store.GetMainFramPos(rect));
    EXPECT_EQ(c.rect, rect);
}

// TRUE needs four fields: "10,20" sets left only, a fifth field is ignored, a non-number such as "
// x" reads as 0, and ",,," sets three edges to 0 but still gives FALSE.
INSTANTIATE_TEST_SUITE_P(Texts, MainWindowPlaceTest,
                         testing::Values(PlaceCase{"10,20,550,600", TRUE, CRect(10, 20, 550, 600)},
                                         PlaceCase{"10,20,550,", FALSE, CRect(10, 20, 550, -9)},
                                         PlaceCase{"10,20", FALSE, CRect(10, -9, -9, -9)},
                                         PlaceCase{"", FALSE, CRect(-9, -9, -9, -9)},
                                         PlaceCase{"1,2,3,4,5", TRUE, CRect(1, 2, 3, 4)},
                                         PlaceCase{" 7, x,9,  12", TRUE, CRect(7, 0, 9, 12)},
                                         PlaceCase{",,,", FALSE, CRect(0, 0, 0, -9)}));

} // namespace

namespace {

// The password as a check reads it: no password and a refused read are
// told apart, and a refused read gives no text.
TEST_F(SettingsStoreTest, APasswordReadTellsARefusalFromNoPassword)
{
    ASSERT_TRUE(m_store.Open(m_path.c_str()));
    // Starts non-empty to show that a successful read with no password stored still overwrites it
    // with "".
    CString password = "left";
    EXPECT_TRUE(m_store.GetPassword(password));
    EXPECT_STREQ("", password);
    ASSERT_TRUE(m_store.SetPassword("s3cret"));
    EXPECT_TRUE(m_store.GetPassword(password));
    EXPECT_STREQ("s3cret", password);

    CRawConnection other(m_path);
    // An exclusive transaction on another connection makes the store's read fail rather than wait.
    ASSERT_EQ(SQLITE_OK, other.Run("begin exclusive;"));
    // The refused read returns FALSE and empties the text, so stale content never reaches the
    // caller.
    EXPECT_FALSE(m_store.GetPassword(password));
    EXPECT_STREQ("", password);
    EXPECT_STREQ("", m_store.GetPassword()) << "the plain read cannot tell";
    // Rolled back so the lock is released before the other connection closes and the fixture is
    // torn down.
    other.Run("rollback;");
}

} // namespace

/*
 * Keeps UI_Config and Options rows as key and text pairs, through guarded calls that report
 * failure as FALSE instead of throwing. Open either uses the file as it is or makes it with every
 * default row; a file the engine cannot open is first moved aside. Every successful read or write
 * is also kept in m_known, keyed "table.key", so KnownString and ReadOnce can answer without
 * touching the file. Open clears that memory, so values from an earlier file are never served.
 */
#include "DataBase.h"

#include "DamagedDatabase.h"
#include "ExistingDatabase.h"

#include <cstdlib>
#include <cstring>

namespace {

const char kUiConfig[] = "UI_Config";
const char kOptions[] = "Options";

const char kDefaultSkin[] = "Default";
const int kDefaultTabId = 132;   // the traffic monitor page

// One folder's name: no separator, no drive, no way up.
bool IsPlainFolderName(const CString &name)
{
    const char *text = name;
    // For example, "Blue" passes, while "", ".", "..\x", "a/b", "C:" and "a..b" are all refused.
    return text[0] != '\0' && strpbrk(text, "\\/:") == NULL && strstr(text, "..") == NULL &&
           strcmp(text, ".") != 0;
}

} // namespace

CDataBase::CDataBase() = default;

CDataBase::~CDataBase() = default;

BOOL CDataBase::Open(LPCTSTR path)
{
    m_known.clear();
    // A failed open is followed by a move aside and a second open, then the default tables go into
    // the new empty file.
    if (Guarded(STORE_PLACE, [&] { m_db.Open(path); }))
        return UseOpenedFile();
    // The engine cannot read the file (the failed open holds no handle).
    if (!MoveDamagedDatabaseAside(path) || !Guarded(STORE_PLACE, [&] { m_db.Open(path); }))
        return FALSE;
    return CreateTables();
}

BOOL CDataBase::UseOpenedFile()
{
    bool empty = false;
    if (!Guarded(STORE_PLACE, [&] { empty = IsEmptyDatabase(m_db); }))
        return FALSE;
    // An empty file, as a fresh open makes, gets the tables and default rows.
    if (empty)
        return CreateTables();
    // Adds the row to a file made before the tips counter existed. A file
    // that has it, as every start after the first finds, is asked first:
    // a normal start logs nothing.
    return Guarded(STORE_PLACE, [&] {
        if (m_db.Query("select Val from Options where Key='TipIndex';").IsEof())
            m_db.Execute("insert into Options values('TipIndex', '0');");
    });
}

BOOL CDataBase::CreateTables()
{
    // All of this runs in one transaction, so a failure leaves no half-built set of tables behind.
    return GuardedTransaction(STORE_PLACE, [&] {
        m_db.Execute("create table UI_Config(Key char(30) PRIMARY KEY, Val char(50))");
        m_db.Execute("insert into UI_Config values('Skins', 'Default');");
        m_db.Execute("insert into UI_Config values('MainFramTabID', '132');");
        m_db.Execute("insert into UI_Config values('MainFramPos', '10,20,550,600');");
        m_db.Execute("insert into UI_Config values('WP', '');");
        m_db.Execute("create table Options(Key char(30) PRIMARY KEY, Val char(50))");
        m_db.Execute("insert into Options values('PW', '');");
        m_db.Execute("insert into Options values('EnableAutoStart', '1');");
        m_db.Execute("insert into Options values('EnableAutoUpdate', '1');");
        m_db.Execute("insert into Options values('EnableSoundAlert', '1');");
        m_db.Execute("insert into Options values('EnableWndAlert', '1');");
        m_db.Execute("insert into Options values('EnableShowTips', '1');");
        m_db.Execute("insert into Options values('InMaxUint', '327680');");
        m_db.Execute("insert into Options values('OutMaxUint', '327680');");
        m_db.Execute("insert into Options values('StartCount', '0');");
        m_db.Execute("insert into Options values('TipIndex', '0');");
    });
}

BOOL CDataBase::SetString(LPCTSTR key, LPCTSTR value, LPCTSTR table)
{
    CString sql;
    sql.Format("update %s set Val='%s' where Key='%s';", table, static_cast<LPCTSTR>(EscapeSqlText(value)),
               static_cast<LPCTSTR>(EscapeSqlText(key)));
    // The value is remembered only once the update has run, so m_known never holds a value the
    // file refused.
    if (!Guarded(STORE_PLACE, [&] { m_db.Execute(sql); }))
        return FALSE;
    Remember(key, table, value);
    return TRUE;
}

BOOL CDataBase::SetInt(LPCTSTR key, int value, LPCTSTR table)
{
    CString text;
    text.Format("%d", value);
    return SetString(key, text, table);
}

BOOL CDataBase::SetUInt(LPCTSTR key, UINT value, LPCTSTR table)
{
    // The cast keeps all 32 bits, and the header describes how they read back.
    return SetInt(key, static_cast<int>(value), table);
}

CString CDataBase::GetString(LPCTSTR key, LPCTSTR table)
{
    CString value;
    GetString(key, table, value);
    return value;
}

BOOL CDataBase::GetString(LPCTSTR key, LPCTSTR table, CString &value)
{
    CString sql;
    sql.Format("select Val from %s where Key='%s';", table, static_cast<LPCTSTR>(EscapeSqlText(key)));
    // Emptied both before and after a failure, so a refused read never hands back part of a value.
    // A missing row reads as TRUE with an empty value, and that empty value is remembered.
    value.Empty();
    const BOOL read = Guarded(STORE_PLACE, [&] {
        CSqliteQuery query = m_db.Query(sql);
        if (!query.IsEof())
            value = FieldText(query, 0);
    });
    if (!read)
        value.Empty();
    else
        Remember(key, table, value);
    return read;
}

BOOL CDataBase::KnownString(LPCTSTR key, LPCTSTR table, CString &value) const
{
    const auto known = m_known.find(CString(table) + "." + key);
    if (known == m_known.end())
        return FALSE;
    value = known->second;
    return TRUE;
}

BOOL CDataBase::ReadOnce(LPCTSTR key, LPCTSTR table, CString &value)
{
    // The file is asked only when nothing is known yet, and the read fills m_known for the next
    // call.
    return KnownString(key, table, value) || GetString(key, table, value);
}

void CDataBase::Remember(LPCTSTR key, LPCTSTR table, const CString &value)
{
    // The map key joins table and key with a dot, for example "Options.TipIndex".
    m_known[CString(table) + "." + key] = value;
}

CString CDataBase::GetSkinName()
{
    const CString skin = GetString("Skins", kUiConfig);
    return IsPlainFolderName(skin) ? skin : CString(kDefaultSkin);
}

void CDataBase::SetMainFramPos(const RECT &rect)
{
    CString text;
    text.Format("%d,%d,%d,%d", static_cast<int>(rect.left), static_cast<int>(rect.top),
                static_cast<int>(rect.right), static_cast<int>(rect.bottom));
    SetString("MainFramPos", text, kUiConfig);
}

BOOL CDataBase::GetMainFramPos(RECT &rect)
{
    const CString text = GetString("MainFramPos", kUiConfig);
    LONG *const edges[] = {&rect.left, &rect.top, &rect.right};
    int start = 0;
    for (LONG *edge : edges)
    {
        const int comma = text.Find(',', start);
        if (comma < 0)
            return FALSE;
        *edge = atoi(text.Mid(start, comma - start));
        start = comma + 1;
    }
    // The rest, further commas and all, is the bottom edge.
    if (start >= text.GetLength())
        return FALSE;
    // "10,20,550,600,7" gives a bottom of 600, because atoi stops at the comma.
    rect.bottom = atoi(text.Mid(start));
    return TRUE;
}

void CDataBase::SetMainFramTabID(int tabId)
{
    CString text;
    text.Format("%d", tabId);
    SetString("MainFramTabID", text, kUiConfig);
}

int CDataBase::GetMainFramTabID()
{
    const CString tabId = GetString("MainFramTabID", kUiConfig);
    // Only an empty text falls back to the default. A non-numeric text gives 0.
    return tabId.IsEmpty() ? kDefaultTabId : atoi(tabId);
}

BOOL CDataBase::SetPassword(LPCTSTR password)
{
    return SetString("WP", password, kUiConfig);
}

CString CDataBase::GetPassword()
{
    return GetString("WP", kUiConfig);
}

BOOL CDataBase::GetPassword(CString &password)
{
    return GetString("WP", kUiConfig, password);
}

BOOL CDataBase::SetInMaxUint(UINT value)
{
    return SetUInt("InMaxUint", value, kOptions);
}

BOOL CDataBase::SetOutMaxUint(UINT value)
{
    return SetUInt("OutMaxUint", value, kOptions);
}

int CDataBase::GetStartCount()
{
    // Through atoi, an empty or failed read counts as 0.
    return atoi(GetString("StartCount", kOptions));
}

int CDataBase::GetEnableShowTips()
{
    return atoi(GetString("EnableShowTips", kOptions));
}

BOOL CDataBase::SetTipIndex(UINT value)
{
    return SetUInt("TipIndex", value, kOptions);
}

BOOL CDataBase::SetEnableShowTips(int value)
{
    return SetInt("EnableShowTips", value, kOptions);
}

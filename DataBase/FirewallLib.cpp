/*
 * Gives access to the firewall file: a Config table of key and value rows, and two zone tables,
 * TnetZone and BnetZone. A BOOL argument selects the table, BnetZone when TRUE. Each call builds
 * one SQL statement and runs it through the guarded wrappers, so engine failures come back as
 * FALSE, an empty text or no record. Addresses travel as DWORD but are written and read as signed
 * ints, which keeps all 32 bits.
 */
#include "FirewallLib.h"

#include "ConfigTable.h"
#include "ExistingDatabase.h"

#include <cstdlib>

namespace {

const BYTE kWorkModeNormal = 1;

LPCTSTR ZoneTable(BOOL blocked)
{
    return blocked ? "BnetZone" : "TnetZone";
}

// Name, Type, IP1, IP2 and Site from the columns that start at `first`.
// The addresses are stored as signed numbers and keep their 32 bits.
void ReadZoneFields(const CSqliteQuery &query, int first, ZoneRecord &zone)
{
    zone.Name = FieldText(query, first);
    zone.Type = static_cast<BYTE>(atoi(FieldText(query, first + 1)));
    // Through the casts, a stored -1062731775 comes back as 3232235521.
    zone.IP1 = static_cast<DWORD>(FieldNumber(query, first + 2));
    zone.IP2 = static_cast<DWORD>(FieldNumber(query, first + 3));
    zone.Site = FieldText(query, first + 4);
}

} // namespace

CFirewallLib::CFirewallLib() = default;

CFirewallLib::~CFirewallLib() = default;

BOOL CFirewallLib::Open(LPCTSTR path)
{
    bool ready = false;
    Guarded(STORE_PLACE, [&] {
        // ready stays false when the call throws, so every failure ends in the Close below.
        ready = OpenWithTables(m_db, path, {"system", "Config", "TnetZone", "BnetZone"});
    });
    // Closing on failure leaves no half-usable handle behind after a FALSE.
    if (!ready)
        m_db.Close();
    return ready;
}

BOOL CFirewallLib::Create(LPCTSTR path)
{
    // Create refuses a file that already exists, so it never lays tables over a database that has
    // them.
    if (DatabaseFileExists(path) || !Guarded(STORE_PLACE, [&] { m_db.Open(path); }))
        return FALSE;
    return CreateTables();
}

BOOL CFirewallLib::CreateTables()
{
    return GuardedTransaction(STORE_PLACE, [&] {
        m_db.Execute(kCreateSystemTable);
        m_db.Execute("create table Config(Key char(30) PRIMARY KEY, Val char(50))");
        m_db.Execute("insert into Config values('WorkMode', '1');");
        m_db.Execute("insert into Config values('InetLevel', '1');");
        m_db.Execute("insert into Config values('TnetLevel', '1');");
        m_db.Execute("create table TnetZone(ID long PRIMARY KEY,Name char(50) UNIQUE,Type byte,"
                     "IP1 int,IP2 int,Site char(256) DEFAULT '');");
        // Each zone table gets its own row in system, starting at 0.
        m_db.Execute("insert into system values('TnetZone', 0);");
        m_db.Execute("create table BnetZone(ID long PRIMARY KEY,Name char(50) UNIQUE,Type byte,"
                     "IP1 int,IP2 int,Site char(256) DEFAULT '');");
        m_db.Execute("insert into system values('BnetZone', 0);");
    });
}

CString CFirewallLib::GetConfig(LPCTSTR key)
{
    CString value;
    GetConfig(key, value);
    return value;
}

BOOL CFirewallLib::GetConfig(LPCTSTR key, CString &value)
{
    // Emptied before the call and again on failure, so a refused read gives an empty value.
    value.Empty();
    if (Guarded(STORE_PLACE, [&] { value = QueryConfigValue(m_db, key); }))
        return TRUE;
    value.Empty();
    return FALSE;
}

BOOL CFirewallLib::SetConfig(LPCTSTR key, LPCTSTR value)
{
    return Guarded(STORE_PLACE, [&] { UpdateConfigValue(m_db, key, value); });
}

BOOL CFirewallLib::SetConfigByte(LPCTSTR key, BYTE value)
{
    CString text;
    // The BYTE is printed as a number, for example 255 becomes "255".
    text.Format("%d", value);
    return SetConfig(key, text);
}

BOOL CFirewallLib::SetWorkMode(BYTE mode)
{
    return SetConfigByte("WorkMode", mode);
}

BOOL CFirewallLib::SetInetLevel(BYTE level)
{
    return SetConfigByte("InetLevel", level);
}

BOOL CFirewallLib::SetTnetLevel(BYTE level)
{
    return SetConfigByte("TnetLevel", level);
}

BYTE CFirewallLib::GetWorkMode()
{
    const CString mode = GetConfig("WorkMode");
    // An empty text, whether from a missing row or a failed read, means mode 1. A non-numeric
    // value gives 0.
    if (mode.IsEmpty())
        return kWorkModeNormal;
    return static_cast<BYTE>(atoi(mode));
}

BOOL CFirewallLib::LoadZones(std::vector<ZoneRecord> &zones, BOOL blocked)
{
    // The list is cleared first. On a failure partway through, it keeps the rows read so far and
    // FALSE is returned.
    zones.clear();
    CString sql;
    sql.Format("select ID,Name,Type,IP1,IP2,Site from %s;", ZoneTable(blocked));
    return Guarded(STORE_PLACE, [&] {
        for (CSqliteQuery query = m_db.Query(sql); !query.IsEof(); query.NextRow())
        {
            ZoneRecord zone;
            zone.ID = static_cast<DWORD>(FieldNumber(query, 0));
            ReadZoneFields(query, 1, zone);
            zones.push_back(zone);
        }
    });
}

DWORD CFirewallLib::AddZone(const ZoneRecord &zone, BOOL blocked)
{
    LPCTSTR table = ZoneTable(blocked);
    return static_cast<DWORD>(AddWithNewId(STORE_PLACE, table, [&](long newId) {
        CString sql;
        sql.Format("insert into %s(ID,Name,Type,IP1,IP2,Site) Values(%d,'%s',%d,%d,%d,'%s');", table,
                   static_cast<int>(newId), static_cast<LPCTSTR>(EscapeSqlText(zone.Name)), zone.Type,
                   static_cast<int>(zone.IP1), static_cast<int>(zone.IP2),
                   static_cast<LPCTSTR>(EscapeSqlText(zone.Site)));
        m_db.Execute(sql);
    }));
}

BOOL CFirewallLib::DeleteZone(DWORD id, BOOL blocked)
{
    CString sql;
    sql.Format("delete from %s where ID=%d;", ZoneTable(blocked), static_cast<int>(id));
    // An ID with no row deletes nothing and still gives TRUE.
    return Guarded(STORE_PLACE, [&] { m_db.Execute(sql); });
}

BOOL CFirewallLib::UpdateZone(DWORD id, const ZoneRecord &zone, BOOL blocked)
{
    CString sql;
    sql.Format("update %s set Name='%s',Type=%d,IP1=%d,IP2=%d,Site='%s' where ID=%d;", ZoneTable(blocked),
               static_cast<LPCTSTR>(EscapeSqlText(zone.Name)), zone.Type, static_cast<int>(zone.IP1),
               static_cast<int>(zone.IP2), static_cast<LPCTSTR>(EscapeSqlText(zone.Site)),
               static_cast<int>(id));
    return Guarded(STORE_PLACE, [&] { m_db.Execute(sql); });
}

BOOL CFirewallLib::GetZone(DWORD id, ZoneRecord &zone, BOOL blocked)
{
    CString sql;
    sql.Format("select Name,Type,IP1,IP2,Site from %s where ID=%d;", ZoneTable(blocked),
               static_cast<int>(id));
    bool found = false;
    Guarded(STORE_PLACE, [&] {
        CSqliteQuery query = m_db.Query(sql);
        // For a missing ID, zone is left untouched and the result is FALSE, the same as for a
        // failed query.
        if (query.IsEof())
            return;
        zone.ID = id;
        ReadZoneFields(query, 0, zone);
        found = true;
    });
    return found;
}

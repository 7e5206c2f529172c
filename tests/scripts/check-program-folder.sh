#!/usr/bin/env bash
# Lays a build into a program folder twice, as two starts of scripts/run
# do, with the user's work between them: a rule, a zone entry and the
# console password in the databases, an edited Language.ini and an old
# QFW.exe. The second lay must bring back the build's programs and texts
# and keep every byte of the user's data. Runs on the build machine with
# the sqlite3 shell.
#   check-program-folder.sh <source dir> <build dir>
set -u
top=$1 build=$2
source "$top/scripts/lib/program-folder.sh"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
failed=0

fail() {
  echo "$*"
  failed=1
}

# expect <file> <sql> <expected output>
expect() {
  local actual
  actual=$(sqlite3 -batch -noheader -list "$folder/$1" "$2" 2>&1)
  [ "$actual" = "$3" ] || fail "$1, $2: expected '$3', found '$actual'"
}

same() {
  cmp -s "$1" "$2" || fail "$2 is not the build's $(basename "$1")"
}

qfw_lay_program_folder "$build" "$folder"
for file in QFW.exe QFW.DLL Update.exe; do
  same "$build/bin/$file" "$folder/$file"
done
for file in Language.ini QfwUpdate.ini Ferrowind.chm Firewall.dat ProgramsRule.dat; do
  same "$build/program/$file" "$folder/$file"
done
[ -d "$folder/Skins" ] && [ -d "$folder/sound" ] || fail "the skins and sounds were not laid in"
[ -e "$folder/TcpipBase.dll" ] && fail "the base provider belongs in the system folder, not the program folder"

# What the user's use of the console leaves in the folder.
sqlite3 "$folder/ProgramsRule.dat" \
  "insert into ProgramsRule(ID, Path, InetAction, TnetAction) values(1, 'C:\\Tools\\Alpha\\wsclient.exe', 1, 2);
   update system set maxID = 1 where tablename = 'ProgramsRule';"
sqlite3 "$folder/Firewall.dat" \
  "insert into TnetZone(ID, Name, Type, IP1, IP2) values(1, 'Office', 1, 167772160, 184549375);"
sqlite3 "$folder/Config.dat" \
  "create table UI_Config(Key char(30) PRIMARY KEY, Val char(50)); insert into UI_Config values('WP', 'open sesame');"
sqlite3 "$folder/ProgramLogs.dat" "create table ProgramLogs(ID long PRIMARY KEY); insert into ProgramLogs values(7);"
echo "a line of the user's" >"$folder/sqlite_err.log"
echo "[APP]" >"$folder/Language.ini"
echo "an older console" >"$folder/QFW.exe"
kept=$(mktemp -d)
trap 'rm -rf "$folder" "$kept"' EXIT
for file in "${qfw_user_data_files[@]}"; do
  cp "$folder/$file" "$kept/" 2>/dev/null
done

qfw_lay_program_folder "$build" "$folder"
same "$build/bin/QFW.exe" "$folder/QFW.exe"
same "$build/program/Language.ini" "$folder/Language.ini"
for file in Config.dat Firewall.dat ProgramsRule.dat ProgramLogs.dat sqlite_err.log; do
  cmp -s "$kept/$file" "$folder/$file" || fail "$file was overwritten"
done
expect ProgramsRule.dat "select ID, Path, InetAction, TnetAction from ProgramsRule;" '1|C:\Tools\Alpha\wsclient.exe|1|2'
expect Firewall.dat "select Name, IP1, IP2 from TnetZone;" 'Office|167772160|184549375'
expect Config.dat "select Val from UI_Config where Key = 'WP';" 'open sesame'

# A folder whose user files are named in another letter case: Windows takes
# them for the shipped names, so they are the user's and nothing is laid
# beside them.
cased=$(mktemp -d)
trap 'rm -rf "$folder" "$kept" "$cased"' EXIT
cp "$build/program/ProgramsRule.dat" "$cased/programsrule.dat"
sqlite3 "$cased/programsrule.dat" \
  "insert into ProgramsRule(ID, Path, InetAction, TnetAction) values(1, 'C:\\Tools\\Beta\\mail.exe', 2, 2);"
cp "$build/program/Firewall.dat" "$cased/FIREWALL.DAT"
sqlite3 "$cased/FIREWALL.DAT" "insert into BnetZone(ID, Name, Type, IP1, IP2) values(1, 'Spam', 0, 16909060, 0);"
cp "$cased/programsrule.dat" "$cased/FIREWALL.DAT" "$kept/"
qfw_lay_program_folder "$build" "$cased"
for file in programsrule.dat FIREWALL.DAT; do
  cmp -s "$kept/$file" "$cased/$file" || fail "the user's $file was changed"
done
for file in ProgramsRule.dat Firewall.dat; do
  count=$(find "$cased" -maxdepth 1 -iname "$file" | wc -l)
  [ "$count" = 1 ] || fail "$count files named $file in some case, expected only the user's"
done

# A journal left behind by a database that is gone: it holds pages of the
# user's old rules, with a rule deleted since, and the first open of a
# shipped database laid beside it would roll them in.
orphaned=$(mktemp -d)
trap 'rm -rf "$folder" "$kept" "$cased" "$orphaned"' EXIT
old=$orphaned/old.dat
cp "$build/program/ProgramsRule.dat" "$old"
sqlite3 "$old" "insert into ProgramsRule(ID, Path, InetAction, TnetAction) values(9, 'C:\\Old\\deleted.exe', 0, 0);"
printf '%s\n' "pragma cache_size=1;" "begin;" "delete from ProgramsRule;" \
  "insert into ProgramsRule(ID, Path) select value, hex(randomblob(120)) from generate_series(100, 400);" \
  ".system cp $old-journal $orphaned/ProgramsRule.dat-journal" "rollback;" | sqlite3 "$old" >/dev/null
rm -f "$old" "$old-journal"
[ -s "$orphaned/ProgramsRule.dat-journal" ] || fail "the test could not make an orphan journal"
echo "a log of another release" >"$orphaned/firewall.dat-WAL"
cp "$orphaned/ProgramsRule.dat-journal" "$orphaned/firewall.dat-WAL" "$kept/"
# The user's own database with its own journal is the user's to roll back.
cp "$build/program/ProgramsRule.dat" "$orphaned/Config.dat"
echo "the user's journal" >"$orphaned/Config.dat-journal"
qfw_lay_program_folder "$build" "$orphaned" 2>/dev/null
folder=$orphaned
expect ProgramsRule.dat "select count(*) from ProgramsRule where Path like '%deleted.exe';" 0
for file in ProgramsRule.dat-journal firewall.dat-WAL; do
  [ -e "$orphaned/$file" ] && fail "$file was left beside a shipped database"
  cmp -s "$kept/$file" "$orphaned/$file.orphan" || fail "$file was not kept as $file.orphan"
done
[ -e "$orphaned/Config.dat-journal" ] || fail "the journal of the user's own Config.dat was moved"

[ $failed = 0 ] && echo "program folder laid twice: the build's programs and texts, the user's data kept"
exit $failed

/*
 * Records each call made to the publisher's control entry together with the emulated driver's call
 * count at that moment, and merges both streams into one ordered text timeline; it also holds the
 * fixture's setup, its database seeding and views of the published image. RecordingSpiIoControl
 * stamps every SpiCall with DriverCallCount() before handing it on, and Timeline() uses that stamp
 * to place each control call among the driver calls. MarkTimeline clears the recorded calls and
 * remembers the driver's count, so SetUp calls it before any test step. g_forward is shared state:
 * SetUp and TearDown reset it to null, and ForwardSpiCalls sets it.
 */
#include "PublisherFixture.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "Address32.h"
#include "ErrorLog.h"
#include "FirewallLib.h"
#include "NetvaneIoctl.h"
#include "ProgramFolder.h"
#include "ProgramsRuleLib.h"

namespace {

// Where the recording entry passes each call on; while it is null the recording entry answers 0
// itself.
SpiIoControlProc g_forward;
// The emulator's call count at the last MarkTimeline; driver calls with a sequence at or below it
// are left out of Timeline.
DWORD g_driverCallsAtStart;

DWORD DriverCallCount()
{
    // Zeroed first, because the result of NetvaneGetStatus is not checked.
    NetvaneStatus status = {};
    NetvaneGetStatus(&status);
    return status.CallCount;
}

// Short names used in timeline texts; a code not listed here reads "OTHER".
const char *SpiName(DWORD code)
{
    switch (code) {
    case SPI_SET_WORK_MODE: return "WORK_MODE";
    case SPI_SET_ACL_UPDATING: return "ACL_UPDATING";
    case SPI_SET_ACL_INFO: return "ACL_INFO";
    case SPI_SET_CONSOLE: return "CONSOLE";
    default: return "OTHER";
    }
}

const char *DriverName(DWORD code)
{
    switch (code) {
    case NETVANE_OPEN: return "OPEN";
    case IOCTL_NETVANE_CREATE_BLOCK: return "CREATE_BLOCK";
    case IOCTL_NETVANE_MAP_BLOCK: return "MAP_BLOCK";
    case IOCTL_NETVANE_UNMAP_BLOCK: return "UNMAP_BLOCK";
    case IOCTL_NETVANE_BLOCK_CONTROL: return "BLOCK_CONTROL";
    case IOCTL_NETVANE_FREE_BLOCK: return "FREE_BLOCK";
    case IOCTL_NETVANE_SET_ACL_READY: return "SET_ACL_READY";
    default: return "OTHER";
    }
}

// ACL_INFO shows its three parameters (hex, hex, decimal); any other call shows its name and Value
// in decimal, e.g. "spi ACL_UPDATING 1".
std::string DescribeSpi(const SpiCall &call)
{
    char text[96];
    if (call.Code == SPI_SET_ACL_INFO)
        snprintf(text, sizeof text, "spi ACL_INFO %lx %lx %lu",
                 static_cast<unsigned long>(call.Block.Param1),
                 static_cast<unsigned long>(call.Block.Param2),
                 static_cast<unsigned long>(call.Block.Param3));
    else
        snprintf(text, sizeof text, "spi %s %lu", SpiName(call.Code),
                 static_cast<unsigned long>(call.Block.Value));
    return text;
}

// The u32 input of a driver call, when it had one; the open's is not shown.
std::string DescribeDriver(const NetvaneCall &call)
{
    std::string text = DriverName(call.Code);
    // A value is shown only when the input is exactly one DWORD. It is copied out byte by byte
    // rather than read through a cast of Input.
    if (call.Code != NETVANE_OPEN && call.InputSize == sizeof(DWORD)) {
        DWORD value;
        memcpy(&value, call.Input, sizeof value);
        char number[16];
        // Unmap and free show their value in hex and the other codes show it in decimal, e.g.
        // "FREE_BLOCK 1a" against "MAP_BLOCK 3".
        snprintf(number, sizeof number, call.Code == IOCTL_NETVANE_UNMAP_BLOCK ||
                                                call.Code == IOCTL_NETVANE_FREE_BLOCK
                                            ? " %lx"
                                            : " %lu",
                 static_cast<unsigned long>(value));
        text += number;
    }
    if (!call.Succeeded)
        text += " failed";
    return text;
}

// Copies entries until the section's end or the first entry whose ID is 0, which ends the array. A
// section whose first ID is 0 gives an empty vector.
template <class T>
std::vector<T> Entries(const AclSection<T> &section)
{
    std::vector<T> entries;
    for (const T *entry = section.begin(); entry != section.end() && entry->ID != 0; ++entry)
        entries.push_back(*entry);
    return entries;
}

// Attaches the view at the image's own address in this process, the way the console reads it. A
// missing header records a failure, but the attach still happens.
CAclImageView ConsoleView(const CAclPublisher &publisher)
{
    CAclImageView view;
    AclHeader *header = publisher.GetHeader();
    EXPECT_TRUE(header) << "no image";
    view.Attach(header, publisher.GetSize(), AddressToDword(header));
    return view;
}

} // namespace

std::vector<SpiCall> &RecordedSpiCalls()
{
    // A function-local static, so the list exists on first use and lasts across tests until
    // MarkTimeline clears it.
    static std::vector<SpiCall> calls;
    return calls;
}

DWORD WINAPI RecordingSpiIoControl(DWORD code, SpiIoBlock *block)
{
    // The count is stamped before forwarding, so any driver calls the forwarded entry makes get
    // higher sequences and appear after this call.
    RecordedSpiCalls().push_back(SpiCall{code, *block, DriverCallCount()});
    return g_forward ? g_forward(code, block) : 0;
}

void ForwardSpiCalls(SpiIoControlProc entry)
{
    g_forward = entry;
}

size_t Announcements()
{
    size_t count = 0;
    for (const SpiCall &call : RecordedSpiCalls())
        count += call.Code == SPI_SET_ACL_INFO;
    return count;
}

SpiIoBlock LastAnnouncement()
{
    SpiIoBlock last = {};
    for (const SpiCall &call : RecordedSpiCalls())
        if (call.Code == SPI_SET_ACL_INFO)
            last = call.Block;
    return last;
}

// Both steps are needed: the cleared list drops old control calls and the stored count hides old
// driver calls.
void MarkTimeline()
{
    RecordedSpiCalls().clear();
    g_driverCallsAtStart = DriverCallCount();
}

std::vector<std::string> Timeline()
{
    std::vector<NetvaneCall> calls(NETVANE_CALL_ENTRIES);
    // Reads up to NETVANE_CALL_ENTRIES of this process's calls, then shrinks the vector to the
    // number actually read.
    calls.resize(NetvaneReadCalls(GetCurrentProcessId(), calls.data(), NETVANE_CALL_ENTRIES));
    std::vector<std::string> timeline;
    size_t next = 0;
    for (const NetvaneCall &call : calls) {
        if (call.Sequence <= g_driverCallsAtStart)
            continue;
        // Every control call stamped below this driver call's sequence goes first: a call stamped
        // 5 comes after driver call 5 and before driver call 6.
        for (; next < RecordedSpiCalls().size() &&
               RecordedSpiCalls()[next].DriverCallsBefore < call.Sequence;
             ++next)
            timeline.push_back(DescribeSpi(RecordedSpiCalls()[next]));
        timeline.push_back(DescribeDriver(call));
    }
    // Control calls made after the last driver call close the timeline.
    for (; next < RecordedSpiCalls().size(); ++next)
        timeline.push_back(DescribeSpi(RecordedSpiCalls()[next]));
    return timeline;
}

void CPublisherFixture::SetUp()
{
    CNetvaneFixture::SetUp();
    SetErrorLogFolder(m_folder.Path().c_str());
    SetProgramFolder(m_folder.Path().c_str());
    // Cleared so that a provider entry set in an earlier test is not called.
    g_forward = nullptr;
    MarkTimeline();
}

void CPublisherFixture::TearDown()
{
    // The publisher is deleted before the driver fixture tears down under it.
    delete m_publisher;
    m_publisher = nullptr;
    g_forward = nullptr;
    CNetvaneFixture::TearDown();
}

void CPublisherFixture::UseShippedDatabases()
{
    for (const char *name : {"Firewall.dat", "ProgramsRule.dat"}) {
        // The path is relative to the current directory, and FALSE lets the copy overwrite a file
        // already in the folder.
        std::string source = std::string("..\\program\\") + name;
        ASSERT_TRUE(CopyFileA(source.c_str(), m_folder.File(name).c_str(), FALSE))
            << source << " error " << GetLastError();
    }
}

void CPublisherFixture::UseEmptyDatabases()
{
    ASSERT_TRUE(CFirewallLib().Create(FirewallPath().c_str()));
    ASSERT_TRUE(CProgramsRuleLib().Create(RulesPath().c_str()));
}

DWORD CPublisherFixture::StoreZone(BOOL blocked, const char *name, BYTE type, DWORD ip1,
                                   DWORD ip2, const char *site)
{
    CFirewallLib store;
    EXPECT_TRUE(store.Open(FirewallPath().c_str()));
    ZoneRecord zone;
    zone.Name = name;
    zone.Type = type;
    zone.IP1 = ip1;
    zone.IP2 = ip2;
    zone.Site = site;
    DWORD id = store.AddZone(zone, blocked);
    EXPECT_NE(0u, id) << name;
    return id;
}

DWORD CPublisherFixture::StoreRule(const char *path, BYTE inet, BYTE tnet, BYTE mail,
                                   BYTE lockKey)
{
    CProgramsRuleLib store;
    EXPECT_TRUE(store.Open(RulesPath().c_str()));
    DWORD id = store.AddRule(path, inet, tnet, mail, lockKey);
    EXPECT_NE(0u, id) << path;
    return id;
}

void CPublisherFixture::BuildPublisher()
{
    m_publisher = new CAclPublisher;
    // The recording entry is set before Build, so the build's own calls are recorded too.
    m_publisher->SetSpiIoControl(RecordingSpiIoControl);
    ASSERT_TRUE(m_publisher->Build());
}

std::vector<BYTE> Snapshot(const CAclPublisher &publisher)
{
    const BYTE *bytes = reinterpret_cast<const BYTE *>(publisher.GetHeader());
    if (!bytes)
        return std::vector<BYTE>();
    std::vector<BYTE> copy(bytes, bytes + publisher.GetSize());
    // Zeroing EditCount makes two snapshots compare equal when only the writer flag was taken. A
    // null header gives an empty snapshot.
    std::fill_n(copy.begin() + offsetof(AclHeader, EditCount), sizeof(AclHeader::EditCount), 0);
    return copy;
}

std::vector<ZoneEntry> ZoneEntries(const CAclPublisher &publisher, BOOL blocked)
{
    CAclImageView view = ConsoleView(publisher);
    // blocked picks the BnetZones array, otherwise the TnetZones array.
    return Entries(blocked ? view.BnetZones() : view.TnetZones());
}

std::vector<ProgramRule> ProgramRules(const CAclPublisher &publisher)
{
    return Entries(ConsoleView(publisher).ProgramRules());
}

std::vector<TimeRule> TimeRules(const CAclPublisher &publisher)
{
    return Entries(ConsoleView(publisher).TimeRules());
}

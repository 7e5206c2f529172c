// Mapping the console's rule image into this process and the reader gate.
#include "AclMemory.h"
#include <DriverInterface.h>
#include <NullDacl.h>

namespace {

const char kAclBlockName[] = "_QFW_MEMORY_ACL_FILE";

} // namespace

// A rebuild that never ends (its console died, or its announcement failed)
// must not hold up socket calls: after a bounded wait the image is read as it
// stands, every walk of it being bounded by the block, and the flag is known
// as stuck until it changes.
void CAclMemory::WaitWhileUpdating()
{
    for (int step = 0; LoadShared(m_control->AclUpdating); ++step) {
        if (UpdatingIsStuck())
            return;
        if (step == IMAGE_WAIT_STEPS) {
            m_stuck.Updating = TRUE;
            m_stuck.Generation = m_control->AclGeneration;
            return;
        }
        m_sleep(ACL_WAIT_STEP_MS);
    }
    m_stuck.Updating = FALSE;
}

BOOL CAclMemory::UpdatingIsStuck() const
{
    return m_stuck.Updating && LoadShared(m_control->AclUpdating) &&
           m_stuck.Generation == m_control->AclGeneration;
}

// Whether the console has begun another image since the announcement was
// seen: its old block may be gone, or going, and a new one not yet there.
BOOL CAclMemory::RebuildBegun(const Announcement &seen) const
{
    return (LoadShared(m_control->AclUpdating) && !UpdatingIsStuck()) ||
           m_control->AclGeneration != seen.Generation;
}

CAclMemory::Announcement CAclMemory::CurrentAnnouncement() const
{
    Announcement announced = {m_control->AclGeneration, m_control->AclHandle,
                              m_control->AclConsoleView, m_control->AclSize};
    return announced;
}

// An announcement counts once no rebuild came while it was read and mapped;
// a block that cannot be mapped then is the image that cannot be mapped. A
// rebuild meanwhile is waited for, and its image mapped.
BOOL CAclMemory::Open()
{
    for (;;) {
        WaitWhileUpdating();
        Announcement announced = CurrentAnnouncement();
        if (RebuildBegun(announced))
            continue;
        if (announced.Handle == 0)
            return FALSE;
        if (m_image.IsAttached()) {
            if (memcmp(&announced, &m_mapped, sizeof announced) == 0)
                return TRUE;
            // The console has published another image since (it restarted):
            // forget the old block, and the driver's caches of it, and map anew.
            DropMapping();
        }
        BOOL mapped = MapBlock(announced);
        if (!RebuildBegun(announced))
            return mapped;
        if (mapped)
            DropMapping();
    }
}

BOOL CAclMemory::MapBlock(const Announcement &announced)
{
    // The driver looks only at the size, and gives the console's block when
    // the sizes agree.
    HANDLE block = CreateDriverBlock(INVALID_HANDLE_VALUE, GetNullDaclAttributes(), PAGE_READWRITE,
                                     0, announced.Size, kAclBlockName);
    // The console made the block; a provider that would make one is refused.
    if (!block || GetLastError() != ERROR_ALREADY_EXISTS)
        return FALSE;
    void *view = MapDriverBlock(block, FILE_MAP_WRITE, 0, 0, 0, 0);
    if (!view || !m_image.Attach(view, announced.Size, announced.ConsoleView)) {
        // Start afresh at the next call: a kept handle may stand for a block
        // that the driver has replaced since. The open is given back.
        ReleaseDriverBlock(block, view);
        return FALSE;
    }
    m_block = block;
    m_mapped = announced;
    return TRUE;
}

// Every open of the old block that this process began is given back, so
// that no number of rebuilds and console restarts exhausts what the driver
// keeps for a process.
void CAclMemory::DropMapping()
{
    ReleaseDriverBlock(m_block, m_image.Header());
    m_block = 0;
    m_image.Detach();
    m_mapped = Announcement();
}

void CAclMemory::Release()
{
    if (m_image.IsAttached())
        DropMapping();
}

void *CAclMemory::Rebase(DWORD consoleAddress) const
{
    return m_image.Rebase(consoleAddress);
}

BOOL CAclMemory::BeginRead()
{
    if (m_readDepth > 0) {
        ++m_readDepth;
        return TRUE;
    }
    for (;;) {
        if (!Open() || !m_image.IsAttached())
            return FALSE;
        // A rebuild that began after Open looked, or while the writer flag
        // was waited for, is waited for in turn: its image is read, never
        // none.
        if (LoadShared(m_control->AclUpdating) && !UpdatingIsStuck())
            continue;
        if (EnterGate() == GATE_ENTERED) {
            m_readDepth = 1;
            return TRUE;
        }
    }
}

// Enters as a counted reader; past a writer flag that a bounded wait found
// stuck, reads without being counted, as the writer that set it is gone.
CAclMemory::GateResult CAclMemory::EnterGate()
{
    CAclGate gate(m_image.Header(), m_sleep);
    for (int step = 0;; ++step) {
        DWORD version;
        if (gate.TryEnterRead(version)) {
            m_stuck.Gate = FALSE;
            m_entry = GateEntry{TRUE, version, 0};
            return GATE_ENTERED;
        }
        ULONGLONG state = gate.State();
        if (step == IMAGE_WAIT_STEPS || (m_stuck.Gate && state == m_stuck.GateState)) {
            m_stuck.Gate = TRUE;
            m_stuck.GateState = state;
            m_entry = GateEntry{FALSE, CAclGate::EditCountOf(state), state};
            return GATE_ENTERED;
        }
        m_sleep(ACL_WAIT_STEP_MS);
        if (LoadShared(m_control->AclUpdating) && !UpdatingIsStuck())
            return GATE_REBUILD;
    }
}

// A counted reader whose edit count moved was forced out by the console:
// its count went then, and its leave takes nothing from later readers.
BOOL CAclMemory::EndRead()
{
    if (m_readDepth == 0 || --m_readDepth > 0)
        return TRUE;
    CAclGate gate(m_image.Header(), m_sleep);
    if (!m_entry.Counted)
        return gate.State() == m_entry.State;
    BOOL held = gate.Version() == m_entry.Version;
    gate.LeaveRead(m_entry.Version);
    return held;
}

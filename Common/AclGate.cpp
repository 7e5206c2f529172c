#include "AclGate.h"

#include <atomic>

namespace {

const ULONGLONG kWriterMask = 0x000000000000FFFFull;
const ULONGLONG kReaderMask = 0x00000000FFFF0000ull;
const ULONGLONG kOneReader = 0x0000000000010000ull;
const ULONGLONG kEditMask = 0x00FFFFFF00000000ull;
const ULONGLONG kOneEdit = 0x0000000100000000ull;
const ULONGLONG kGateMask = kWriterMask | kReaderMask | kEditMask;

// The word with its edit count raised by one, wrapping within its 24 bits.
ULONGLONG NextEdit(ULONGLONG word)
{
    return (word & ~kEditMask) | ((word + kOneEdit) & kEditMask);
}

bool Writing(ULONGLONG word)
{
    return (word & kOneEdit) != 0;
}

} // namespace

void AclSleep(DWORD milliseconds)
{
    Sleep(milliseconds);
}

ULONGLONG CAclGate::Peek() const
{
    const volatile DWORD *half = reinterpret_cast<const volatile DWORD *>(m_word);
    return ULONGLONG(half[0]) | ULONGLONG(half[1]) << 32;
}

ULONGLONG CAclGate::Exchange(ULONGLONG seen, ULONGLONG next)
{
    return ULONGLONG(InterlockedCompareExchange64(m_word, LONGLONG(next), LONGLONG(seen)));
}

template <class Change>
void CAclGate::Apply(Change change)
{
    for (ULONGLONG seen = Peek();;) {
        ULONGLONG found = Exchange(seen, change(seen));
        if (found == seen)
            return;
        seen = found;
    }
}

// The edit count and the level byte share one aligned 32-bit half, which is
// read whole, after everything the reader read before (the processor keeps
// reads in order; the fence keeps the compiler from moving them).
DWORD CAclGate::Version() const
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return EditCountOf(Peek() & kEditMask);
}

// In one piece: an exchange that changes nothing.
ULONGLONG CAclGate::State() const
{
    return ULONGLONG(InterlockedCompareExchange64(m_word, 0, 0)) & kGateMask;
}

BOOL CAclGate::TryEnterRead(DWORD &version)
{
    for (ULONGLONG seen = Peek();;) {
        if ((seen & kWriterMask) != 0 || (seen & kReaderMask) == kReaderMask)
            return FALSE;
        ULONGLONG found = Exchange(seen, seen + kOneReader);
        if (found == seen) {
            version = EditCountOf(seen);
            return TRUE;
        }
        seen = found;
    }
}

void CAclGate::LeaveRead(DWORD version)
{
    for (ULONGLONG seen = Peek();;) {
        if ((seen & kReaderMask) == 0 || EditCountOf(seen) != version)
            return;
        ULONGLONG found = Exchange(seen, seen - kOneReader);
        if (found == seen)
            return;
        seen = found;
    }
}

void CAclGate::LockForWrite()
{
    for (ULONGLONG seen = Peek();;) {
        if ((seen & kWriterMask) != 0) {
            m_sleep(ACL_WAIT_STEP_MS);
            seen = Peek();
            continue;
        }
        ULONGLONG found = Exchange(seen, seen | 1);
        if (found == seen)
            break;
        seen = found;
    }
    WaitForReaders();
    BeginWriting();
}

void CAclGate::Unlock()
{
    Apply([](ULONGLONG word) { return (Writing(word) ? NextEdit(word) : word) & ~kWriterMask; });
}

void CAclGate::TakeOver()
{
    Apply([](ULONGLONG word) { return word | 1; });
    WaitForReaders();
    BeginWriting();
    Unlock();
}

// Readers cannot enter while the flag is set, so the count only falls; one
// that stays inside too long (its process may have died there, or it is
// held) is dropped when the writing begins.
void CAclGate::WaitForReaders()
{
    for (int step = 0; step < ACL_READER_WAIT_STEPS && (Peek() & kReaderMask) != 0; ++step)
        m_sleep(ACL_WAIT_STEP_MS);
}

void CAclGate::BeginWriting()
{
    Apply([](ULONGLONG word) { return (Writing(word) ? word : NextEdit(word)) & ~kReaderMask; });
}

// The writer flag, reader count and edit count at the head of the rule image.
// The console is the one writer; provider readers in every process enter and
// leave while it may be writing. The header's first eight bytes (flag, count,
// edit count and the level byte that shares their word) are worked as one
// 64-bit word with interlocked operations:
// - a reader is counted only while the writer flag is clear, in the same
//   atomic step that tells it the edit count it entered at;
// - the writer makes the edit count odd in the step that forces the reader
//   count to 0, and even again in the step that clears its flag, so every
//   write of the image happens while the count is odd and moves it by two;
// - a reader leaves only while the edit count is the one it entered at: a
//   reader that the writer forced out has lost its count already, and its
//   late leave must not take the count of a reader that entered after.
// A reader whose edit count did not move between entering and leaving read
// one version of the image, whether or not the writer forced it out.
#pragma once

#include "AclImage.h"

// Sleeps one step of a wait; tests put in a step that costs no time.
typedef void (*AclSleepStep)(DWORD milliseconds);

void AclSleep(DWORD milliseconds);

enum {
    ACL_WAIT_STEP_MS = 100,
    ACL_READER_WAIT_STEPS = 50, // the writer's wait for readers, about 5 s
};

class CAclGate {
public:
    explicit CAclGate(AclHeader *header, AclSleepStep sleep = AclSleep)
        : m_word(reinterpret_cast<volatile LONGLONG *>(header)), m_sleep(sleep)
    {
    }

    // Reader side: one attempt to enter; FALSE while the writer flag is set.
    // version receives the edit count the reader entered at.
    BOOL TryEnterRead(DWORD &version);
    // Leaves, unless a writer has forced this reader out since it entered.
    void LeaveRead(DWORD version);

    // Writer side. LockForWrite waits without limit for the flag to be free,
    // sets it, then gives the readers inside a bounded time to leave before
    // it forces their count to 0. TakeOver does the same without waiting for
    // the flag and leaves it clear: the last step before the block goes.
    void LockForWrite();
    void Unlock();
    void TakeOver();

    // The edit count as it stands: odd while the writer writes.
    DWORD Version() const;
    // The writer flag, reader count and edit count as they stand, as one
    // value (the level byte that shares their word left out).
    ULONGLONG State() const;

    static DWORD EditCountOf(ULONGLONG state) { return DWORD(state >> 32) & 0xFFFFFF; }

private:
    // The word as two reads, which another process may change in between:
    // a guess that the exchange below confirms or corrects.
    ULONGLONG Peek() const;
    // Puts next in place of seen; the word as it was found.
    ULONGLONG Exchange(ULONGLONG seen, ULONGLONG next);
    // Puts change(word) in place of the word, whatever others do meanwhile.
    template <class Change>
    void Apply(Change change);
    void WaitForReaders();
    // The reader count forced to 0 and the edit count made odd, in one step.
    void BeginWriting();

    volatile LONGLONG *m_word;
    AclSleepStep m_sleep;
};

// The writer flag and reader count, within one process and across two
// processes that share the header through a named mapping.
#include <AclGate.h>
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kHoldReader[] = "--hold-reader";
const char kTryReader[] = "--try-reader";

enum { CHILD_ENTERED = 1, CHILD_REFUSED = 2, CHILD_NO_MAPPING = 3 };

// Counts the steps of a wait instead of sleeping them.
int g_steps;
void (*g_onStep)(int step);
void CountStep(DWORD milliseconds)
{
    EXPECT_EQ(DWORD(ACL_WAIT_STEP_MS), milliseconds);
    ++g_steps;
    if (g_onStep)
        g_onStep(g_steps);
}

class GateTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_steps = 0;
        g_onStep = nullptr;
    }
    AclHeader m_header = {};
};

TEST_F(GateTest, ReadersAreCountedWhileNoWriterIsInside)
{
    CAclGate gate(&m_header, CountStep);
    DWORD first, second;
    ASSERT_TRUE(gate.TryEnterRead(first));
    ASSERT_TRUE(gate.TryEnterRead(second));
    EXPECT_EQ(2, m_header.ReaderCount);
    gate.LeaveRead(first);
    gate.LeaveRead(second);
    EXPECT_EQ(0, m_header.ReaderCount);
    EXPECT_EQ(0, m_header.WriterFlag);
}

TEST_F(GateTest, AReaderIsRefusedWhileTheWriterFlagIsSet)
{
    CAclGate gate(&m_header, CountStep);
    gate.LockForWrite();
    EXPECT_EQ(1, m_header.WriterFlag);
    DWORD version;
    EXPECT_FALSE(gate.TryEnterRead(version));
    EXPECT_EQ(0, m_header.ReaderCount);
    gate.Unlock();
    EXPECT_EQ(0, m_header.WriterFlag);
    EXPECT_TRUE(gate.TryEnterRead(version));
    EXPECT_EQ(0, g_steps);
}

TEST_F(GateTest, LeavingNeverTakesTheCountBelowZero)
{
    CAclGate gate(&m_header, CountStep);
    gate.LeaveRead(gate.Version());
    EXPECT_EQ(0, m_header.ReaderCount);
    // A reader inside while the writer forced the count to 0 leaves later.
    DWORD version;
    ASSERT_TRUE(gate.TryEnterRead(version));
    gate.TakeOver();
    EXPECT_EQ(0, m_header.ReaderCount);
    gate.LeaveRead(version);
    EXPECT_EQ(0, m_header.ReaderCount);
    EXPECT_EQ(0, m_header.WriterFlag);
}

TEST_F(GateTest, TheWriterWaitsForTheReaderToLeave)
{
    static CAclGate *reader;
    static DWORD version;
    CAclGate gate(&m_header, CountStep);
    reader = &gate;
    ASSERT_TRUE(gate.TryEnterRead(version));
    g_onStep = [](int step) {
        if (step == 3)
            reader->LeaveRead(version);
    };
    gate.LockForWrite();
    EXPECT_EQ(3, g_steps);
    EXPECT_EQ(1, m_header.WriterFlag);
    EXPECT_EQ(0, m_header.ReaderCount);
}

TEST_F(GateTest, AReaderThatNeverLeavesIsDroppedAfterFiftySteps)
{
    CAclGate gate(&m_header, CountStep);
    DWORD version;
    ASSERT_TRUE(gate.TryEnterRead(version));
    ASSERT_TRUE(gate.TryEnterRead(version));
    gate.TakeOver();
    EXPECT_EQ(ACL_READER_WAIT_STEPS, g_steps);
    EXPECT_EQ(0, m_header.ReaderCount);
    EXPECT_EQ(0, m_header.WriterFlag);
}

TEST_F(GateTest, ASecondWriterWaitsForTheFirst)
{
    static CAclGate *first;
    CAclGate gate(&m_header, CountStep);
    first = &gate;
    gate.LockForWrite();
    g_onStep = [](int step) {
        if (step == 2)
            first->Unlock();
    };
    gate.LockForWrite();
    EXPECT_EQ(2, g_steps);
    EXPECT_EQ(1, m_header.WriterFlag);
}

// Readers on several threads never find the writer inside with them.
TEST_F(GateTest, NoReaderIsInsideWhileTheWriterWrites)
{
    std::atomic<bool> writing(false), stop(false);
    std::atomic<int> violations(0), reads(0);
    auto sleepBriefly = [](DWORD) { Sleep(1); };
    CAclGate writer(&m_header, sleepBriefly);
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            CAclGate gate(&m_header, sleepBriefly);
            while (!stop) {
                DWORD version;
                if (!gate.TryEnterRead(version))
                    continue;
                if (writing)
                    ++violations;
                ++reads;
                gate.LeaveRead(version);
            }
        });
    for (int i = 0; i < 200 || reads < 1000; ++i) {
        writer.LockForWrite();
        writing = true;
        Sleep(0);
        writing = false;
        writer.Unlock();
        Sleep(0);
    }
    stop = true;
    for (std::thread &t : readers)
        t.join();
    EXPECT_EQ(0, violations.load());
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(0, m_header.ReaderCount);
    EXPECT_EQ(0, m_header.WriterFlag);
}

// Every write happens while the edit count is odd, and moves it by two: a
// reader learns from the count it entered at whether an edit came since,
// even one made after the writer forced it out.
TEST_F(GateTest, EveryLockMovesTheEditCountByTwoAndIsOddWhileWriting)
{
    CAclGate gate(&m_header, CountStep);
    DWORD entered;
    ASSERT_TRUE(gate.TryEnterRead(entered));
    EXPECT_EQ(0u, entered);
    gate.LeaveRead(entered);
    gate.LockForWrite();
    EXPECT_EQ(1u, gate.Version());
    gate.Unlock();
    EXPECT_EQ(2u, gate.Version());
    gate.TakeOver();
    EXPECT_EQ(4u, gate.Version());
    // An unlock without a lock counts nothing.
    gate.Unlock();
    EXPECT_EQ(4u, gate.Version());
    ASSERT_TRUE(gate.TryEnterRead(entered));
    EXPECT_EQ(4u, entered);
    gate.LeaveRead(entered);
}

// The count wraps within its three bytes and leaves the level byte beside
// it alone; the level byte, written meanwhile, costs no reader its entry.
TEST_F(GateTest, TheEditCountWrapsWithinItsBytes)
{
    m_header.EditCount[0] = 0xFE;
    m_header.EditCount[1] = m_header.EditCount[2] = 0xFF;
    m_header.InetLevel = 7;
    CAclGate gate(&m_header, CountStep);
    EXPECT_EQ(0xFFFFFEu, gate.Version());
    gate.LockForWrite();
    EXPECT_EQ(0xFFFFFFu, gate.Version());
    m_header.InetLevel = 9;
    gate.Unlock();
    EXPECT_EQ(0u, gate.Version());
    EXPECT_EQ(9, m_header.InetLevel);
    DWORD version;
    ASSERT_TRUE(gate.TryEnterRead(version));
    m_header.InetLevel = 3;
    gate.LeaveRead(version);
    EXPECT_EQ(0, m_header.ReaderCount);
    EXPECT_EQ(3, m_header.InetLevel);
}

// A reader forced out by the writer leaves late: the reader that entered
// after the edit keeps its count, and the next writer waits for it.
TEST_F(GateTest, AForcedOutReaderLeavesNoOtherReadersCount)
{
    CAclGate gate(&m_header, CountStep);
    DWORD held, later;
    ASSERT_TRUE(gate.TryEnterRead(held));
    gate.LockForWrite();
    EXPECT_EQ(ACL_READER_WAIT_STEPS, g_steps);
    gate.Unlock();
    ASSERT_TRUE(gate.TryEnterRead(later));
    EXPECT_NE(held, later);
    gate.LeaveRead(held);
    EXPECT_EQ(1, m_header.ReaderCount);

    static CAclGate *reader;
    static DWORD laterVersion;
    reader = &gate;
    laterVersion = later;
    g_onStep = [](int step) {
        if (step == ACL_READER_WAIT_STEPS + 2)
            reader->LeaveRead(laterVersion);
    };
    gate.LockForWrite();
    EXPECT_EQ(ACL_READER_WAIT_STEPS + 2, g_steps) << "the writer waited for the later reader";
    gate.Unlock();
}

// A header in a named mapping, shared with child processes of this program.
class SharedGateTest : public GateTest {
protected:
    void SetUp() override
    {
        GateTest::SetUp();
        wsprintfA(m_name, "qfw-acl-gate-%lu", GetCurrentProcessId());
        m_mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                       sizeof(AclHeader), m_name);
        ASSERT_NE(nullptr, m_mapping);
        m_shared = static_cast<AclHeader *>(MapViewOfFile(m_mapping, FILE_MAP_WRITE, 0, 0, 0));
        ASSERT_NE(nullptr, m_shared);
    }
    void TearDown() override
    {
        UnmapViewOfFile(m_shared);
        CloseHandle(m_mapping);
    }
    DWORD RunChild(const char *mode)
    {
        char self[MAX_PATH];
        GetModuleFileNameA(nullptr, self, sizeof self);
        std::string command = std::string("\"") + self + "\" " + mode + " " + m_name;
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &si, &pi))
            return DWORD(-1);
        WaitForSingleObject(pi.hProcess, 60000);
        DWORD code = DWORD(-1);
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return code;
    }

    char m_name[64];
    HANDLE m_mapping = nullptr;
    AclHeader *m_shared = nullptr;
};

TEST_F(SharedGateTest, AReaderInAnotherProcessStaysOutWhileTheWriterWrites)
{
    CAclGate gate(m_shared, CountStep);
    gate.LockForWrite();
    EXPECT_EQ(DWORD(CHILD_REFUSED), RunChild(kTryReader));
    EXPECT_EQ(0, m_shared->ReaderCount);
    gate.Unlock();
    EXPECT_EQ(DWORD(CHILD_ENTERED), RunChild(kTryReader));
    EXPECT_EQ(0, m_shared->ReaderCount);
}

TEST_F(SharedGateTest, AReaderWhoseProcessDiedInsideIsDropped)
{
    ASSERT_EQ(DWORD(CHILD_ENTERED), RunChild(kHoldReader));
    EXPECT_EQ(1, m_shared->ReaderCount);
    CAclGate gate(m_shared, CountStep);
    gate.LockForWrite();
    EXPECT_EQ(ACL_READER_WAIT_STEPS, g_steps);
    EXPECT_EQ(0, m_shared->ReaderCount);
    EXPECT_EQ(1, m_shared->WriterFlag);
    gate.Unlock();
}

// Child mode: enter as a reader of the named header; leave again unless the
// mode is to hold, in which case the process ends inside.
int RunReader(const char *mode, const char *name)
{
    HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name);
    if (!mapping)
        return CHILD_NO_MAPPING;
    AclHeader *header = static_cast<AclHeader *>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    if (!header)
        return CHILD_NO_MAPPING;
    CAclGate gate(header);
    DWORD version;
    if (!gate.TryEnterRead(version))
        return CHILD_REFUSED;
    if (strcmp(mode, kHoldReader) != 0)
        gate.LeaveRead(version);
    return CHILD_ENTERED;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && (strcmp(argv[1], kHoldReader) == 0 || strcmp(argv[1], kTryReader) == 0))
        return RunReader(argv[1], argv[2]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

/*
 * Tests BThread's lifecycle through small subclasses whose Execute records, in atomic fields, what
 * it saw from inside its own thread. The test thread polls these fields with waitUntil instead of
 * sleeping. Worker loops until terminated, Sleeper counts Notify wake-ups, SelfFreeing reports its
 * own deletion through a flag owned by the test, and CountingRunner replaces Execute through
 * setRunner or the constructor. The cases cover start and restart, joining of ended runs, kernel
 * thread names, what Kill returns and how long it waits, free-on-terminate, lost notifications and
 * the priority mapping.
 */
#include "foundation/BThread.h"
#include "foundation/MilliTime.h"

#include "tests/foundation/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <string>

using TrTest::millisSince;
using TrTest::waitUntil;

namespace {

// Runs until told to terminate, checking the request every millisecond unless
// told to ignore it.
class Worker : public Tr::BThread {
public:
    explicit Worker(Tr::BString const& name = "Worker") : BThread(0, name) {}
    // stopThread runs here, before Worker's fields are destroyed, because Execute still reads them
    // until its loop ends; the base destructor would run only after they were gone.
    ~Worker() override { stopThread(); }

    void Execute() override
    {
        // Each recorded value is written before running is set. A test that has seen running
        // become true through the atomic therefore also sees the plain std::string kernelName.
        id = getCurrentThreadID();
        char buffer[32] = {};
        // Kernel thread names hold at most 15 bytes plus the terminator, so 32 bytes always
        // suffice.
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        kernelName = buffer;
        inMethod = isInThreadMethod();
        ++runs;
        running = true;
        // With ignoreTerminate set, the loop ignores a termination request, which is how the Kill
        // timeout is exercised.
        while (!isTerminated() || ignoreTerminate) {
            if (killFromInside) {
                // Kill called from the thread's own Execute; its result lands in insideKill, whose
                // -1 means "not called yet".
                insideKill = Kill();
                // Cleared so the inside Kill happens once, even though the loop keeps running
                // until the terminate flag is seen.
                killFromInside = false;
            }
            Tr::sleepMillis(1);
        }
        running = false;
    }

    std::atomic<void*> id{nullptr};
    std::string kernelName;
    std::atomic<int> inMethod{0};
    std::atomic<int> runs{0};
    std::atomic<bool> running{false};
    std::atomic<bool> ignoreTerminate{false};
    std::atomic<bool> killFromInside{false};
    std::atomic<int> insideKill{-1};
};

// Counts its wake-ups; used to see that Notify is never lost.
class Sleeper : public Tr::BThread {
public:
    Sleeper() : BThread(0, "Sleeper") {}
    ~Sleeper() override { stopThread(); }

    void Execute() override
    {
        while (!isTerminated()) {
            waitForNotify(0);
            // Counts every return from the wait, so each Notify that wakes the thread shows up as
            // one increment.
            ++wakeUps;
        }
    }

    std::atomic<int> wakeUps{0};
};

// Deletes itself when its thread ends; tells a flag when that happened.
class SelfFreeing : public Tr::BThread {
public:
    explicit SelfFreeing(std::atomic<bool>& gone) : BThread(0, "SelfFreeing"), gone(gone) {}
    ~SelfFreeing() override
    {
        stopThread();
        // Set only after stopThread has returned, so a test that sees gone knows the whole
        // destructor has run.
        gone = true;
    }

    void Execute() override
    {
        while (!isTerminated())
            Tr::sleepMillis(1);
    }

private:
    std::atomic<bool>& gone;
};

// Runs in place of Execute; it records which thread called it and returns at once, so the thread
// ends right after.
class CountingRunner : public Tr::BThreadRunner {
public:
    void run(Tr::BThread* thread) override
    {
        ranWith = thread;
        ++runs;
    }

    std::atomic<Tr::BThread*> ranWith{nullptr};
    std::atomic<int> runs{0};
};

} // namespace

TEST(ThreadLifecycle, StartsRunsEndsAndStartsAgain)
{
    Worker worker;
    EXPECT_FALSE(worker.isActive());
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(waitUntil([&] { return worker.running.load(); }));
    EXPECT_TRUE(worker.isActive());
    EXPECT_FALSE(worker.isTerminated());
    EXPECT_EQ(1, worker.inMethod.load());
    // The id was taken inside Execute, so it must differ from the test thread's own id.
    EXPECT_NE(Tr::BThread::getCurrentThreadID(), worker.id.load());
    EXPECT_FALSE(worker.isCurrentThread());

    // A cooperative thread that ends within Kill's wait makes Kill return 1.
    EXPECT_EQ(1, worker.Kill());
    EXPECT_FALSE(worker.isActive());
    EXPECT_TRUE(worker.isTerminated());
    EXPECT_FALSE(worker.isInThreadMethod());

    // Starting after Kill runs Execute a second time on the same object, so runs reaches 2.
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(waitUntil([&] { return worker.runs.load() == 2; }));
    EXPECT_FALSE(worker.isTerminated());
}

TEST(ThreadLifecycle, ConstructorStartsWhenAsked)
{
    CountingRunner runner;
    {
        Tr::BThread thread(&runner, 1, "Started");
        ASSERT_TRUE(waitUntil([&] { return runner.runs.load() == 1; }));
        EXPECT_EQ(&thread, runner.ranWith.load());
        // The runner returns at once, so the thread ends by itself; leaving the scope must not run
        // it again, which is why runs stays 1.
        EXPECT_TRUE(waitUntil([&] { return !thread.isActive(); }));
    }
    EXPECT_EQ(1, runner.runs.load());
}

TEST(ThreadLifecycle, RunnerReplacesExecute)
{
    CountingRunner runner;
    Tr::BThread thread(0, "Runner");
    thread.setRunner(&runner);
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(waitUntil([&] { return !thread.isActive(); }));
    EXPECT_EQ(&thread, runner.ranWith.load());
    EXPECT_TRUE(thread.waitFor());
}

TEST(ThreadLifecycle, StartOfARunningThreadEndsThePreviousRunFirst)
{
    Worker worker;
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(waitUntil([&] { return worker.runs.load() == 1; }));
    // The previous run sees the termination request within about a millisecond; only then does the
    // second run begin, giving runs == 2.
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(waitUntil([&] { return worker.runs.load() == 2 && worker.running.load(); }));
    EXPECT_TRUE(worker.isActive());
}

// The process's virtual memory in kB. A thread that ended without being joined
// keeps its stack (8 MB) mapped, so this grows with every such thread; the
// process's thread count does not show them.
long virtualMemoryKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return std::stol(line.substr(7));
    return -1;
}

// Each way a run ends (by itself before a delete or a new Start, or by Kill)
// joins its platform thread.
TEST(ThreadLifecycle, EveryEndedThreadIsJoined)
{
    constexpr int runs = 32;
    CountingRunner runner;
    auto endedByItself = [&](Tr::BThread& thread) {
        thread.setRunner(&runner);
        ASSERT_TRUE(thread.Start());
        ASSERT_TRUE(waitUntil([&] { return !thread.isActive(); }));
    };
    // Reused across all 32 runs of the second way, so each Start on an ended thread must join the
    // run before it.
    Tr::BThread restarted(0, "Restarted");
    std::function<void()> const ends[] = {
        [&] {
            Tr::BThread thread(0, "Deleted");
            endedByItself(thread);
        },
        [&] { endedByItself(restarted); },
        [&] {
            Worker worker;
            ASSERT_TRUE(worker.Start());
            ASSERT_TRUE(waitUntil([&] { return worker.running.load(); }));
            EXPECT_EQ(1, worker.Kill());
        },
    };
    for (auto const& end : ends) {
        // Measured separately for each way, so one way that leaks is not hidden by another.
        long before = virtualMemoryKb();
        for (int i = 0; i < runs; ++i)
            end();
        // Unjoined, the runs would keep 256 MB; joined, at most the C library's
        // cache of a few stacks stays.
        EXPECT_LT(virtualMemoryKb() - before, 64 * 1024);
    }
}

TEST(ThreadNames, KernelGetsAtMost15BytesAndTheObjectKeepsTheFullName)
{
    Worker worker("BMsgQueue Thread");
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(waitUntil([&] { return worker.running.load(); }));
    // The 16-byte name keeps its first 15 bytes in the kernel.
    EXPECT_EQ("BMsgQueue Threa", worker.kernelName);
    EXPECT_EQ(Tr::BString("BMsgQueue Thread"), worker.getName());
}

TEST(ThreadNames, ShortNamesStayAndLongOnesAreCutAtACharacterBoundary)
{
    EXPECT_EQ(Tr::BString("BTimerManager"), Tr::BThread::kernelThreadName("BTimerManager"));
    // 16 ASCII bytes lose only the last one.
    EXPECT_EQ(Tr::BString("123456789012345"), Tr::BThread::kernelThreadName("1234567890123456"));
    // "\xC3\xA9" (e-acute) would straddle byte 15.
    EXPECT_EQ(Tr::BString("12345678901234"), Tr::BThread::kernelThreadName("12345678901234\xC3\xA9"));
}

TEST(ThreadKill, CooperativeThreadEndsWithinTheWait)
{
    Worker worker;
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(waitUntil([&] { return worker.running.load(); }));
    EXPECT_EQ(1, worker.Kill());
    EXPECT_FALSE(worker.running.load());
}

TEST(ThreadKill, ThreadThatIgnoresTheRequestIsReportedNotCancelled)
{
    Worker worker;
    worker.ignoreTerminate = true;
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(waitUntil([&] { return worker.running.load(); }));
    auto start = std::chrono::steady_clock::now();
    // Kill reports 0 when the thread ignores the request, after waiting about two seconds; the
    // upper bound only guards against a hang.
    EXPECT_EQ(0, worker.Kill());
    long long waited = millisSince(start);
    EXPECT_GE(waited, 1990);
    EXPECT_LT(waited, 30000);
    // Still running and still owning its object; it ends once it listens again.
    EXPECT_TRUE(worker.isActive());
    EXPECT_TRUE(worker.running.load());
    worker.ignoreTerminate = false;
    EXPECT_TRUE(waitUntil([&] { return !worker.isActive(); }));
}

TEST(ThreadKill, KillFromItsOwnExecuteReturnsAtOnce)
{
    Worker worker;
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(waitUntil([&] { return worker.running.load(); }));
    worker.killFromInside = true;
    ASSERT_TRUE(waitUntil([&] { return worker.insideKill.load() != -1; }));
    EXPECT_EQ(1, worker.insideKill.load());
    EXPECT_TRUE(waitUntil([&] { return !worker.isActive(); }));
}

TEST(ThreadKill, NotActiveIsKilledAtOnce)
{
    Worker worker;
    // A thread that never started counts as killed, and waitFor also returns 1.
    EXPECT_EQ(1, worker.Kill());
    EXPECT_EQ(1, worker.waitFor());
}

TEST(ThreadKill, CancelStopsACooperativeThreadWithoutCancelling)
{
    Worker worker;
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(waitUntil([&] { return worker.running.load(); }));
    // Cancel only sets the terminate flag; the loop sees it and ends by itself.
    worker.Cancel();
    EXPECT_TRUE(worker.isTerminated());
    EXPECT_TRUE(waitUntil([&] { return !worker.isActive(); }));
}

TEST(ThreadFreeOnTerminate, KilledFromOutsideIsNotWaitedForAndFreesItself)
{
    std::atomic<bool> gone{false};
    auto thread = new SelfFreeing(gone);
    thread->SetFreeOnTerminate(1);
    ASSERT_TRUE(thread->Start());
    ASSERT_TRUE(waitUntil([&] { return thread->isInThreadMethod() == 1; }));
    // Kill returns without waiting for the run. The object is never deleted by the test, so gone
    // turning true shows that it freed itself.
    EXPECT_EQ(1, thread->Kill());
    EXPECT_TRUE(waitUntil([&] { return gone.load(); }));
}

TEST(ThreadFreeOnTerminate, DeletedFromOutsideWhileRunningIsFreedOnce)
{
    std::atomic<bool> gone{false};
    auto thread = new SelfFreeing(gone);
    thread->SetFreeOnTerminate(1);
    ASSERT_TRUE(thread->Start());
    ASSERT_TRUE(waitUntil([&] { return thread->isInThreadMethod() == 1; }));
    // The destructor must stop the running thread and must not let the free-on-terminate path
    // delete the object a second time. gone is already true when delete returns.
    delete thread;
    EXPECT_TRUE(gone.load());
}

TEST(ThreadWakeUp, NotifyIsNeverLostBetweenCheckAndWait)
{
    Sleeper sleeper;
    ASSERT_TRUE(sleeper.Start());
    // Each round waits for its own wake-up, so one Notify sent while the Sleeper is between its
    // isTerminated check and the wait would stall a round.
    for (int i = 1; i <= 200; ++i) {
        int before = sleeper.wakeUps;
        sleeper.Notify();
        ASSERT_TRUE(waitUntil([&] { return sleeper.wakeUps.load() > before; })) << "notify " << i;
    }
}

TEST(ThreadPriority, MapsToTheSchedulingPriorities)
{
    struct Case {
        int priority;
        int scheduling;
    };
    // Priorities 1 to 4 map to 39, 47, 23 and 15; the other values tried (7, -1 and 5) all give
    // 31.
    for (Case c : {Case{1, 39}, Case{2, 47}, Case{3, 23}, Case{4, 15}, Case{7, 31}, Case{-1, 31}, Case{5, 31}})
        EXPECT_EQ(c.scheduling, Tr::BThread::schedulingPriority(c.priority)) << c.priority;
}

TEST(ThreadPriority, RefusedPriorityStillStartsTheThread)
{
    // Whatever the system does with priority 4 (15) or 7 (31), Start must return true and Execute
    // must run.
    for (int priority : {4, 7}) {
        Worker worker;
        worker.SetPriority(Tr::BThreadPrio(priority));
        ASSERT_TRUE(worker.Start()) << priority;
        EXPECT_TRUE(waitUntil([&] { return worker.running.load(); })) << priority;
    }
}

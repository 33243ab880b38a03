#include "audio/engine/RenderWorkers.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

// The threads that help the audio thread: every item of a run is done once
// and only once, whoever does it; the caller never waits for a helper that
// has not started, only for items a helper has begun; handing out the work
// allocates nothing.
namespace
{
struct Tally
{
    explicit Tally (int count)
        : runs ((size_t) count)
    {
    }

    // Each item takes a few microseconds, as an object's block does.
    static void task (void* context, int item, int lane) noexcept
    {
        auto& tally = *static_cast<Tally*> (context);
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds (5);
        while (std::chrono::steady_clock::now() < until)
        {
        }

        tally.runs[(size_t) item].fetch_add (1);

        if (lane != 0)
            tally.byHelpers.fetch_add (1);
    }

    bool eachRanOnce() const
    {
        for (const auto& r : runs)
            if (r.load() != 1)
                return false;
        return true;
    }

    std::vector<std::atomic<int>> runs;
    std::atomic<int> byHelpers{ 0 };
};

// A helper's first item is held until the caller has done all the others,
// and the caller's first item a while until a helper has claimed one. A
// helper that the system does not run within that while sits the run out
// (the caller does its items), so a run may pass without it. The helper's
// wait gives up after a long while, so that a fault fails the test instead
// of hanging it.
struct Stall
{
    static constexpr int count = 40;
    std::atomic<int> doneByCaller{ 0 };
    std::atomic<bool> stalled{ false };
    std::atomic<bool> stalledItemDone{ false };
    std::atomic<int> callerItemsWhileStalled{ -1 };

    static bool waitUntil (const std::function<bool()>& condition, std::chrono::milliseconds patience = std::chrono::seconds (60))
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }
        return true;
    }

    static void task (void* context, int, int lane) noexcept
    {
        auto& s = *static_cast<Stall*> (context);

        if (lane == 0)
        {
            if (s.doneByCaller.fetch_add (1) == 0)
                waitUntil ([&] { return s.stalled.load(); }, std::chrono::milliseconds (200));
            return;
        }

        if (s.stalled.exchange (true))
            return;

        waitUntil ([&] { return s.doneByCaller.load() >= count - 1; });
        s.callerItemsWhileStalled = s.doneByCaller.load();
        s.stalledItemDone = true;
    }
};

// The caller's first item waits until a helper has run an item: helpers that
// the system runs take part in the work.
struct Meeting
{
    std::atomic<int> byHelpers{ 0 };
    std::atomic<bool> callerWaited{ false };

    static void task (void* context, int, int lane) noexcept
    {
        auto& m = *static_cast<Meeting*> (context);
        if (lane != 0)
            m.byHelpers.fetch_add (1);
        else if (!m.callerWaited.exchange (true))
            Stall::waitUntil ([&] { return m.byHelpers.load() > 0; }, std::chrono::milliseconds (200));
    }
};
} // namespace

TEST (RenderWorkers, EveryItemRunsExactlyOnceWhateverTheHelpersAndTheCount)
{
    for (const int helpers : { 0, 1, 3, 7 })
    {
        RenderWorkers workers;
        workers.start (helpers);
        ASSERT_EQ (workers.getNumWorkers(), helpers);
        int doneByHelpers = 0;

        for (int round = 0; round < 100; ++round)
        {
            const int count = round % 7 == 0 ? round % 3 : 1 + (round * 37) % 300;
            Tally tally (count);
            workers.run (count, Tally::task, &tally);
            ASSERT_TRUE (tally.eachRanOnce()) << helpers << " helpers, " << count << " items";
            doneByHelpers += tally.byHelpers.load();
        }
        if (helpers == 0)
        {
            EXPECT_EQ (doneByHelpers, 0);
        }

        // Whether a helper wakes in time for a given run is the system's
        // choice; one that runs while items are left takes some of them.
        if (helpers > 0)
        {
            bool tookPart = false;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
            while (!tookPart && std::chrono::steady_clock::now() < deadline)
            {
                Meeting meeting;
                workers.run (64, Meeting::task, &meeting);
                tookPart = meeting.byHelpers.load() > 0;
            }
            EXPECT_TRUE (tookPart) << helpers << " helpers never took part";
        }
    }
}

// Helpers started right before a run (as a canvas does before its first
// paint) take part in that run, even when the system first runs them after
// the run has woken the helpers. The caller's item waits a long while for
// the helper's, which a missed run would never begin; a helper that is quick
// may take both items.
TEST (RenderWorkers, HelpersStartedJustBeforeARunTakePartInIt)
{
    struct FirstRun
    {
        std::atomic<int> byHelpers{ 0 };

        static void task (void* context, int, int lane) noexcept
        {
            auto& run = *static_cast<FirstRun*> (context);
            if (lane != 0)
                run.byHelpers.fetch_add (1);
            else
                Stall::waitUntil ([&] { return run.byHelpers.load() > 0; }, std::chrono::seconds (10));
        }
    };

    for (int round = 0; round < 5; ++round)
    {
        RenderWorkers workers;
        workers.start (1);
        FirstRun run;
        workers.run (2, FirstRun::task, &run);
        EXPECT_GE (run.byHelpers.load(), 1) << "round " << round;
    }
}

TEST (RenderWorkers, StartsAgainAfterAStopAndStopsWithoutARun)
{
    RenderWorkers workers;

    for (int round = 0; round < 20; ++round)
    {
        workers.start (1 + round % 4);
        Tally tally (50);
        workers.run (50, Tally::task, &tally);
        EXPECT_TRUE (tally.eachRanOnce());

        if (round % 2 == 0)
            workers.stop();
    }

    workers.start (3);
    workers.stop();
    EXPECT_EQ (workers.getNumWorkers(), 0);
}

// Helpers the system does not run at all: the caller does every item itself
// and returns, as it would with no helpers.
TEST (RenderWorkers, TheCallerDoesEverythingWhenNoHelperRuns)
{
    RenderWorkers workers;
    workers.start (3);
    workers.holdHelpersForTesting (true);

    for (int round = 0; round < 50; ++round)
    {
        Tally tally (64);
        workers.run (64, Tally::task, &tally);
        ASSERT_TRUE (tally.eachRanOnce());
        EXPECT_EQ (tally.byHelpers.load(), 0);
    }

    workers.holdHelpersForTesting (false);
    Tally tally (64);
    workers.run (64, Tally::task, &tally);
    EXPECT_TRUE (tally.eachRanOnce());
}

// A helper that stops in the middle of an item (as when the system takes its
// processor away) holds up only that item: the caller does all the others
// meanwhile, and the run ends once the stopped item is done.
TEST (RenderWorkers, TheCallerWaitsOnlyForAnItemAHelperHasBegun)
{
    RenderWorkers workers;
    workers.start (1);

    int stalls = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);

    while (stalls < 5 && std::chrono::steady_clock::now() < deadline)
    {
        Stall stall;
        workers.run (Stall::count, Stall::task, &stall);

        if (!stall.stalled.load())
            continue; // the helper sat this run out

        ++stalls;
        EXPECT_TRUE (stall.stalledItemDone.load()) << "the run ended before the item it handed out";
        EXPECT_EQ (stall.callerItemsWhileStalled.load(), Stall::count - 1) << "the caller waited instead of working";
    }

    EXPECT_EQ (stalls, 5) << "the helper never took an item";
}

TEST (RenderWorkers, HandingOutWorkAllocatesNothing)
{
    OSKRA_SKIP_WITHOUT_ALLOCATION_COUNTER();

    RenderWorkers workers;
    workers.start (3);
    Tally tally (100);
    workers.run (100, Tally::task, &tally); // the first run learns the caller's scheduling

    int64_t allocations = 0;

    for (int round = 0; round < 100; ++round)
    {
        Tally fresh (100);
        AllocationCounter counter;
        workers.run (100, Tally::task, &fresh);
        allocations += counter.getCount();
    }

    EXPECT_EQ (allocations, 0);
}

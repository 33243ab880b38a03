/*
 * Moves each request through two guarded lists: request fills queue, run decodes the front entry
 * through the cache and puts the outcome in ready, and deliverReady hands it on, called from an
 * async update or from finishAll. Two marks sort out cancelled work: generation stops a decode
 * under way, and tickets let deliverReady drop a result that slipped through. outstanding counts
 * what the decoding thread still owes, while done and total follow the deliveries, so a decoded
 * file waiting in ready still counts as not done.
 */
#include "audio/engine/SoundLoader.h"

namespace
{
constexpr int idleWaitMs = 200;
constexpr int stopTimeoutMs = 10000;
} // namespace

SoundLoader::SoundLoader (DecodedAudioCache& cacheToUse, std::function<void (Result&&)> deliverTo)
    : juce::Thread ("Sound decoding")
    , cache (cacheToUse)
    , deliver (std::move (deliverTo))
{
    startThread();
}

SoundLoader::~SoundLoader()
{
    // Raising generation makes a running decode's progress callback return false. The exit flag is
    // set before the signal so that the woken thread sees it, and the pending update is cancelled
    // last because the thread can trigger one until it has stopped.
    ++generation;
    signalThreadShouldExit();
    wake.signal();
    stopThread (stopTimeoutMs);
    cancelPendingUpdate();
}

juce::uint64 SoundLoader::request (const juce::String& uuid, const juce::File& file, bool mono)
{
    // A new batch begins when the last one is through: progress counts from here.
    if (done.load() >= total.load())
        done = total = 0;

    const auto ticket = nextTicket++;
    ++total;
    ++outstanding;

    {
        const std::lock_guard<std::mutex> lock (queueLock);
        queue.push_back ({ ticket, uuid, file, mono });
    }

    wake.signal();
    return ticket;
}

void SoundLoader::cancelAll()
{
    ++generation;

    {
        const std::lock_guard<std::mutex> lock (queueLock);
        // Only queued files are taken off here; run takes off the one it is decoding when that
        // decode returns, cancelled or not.
        outstanding -= (int) queue.size();
        queue.clear();
    }

    {
        const std::lock_guard<std::mutex> lock (readyLock);
        ready.clear();
    }

    // With tickets 1 to 5 handed out, nextTicket is 6, so a late result of ticket 5 is dropped in
    // deliverReady.
    firstLiveTicket = nextTicket;
    total = done.load();
    current = 0.0f;

    // The callbacks waiting for the end of the batch are called, but not from
    // inside whatever cancelled it.
    if (!idleCallbacks.empty())
        triggerAsyncUpdate();
}

void SoundLoader::finishAll()
{
    while (outstanding.load() > 0)
        resultArrived.wait (idleWaitMs);

    deliverReady();
}

void SoundLoader::whenIdle (std::function<void()> callback)
{
    if (done.load() >= total.load())
    {
        callback();
        return;
    }

    idleCallbacks.push_back (std::move (callback));
}

SoundLoader::Progress SoundLoader::getProgress() const noexcept { return { done.load(), total.load(), current.load() }; }

void SoundLoader::run()
{
    while (!threadShouldExit())
    {
        Request next;
        bool have = false;

        {
            const std::lock_guard<std::mutex> lock (queueLock);

            if (!queue.empty())
            {
                next = std::move (queue.front());
                queue.pop_front();
                have = true;
            }
        }

        if (!have)
        {
            wake.wait (idleWaitMs);
            continue;
        }

        // A cancel between the pop and this load goes unnoticed by stillWanted; the ticket check
        // in deliverReady still drops that result.
        const auto startedIn = generation.load();
        const auto stillWanted = [&] { return !threadShouldExit() && generation.load() == startedIn; };
        current = 0.0f;

        auto decoded = cache.get (next.file, next.mono,
                                  [&] (float share)
                                  {
                                      current = share;
                                      return stillWanted();
                                  });

        if (stillWanted())
        {
            const std::lock_guard<std::mutex> lock (readyLock);
            ready.push_back ({ next.ticket, next.uuid, next.file, std::move (decoded) });
        }

        // Counted after the result is in place, so finishAll finds it.
        --outstanding;
        resultArrived.signal();
        triggerAsyncUpdate();
    }
}

void SoundLoader::handleAsyncUpdate() { deliverReady(); }

void SoundLoader::deliverReady()
{
    std::vector<Result> taken;

    {
        const std::lock_guard<std::mutex> lock (readyLock);
        std::swap (taken, ready);
    }

    for (auto& result : taken)
    {
        // Asked for before a cancel that came while it was decoded.
        if (result.ticket < firstLiveTicket)
            continue;

        ++done;
        current = 0.0f;
        deliver (std::move (result));
    }

    callIdleCallbacksIfIdle();
}

void SoundLoader::callIdleCallbacksIfIdle()
{
    if (done.load() < total.load() || idleCallbacks.empty())
        return;

    // Moved out first, so that a callback may call whenIdle again without changing the list being
    // walked.
    auto callbacks = std::move (idleCallbacks);
    idleCallbacks.clear();

    for (auto& callback : callbacks)
        callback();
}

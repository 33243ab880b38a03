#pragma once

#include "audio/engine/DecodedAudioCache.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

// Decodes the sound files the engine asks for on a thread of its own, one
// after another, so that the window stays usable while a session's sounds are
// read, and hands each decoded file to the message thread as soon as it is
// ready. The engine then gives it to the object's sound engine as it gives a
// newly chosen file (a fresh engine traded in under the lock).
//
// Threads: request, cancelAll, finishAll, whenIdle and the deliveries run on
// the message thread; the decoding thread touches only the queue, the cache
// and the results, each under its own lock; getProgress may be called from
// any thread.
class SoundLoader final
    : private juce::Thread
    , private juce::AsyncUpdater
{
public:
    struct Result
    {
        juce::uint64 ticket = 0;
        juce::String uuid;
        juce::File file;
        DecodedAudioCache::Result decoded;
    };

    // deliver is called on the message thread with each result, in the order
    // the files were asked for.
    SoundLoader (DecodedAudioCache& cache, std::function<void (Result&&)> deliver);
    ~SoundLoader() override;

    // Queues a file for the object; the ticket comes back with its result.
    juce::uint64 request (const juce::String& uuid, const juce::File& file, bool mono);

    // Forgets every file not yet delivered; a decode under way stops at its
    // next piece. Their results never arrive.
    void cancelAll();

    // Waits until every file asked for has been decoded and delivers them all
    // before returning (an offline render, a save that must hear what it copies).
    void finishAll();

    // Called once, on the message thread, when every file asked for so far
    // has been delivered or cancelled; at once when none is outstanding.
    void whenIdle (std::function<void()> callback);

    struct Progress
    {
        int done = 0;         // files delivered since the loader was last idle
        int total = 0;        // files asked for since then
        float current = 0.0f; // how much of the file being decoded has been read
        bool isIdle() const noexcept { return done >= total; }
    };

    Progress getProgress() const noexcept;

private:
    struct Request
    {
        juce::uint64 ticket;
        juce::String uuid;
        juce::File file;
        bool mono;
    };

    void run() override;
    void handleAsyncUpdate() override;
    void deliverReady();
    void callIdleCallbacksIfIdle();

    DecodedAudioCache& cache;
    std::function<void (Result&&)> deliver;

    std::mutex queueLock;
    std::deque<Request> queue;
    juce::WaitableEvent wake;

    std::mutex readyLock;
    std::vector<Result> ready;
    juce::WaitableEvent resultArrived;

    // Requests not yet turned into a result or dropped (queued or decoding).
    std::atomic<int> outstanding{ 0 };
    // Raised by cancelAll: a decode started before it stops.
    std::atomic<juce::uint32> generation{ 0 };
    std::atomic<int> done{ 0 }, total{ 0 };
    std::atomic<float> current{ 0.0f };

    juce::uint64 nextTicket = 1;
    // Results of tickets below it were asked for before the last cancel.
    juce::uint64 firstLiveTicket = 1;
    std::vector<std::function<void()>> idleCallbacks;

    JUCE_DECLARE_NON_COPYABLE (SoundLoader)
};

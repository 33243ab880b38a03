#pragma once

#include <juce_core/juce_core.h>

// Reads one small document from a web address (http or https, no redirects)
// on the calling thread, and lets that thread be called off at any moment.
//
// A host that accepts the connection and then sends nothing holds a read for
// as long as its time limits allow. Asking the thread to exit
// (juce::Thread::signalThreadShouldExit) wakes the read at once, it drops the
// connection and returns, so whoever stops the thread never waits for the
// network and never has to kill the thread.
class WebFetch
{
public:
    struct Limits
    {
        // Until the connection (with its TLS handshake) stands.
        int connectTimeoutMs = 10000;
        // For the whole read, connecting included.
        int totalTimeoutMs = 30000;
        // A larger answer is refused whole.
        int maximumBytes = 16 * 1024;
    };

    // The body of a 200 answer; empty on any failure, a refused answer, or
    // when the thread was asked to exit.
    static juce::String read (const juce::URL& address, juce::Thread& thread, const Limits& limits);
};

/*
 * Accepts loopback connections on a background thread and discards what arrives without replying.
 * The thread alone touches the client list; other threads read the atomic counters.
 */
#include "support/StallingServer.h"

StallingServer::StallingServer()
    : juce::Thread ("StallingServer")
{
    // Port 0 lets the system pick a free port, which is then read back.
    if (listener.createListener (0, "127.0.0.1"))
    {
        port = listener.getBoundPort();
        startThread();
    }
}

StallingServer::~StallingServer()
{
    signalThreadShouldExit();
    stopThread (5000);
    listener.close();
}

void StallingServer::run()
{
    while (!threadShouldExit())
    {
        // The 20 ms wait bounds how long a stop request or a closed client goes unnoticed.
        if (listener.waitUntilReady (true, 20) == 1)
        {
            if (auto* client = listener.waitForNextConnection())
            {
                clients.emplace_back (client);
                ++accepted;
                ++open;
            }
        }

        dropClosedClients();
    }
}

void StallingServer::dropClosedClients()
{
    char buffer[1024];

    for (auto client = clients.begin(); client != clients.end();)
    {
        // A client that went away reads as ready with nothing to read.
        bool closed = false;
        // Pending data is drained first, because a close only shows once everything sent before it
        // has been read.
        while (!closed && (*client)->waitUntilReady (true, 0) == 1)
            closed = (*client)->read (buffer, (int) sizeof (buffer), false) <= 0;

        if (closed)
        {
            client = clients.erase (client);
            --open;
        }
        else
        {
            ++client;
        }
    }
}

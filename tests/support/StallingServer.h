#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

// A host that stalls: a TCP server on the loopback interface that accepts
// every connection, reads what the client sends, and never answers a byte.
// It notes how many connections it accepted and how many the clients still
// hold open. Stopped with the test.
class StallingServer : private juce::Thread
{
public:
    StallingServer();
    ~StallingServer() override;

    bool isRunning() const { return port > 0 && isThreadRunning(); }
    int getPort() const { return port; }
    // "127.0.0.1:<port>"
    juce::String hostAndPort() const { return "127.0.0.1:" + juce::String (port); }

    int acceptedConnections() const { return accepted.load(); }
    int openConnections() const { return open.load(); }

private:
    void run() override;
    void dropClosedClients();

    juce::StreamingSocket listener;
    std::vector<std::unique_ptr<juce::StreamingSocket>> clients;
    std::atomic<int> accepted{ 0 }, open{ 0 };
    int port = 0;
};

#include "support/JackServer.h"

#include "support/DesktopSession.h"

#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{
const char* const jackd = "/usr/bin/jackd";
const char* const setpriv = "/usr/bin/setpriv";
// Far longer than any test that runs a server lasts on a loaded machine, where
// a journey can take minutes and several may be waiting for their turn, yet
// shorter than the time the test runner gives a test, so that a test that
// never had its turn says so instead of being stopped without a word.
constexpr int turnTimeoutMs = 450000;
} // namespace

bool JackServer::isInstalled() { return juce::File (jackd).existsAsFile(); }

JackServer::JackServer()
    : name ("oskra-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()))
{
    if (!isInstalled())
        return;

    haveTurn = turn.enter (turnTimeoutMs);

    if (!haveTurn)
    {
        std::cerr << "No JACK server was started: another process on this machine held the test servers' turn for "
                  << turnTimeoutMs / 1000 << " s\n";
        return;
    }

    // A test or benchmark killed mid-run (a timeout, a crash) takes its
    // server with it: a server left behind keeps a real-time thread running
    // forever, which later servers' clients hear as overruns.
    const juce::StringArray arguments{ setpriv, "--pdeathsig", "TERM", jackd, "-n",    name,
                                       "-d",    "dummy",        "-r",   "48000", "-p", "512" };
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.toRawUTF8()));
    argv.push_back (nullptr);

    // The server's chatter goes nowhere.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const bool started = posix_spawn (&pid, setpriv, &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);

    if (!started)
    {
        pid = -1;
        return;
    }

    DesktopSession::runAndRead ({ "jack_wait", "-s", name, "-w", "-t", "10" }, 15000);
    const auto answer = juce::StringArray::fromLines (DesktopSession::runAndRead ({ "jack_wait", "-s", name, "-c" }));
    available = answer.contains ("running");
    if (!available)
        std::cerr << "The JACK server " << name << " did not come up within 10 s\n";
}

JackServer::~JackServer()
{
    stop();

    if (haveTurn)
        turn.exit();
}

void JackServer::stop()
{
    if (pid <= 0)
        return;

    kill (pid, SIGTERM);
    for (int waitedMs = 0; waitedMs < 5000; waitedMs += 10)
    {
        if (waitpid (pid, nullptr, WNOHANG) == pid)
            return;
        juce::Thread::sleep (10);
    }
    kill (pid, SIGKILL);
    waitpid (pid, nullptr, 0);
}

juce::String JackServer::listPorts() const { return DesktopSession::runAndRead ({ "jack_lsp", "-s", name }); }

#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

// Keeps one interactive instance per user and hands later launches over to it.
//
// The first instance takes a lock file in a folder private to the user (mode
// 0700) and listens on a local socket next to it. A socket's path is limited
// to 107 bytes; a longer one is reached through a short path naming the
// folder by an open descriptor of it. A later launch finds the lock
// taken, connects to the socket, sends its command line and ends; the first
// instance is told on its message thread (and brings its window to the front).
// The lock is an advisory lock the system releases when its process ends, so a
// crashed instance never blocks the next start, and its leftover socket file
// is replaced by whoever holds the lock next. Another user of the same
// computer has a folder, lock and socket of their own.
class InstanceHandOver
{
public:
    enum class Role
    {
        // This process holds the lock and listens for later launches.
        firstInstance,
        // A running instance holds the lock and received this launch's command line.
        handedOver,
        // A running instance holds the lock but could not be reached; this launch ends anyway.
        unreachable,
        // The folder or lock could not be made: run without the single-instance rule.
        noLock
    };

    // The folder holding the lock and the socket: the hidden folder named after
    // the program in the user's home folder, where its settings live too.
    static juce::File defaultFolder();

    // Where the lock may lie, in the order tried: the default folder; when the
    // home folder cannot hold it (read-only), a folder named after the program
    // in the user's runtime folder ($XDG_RUNTIME_DIR), then one named after
    // the program and the user's id in the temporary folder. Every launch of
    // the user tries them in the same order and so meets the others in the
    // first that works.
    static juce::Array<juce::File> defaultFolders();

    explicit InstanceHandOver (const juce::File& privateFolder);
    explicit InstanceHandOver (const juce::Array<juce::File>& foldersInOrder);
    ~InstanceHandOver();

    // Takes the lock in the first folder that can hold it, or passes the
    // command line to the instance that has it. Once the lock is held, later
    // launches' command lines arrive through onAnotherInstance on the message
    // thread.
    Role claim (const juce::String& commandLine);

    std::function<void (const juce::String& commandLine)> onAnotherInstance;

    // After claim: the folder used (the first tried, when none could be).
    juce::File getFolder() const { return folder; }
    juce::File getLockFile() const { return folder.getChildFile (lockFileName); }
    juce::File getSocketFile() const { return folder.getChildFile (socketFileName); }

    // After claim: why this instance cannot keep later launches from opening
    // windows of their own (no folder could hold the lock) or cannot hear
    // them (its socket could not be made), for the user; empty when all is well.
    const juce::String& getProblem() const noexcept { return problem; }

    static constexpr const char* lockFileName = "instance.lock";
    static constexpr const char* socketFileName = "instance.socket";
    // How long a later launch keeps trying to reach a first instance that is still starting.
    static constexpr int connectTimeoutMs = 5000;

private:
    class Listener;

    bool takeLockIn (const juce::File& candidate);
    bool listenForLaterLaunches();
    bool sendToRunningInstance (const juce::String& commandLine) const;

    const juce::Array<juce::File> folders;
    juce::File folder;
    juce::String problem;
    int lockDescriptor = -1;
    std::unique_ptr<Listener> listener;
    // Posted command lines check this before reaching onAnotherInstance.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstanceHandOver)
};

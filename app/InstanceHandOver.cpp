#include "app/InstanceHandOver.h"

#include "model/ApplicationInfo.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace
{
// Longest command line passed on; the rest is dropped.
constexpr size_t maximumMessageBytes = 64 * 1024;
constexpr int readTimeoutMs = 2000;

bool makeAddress (const juce::File& socketFile, sockaddr_un& address)
{
    const auto path = socketFile.getFullPathName().toStdString();
    std::memset (&address, 0, sizeof (address));
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof (address.sun_path))
        return false;
    std::memcpy (address.sun_path, path.c_str(), path.size());
    return true;
}

// A socket file is removed with unlink: juce::File takes a socket for a
// folder and would try rmdir, which leaves it in place.
void removeSocketFile (const juce::File& socketFile) { ::unlink (socketFile.getFullPathName().toRawUTF8()); }

void closeDescriptor (int& descriptor)
{
    if (descriptor >= 0)
        ::close (descriptor);
    descriptor = -1;
}

// Reads until the writer closes its end, a limit, or a time-out.
juce::String readMessage (int connection)
{
    std::string message;
    char buffer[1024];
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) readTimeoutMs;

    while (message.size() < maximumMessageBytes)
    {
        const int remaining = (int) (deadline - juce::Time::getMillisecondCounter());
        if (remaining <= 0 || remaining > readTimeoutMs)
            break;

        pollfd waiting{ connection, POLLIN, 0 };
        if (::poll (&waiting, 1, remaining) <= 0)
            break;

        const auto received = ::read (connection, buffer, sizeof (buffer));
        if (received <= 0)
            break;
        message.append (buffer, (size_t) received);
    }

    return juce::String::fromUTF8 (message.data(), (int) juce::jmin (message.size(), maximumMessageBytes));
}
} // namespace

// Accepts the later launches' connections on its own thread and posts each
// command line to the message thread.
class InstanceHandOver::Listener final : public juce::Thread
{
public:
    Listener (int listeningSocket, std::function<void (const juce::String&)> deliverToMessageThread)
        : juce::Thread ("Instance hand-over")
        , socket (listeningSocket)
        , deliver (std::move (deliverToMessageThread))
    {
        startThread();
    }

    ~Listener() override
    {
        stopThread (2000);
        closeDescriptor (socket);
    }

    void run() override
    {
        while (!threadShouldExit())
        {
            pollfd waiting{ socket, POLLIN, 0 };
            if (::poll (&waiting, 1, 100) <= 0)
                continue;

            int connection = ::accept4 (socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;

            const auto commandLine = readMessage (connection);
            // The answer tells the later launch that its message arrived.
            [[maybe_unused]] const auto written = ::write (connection, "ok", 2);
            closeDescriptor (connection);
            deliver (commandLine);
        }
    }

private:
    int socket;
    std::function<void (const juce::String&)> deliver;
};

juce::File InstanceHandOver::defaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile ("." + juce::String (ApplicationInfo::name));
}

InstanceHandOver::InstanceHandOver (const juce::File& privateFolder)
    : folder (privateFolder)
{
}

InstanceHandOver::~InstanceHandOver()
{
    *alive = false;
    listener.reset();

    if (lockDescriptor >= 0)
    {
        // The socket file belongs to whoever holds the lock; remove it before letting go.
        removeSocketFile (getSocketFile());
        closeDescriptor (lockDescriptor);
    }
}

bool InstanceHandOver::makePrivateFolder() const
{
    if (!folder.isDirectory() && !folder.createDirectory())
        return false;

    // Only this user may reach the lock and the socket.
    return ::chmod (folder.getFullPathName().toRawUTF8(), S_IRWXU) == 0;
}

InstanceHandOver::Role InstanceHandOver::claim (const juce::String& commandLine)
{
    if (!makePrivateFolder())
        return Role::noLock;

    lockDescriptor = ::open (getLockFile().getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (lockDescriptor < 0)
        return Role::noLock;

    if (::flock (lockDescriptor, LOCK_EX | LOCK_NB) != 0)
    {
        closeDescriptor (lockDescriptor);
        return sendToRunningInstance (commandLine) ? Role::handedOver : Role::unreachable;
    }

    // This process holds the lock: a socket file left here belongs to an instance that is gone.
    const auto socketFile = getSocketFile();
    removeSocketFile (socketFile);

    sockaddr_un address;
    int listening = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listening < 0 || !makeAddress (socketFile, address)
        || ::bind (listening, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 || ::listen (listening, 4) != 0)
    {
        // Later launches cannot reach this one, but they still find the lock and end.
        closeDescriptor (listening);
        return Role::firstInstance;
    }

    std::weak_ptr<bool> weakAlive = alive;
    listener = std::make_unique<Listener> (listening,
                                           [this, weakAlive] (const juce::String& received)
                                           {
                                               juce::MessageManager::callAsync (
                                                   [this, weakAlive, received]
                                                   {
                                                       auto stillHere = weakAlive.lock();
                                                       if (stillHere != nullptr && *stillHere && onAnotherInstance)
                                                           onAnotherInstance (received);
                                                   });
                                           });
    return Role::firstInstance;
}

bool InstanceHandOver::sendToRunningInstance (const juce::String& commandLine) const
{
    sockaddr_un address;
    if (!makeAddress (getSocketFile(), address))
        return false;

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) connectTimeoutMs;

    // The running instance may still be starting and not listen yet.
    for (;;)
    {
        int connection = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connection < 0)
            return false;

        if (::connect (connection, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0)
        {
            const auto text = commandLine.toStdString();
            bool sent = true;
            for (size_t done = 0; done < text.size() && sent;)
            {
                const auto written = ::write (connection, text.data() + done, text.size() - done);
                sent = written > 0;
                done += sent ? (size_t) written : 0;
            }
            ::shutdown (connection, SHUT_WR);

            char answer[2] = {};
            pollfd waiting{ connection, POLLIN, 0 };
            const bool answered = sent && ::poll (&waiting, 1, readTimeoutMs) > 0 && ::read (connection, answer, 2) == 2;
            closeDescriptor (connection);
            return answered;
        }

        closeDescriptor (connection);
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep (50);
    }
}

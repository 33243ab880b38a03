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

// A socket's address. A path too long for it (a deep home folder) is given
// as the socket's name in its folder, reached through this process's open
// descriptor of that folder: "/proc/self/fd/N/instance.socket".
class SocketAddress
{
public:
    explicit SocketAddress (const juce::File& socketFile)
    {
        address.sun_family = AF_UNIX;
        auto path = socketFile.getFullPathName().toStdString();

        if (path.size() >= sizeof (address.sun_path))
        {
            folderDescriptor =
                ::open (socketFile.getParentDirectory().getFullPathName().toRawUTF8(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (folderDescriptor < 0)
                return;
            path = "/proc/self/fd/" + std::to_string (folderDescriptor) + "/" + socketFile.getFileName().toStdString();
        }

        if (path.size() >= sizeof (address.sun_path))
            return;

        std::memcpy (address.sun_path, path.c_str(), path.size());
        valid = true;
    }

    ~SocketAddress()
    {
        if (folderDescriptor >= 0)
            ::close (folderDescriptor);
    }

    bool isValid() const noexcept { return valid; }
    const sockaddr* get() const noexcept { return reinterpret_cast<const sockaddr*> (&address); }
    static constexpr socklen_t size = sizeof (sockaddr_un);

private:
    sockaddr_un address{};
    int folderDescriptor = -1;
    bool valid = false;

    JUCE_DECLARE_NON_COPYABLE (SocketAddress)
};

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

juce::Array<juce::File> InstanceHandOver::defaultFolders()
{
    juce::Array<juce::File> result{ defaultFolder() };
    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});

    if (juce::File::isAbsolutePath (runtime) && juce::File (runtime).isDirectory())
        result.add (juce::File (runtime).getChildFile (ApplicationInfo::name));

    result.add (juce::File ("/tmp").getChildFile (juce::String (ApplicationInfo::name) + "-" + juce::String ((int) ::getuid())));
    return result;
}

InstanceHandOver::InstanceHandOver (const juce::File& privateFolder)
    : InstanceHandOver (juce::Array<juce::File>{ privateFolder })
{
}

InstanceHandOver::InstanceHandOver (const juce::Array<juce::File>& foldersInOrder)
    : folders (foldersInOrder)
    , folder (foldersInOrder.isEmpty() ? juce::File() : foldersInOrder.getFirst())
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

// The folder is made when missing and must then be a folder of this user's
// own (not a link: in the temporary folder another user could have placed
// one), which only this user may enter; the lock file in it must open for
// writing, so that the socket can be made beside it.
bool InstanceHandOver::takeLockIn (const juce::File& candidate)
{
    const auto path = candidate.getFullPathName();

    if (!candidate.isDirectory() && !candidate.createDirectory())
        return false;

    struct stat status;
    if (::lstat (path.toRawUTF8(), &status) != 0 || !S_ISDIR (status.st_mode) || status.st_uid != ::geteuid()
        || ::chmod (path.toRawUTF8(), S_IRWXU) != 0)
        return false;

    const auto descriptor = ::open (candidate.getChildFile (lockFileName).getFullPathName().toRawUTF8(),
                                    O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor < 0)
        return false;

    folder = candidate;
    lockDescriptor = descriptor;
    return true;
}

InstanceHandOver::Role InstanceHandOver::claim (const juce::String& commandLine)
{
    for (const auto& candidate : folders)
        if (takeLockIn (candidate))
            break;

    if (lockDescriptor < 0)
    {
        juce::StringArray tried;
        for (const auto& candidate : folders)
            tried.add (candidate.getFullPathName());
        problem = juce::String (ApplicationInfo::name) + " cannot make sure that it runs only once: none of these folders "
                  + "can hold its lock file:\n" + tried.joinIntoString ("\n")
                  + "\nLaunching it again opens another window, which does not know of this one's changes.";
        return Role::noLock;
    }

    if (::flock (lockDescriptor, LOCK_EX | LOCK_NB) != 0)
    {
        closeDescriptor (lockDescriptor);
        return sendToRunningInstance (commandLine) ? Role::handedOver : Role::unreachable;
    }

    if (!listenForLaterLaunches())
        // Later launches cannot reach this one, but they still find the lock and end.
        problem = "Later launches of " + juce::String (ApplicationInfo::name)
                  + " cannot hand their sessions to this window: its socket cannot be made in\n" + folder.getFullPathName();

    return Role::firstInstance;
}

bool InstanceHandOver::listenForLaterLaunches()
{
    // This process holds the lock: a socket file left here belongs to an instance that is gone.
    const auto socketFile = getSocketFile();
    removeSocketFile (socketFile);

    const SocketAddress address (socketFile);
    int listening = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listening < 0 || !address.isValid() || ::bind (listening, address.get(), SocketAddress::size) != 0
        || ::listen (listening, 4) != 0)
    {
        closeDescriptor (listening);
        return false;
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
    return true;
}

bool InstanceHandOver::sendToRunningInstance (const juce::String& commandLine) const
{
    const SocketAddress address (getSocketFile());
    if (!address.isValid())
        return false;

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) connectTimeoutMs;

    // The running instance may still be starting and not listen yet.
    for (;;)
    {
        int connection = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connection < 0)
            return false;

        if (::connect (connection, address.get(), SocketAddress::size) == 0)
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

/*
 * Follows an update check from the address to the offer: whether a check is due, the download on
 * the checker's own thread, the reading of the manifest, and the offer handed to a presenter. Some
 * tests call the static helpers or pass in a fetch function of their own, others use real sockets
 * on the loopback interface. A check is started with checkIfDue(), its thread is waited for, and
 * then pending messages are delivered, because the offer is posted as a message and has not
 * reached the presenter when the thread ends.
 */
#include "app/UpdateChecker.h"

#include "model/SettingsKeys.h"
#include "support/MessageLoop.h"
#include "support/StallingServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <string>

namespace
{
// A real HTTP server on the loopback interface, answering every request with
// the manifest it was last given (404 when there is none), started for the
// test and stopped with it.
class LoopbackServer : private juce::Thread
{
public:
    LoopbackServer()
        : juce::Thread ("LoopbackServer")
    {
        // A client that stops reading early (the size cap) must not end the
        // test process with a broken pipe.
        std::signal (SIGPIPE, SIG_IGN);

        // Port 0 lets the system pick a free port, which is then read back. If listening fails,
        // the port stays 0, no thread starts and isRunning() is false.
        if (listener.createListener (0, "127.0.0.1"))
        {
            port = listener.getBoundPort();
            startThread();
        }
    }

    ~LoopbackServer() override
    {
        // The thread is ended before the listener is closed, so that run() is not left waiting on
        // a closed socket. Five seconds leave room for the two that answer() may wait for a silent
        // client.
        signalThreadShouldExit();
        stopThread (5000);
        listener.close();
    }

    bool isRunning() const { return port > 0 && isThreadRunning(); }

    // An empty manifest makes the server answer 404.
    void serve (const juce::String& manifest)
    {
        // The test's thread writes the manifest while the server's thread may be copying it, so
        // both sides take the lock.
        const juce::ScopedLock hold (lock);
        served = manifest;
    }

    juce::URL manifestAddress() const
    {
        return juce::URL ("http://127.0.0.1:" + juce::String (port) + "/" + UpdateChecker::manifestPath);
    }

private:
    void run() override
    {
        while (!threadShouldExit())
        {
            // Comes back at least every 100 ms, so that a request to exit is noticed while no
            // client connects. A result other than 1 is a timeout or an error.
            if (listener.waitUntilReady (true, 100) != 1)
                continue;

            // The caller owns the returned socket. It is destroyed at the end of this round, which
            // closes the connection as the reply's header announces. Clients are served one after
            // another.
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

            if (client != nullptr)
                answer (*client);
        }
    }

    void answer (juce::StreamingSocket& client)
    {
        juce::MemoryOutputStream request;
        char buffer[1024];

        // Reads up to the blank line that ends the request's headers. A client that closes, fails
        // or stays quiet for two seconds also ends the loop. The reply is sent in each of these
        // cases, and the requested path is not looked at.
        while (!request.toString().contains ("\r\n\r\n") && client.waitUntilReady (true, 2000) == 1)
        {
            const auto got = client.read (buffer, (int) sizeof (buffer), false);

            if (got <= 0)
                break;

            request.write (buffer, (size_t) got);
        }

        juce::String body;
        {
            // Copies the manifest and lets go of the lock before writing, so that a slow client
            // does not hold up serve().
            const juce::ScopedLock hold (lock);
            body = served;
        }

        // Content-Length counts bytes, so the text is turned into UTF-8 before its size is taken;
        // the length of a juce::String counts characters.
        const auto content = body.toStdString();
        std::string reply = body.isEmpty() ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\n";
        reply += "Content-Type: application/json\r\nContent-Length: " + std::to_string (content.size())
                 + "\r\nConnection: close\r\n\r\n" + content;
        client.write (reply.data(), (int) reply.size());
    }

    juce::StreamingSocket listener;
    juce::CriticalSection lock;
    juce::String served;
    // Set once, before the thread starts, and therefore read without the lock. 0 means the server
    // is not listening.
    int port = 0;
};

// Opens nothing: it notes what it was asked to show and keeps the callback, so that a test can
// answer the offer when it likes.
struct NotedOfferPresenter : UpdateChecker::OfferPresenter
{
    void showOffer (const juce::String& title, const juce::String& message, std::function<void (bool)> onClosed) override
    {
        titles.add (title);
        messages.add (message);
        closeWith = std::move (onClosed);
    }

    juce::StringArray titles, messages;
    std::function<void (bool)> closeWith;
};

// Runs one check to its end and lets the posted offer arrive.
void runCheck (UpdateChecker& checker, juce::PropertiesFile* settings = nullptr)
{
    // A failed ASSERT leaves this helper and not the test that called it; the test goes on with
    // its own checks.
    ASSERT_TRUE (checker.checkIfDue (settings));
    ASSERT_TRUE (checker.waitForThreadToExit (30000));
    deliverPendingMessages();
}
} // namespace

TEST (UpdateChecker, ComparesTheFirstThreePartsOfVersions)
{
    struct Case
    {
        const char* candidate;
        bool newer;
    };

    const Case cases[] = {
        { "1.0.1", true },    { "1.1", true },  { "2", true },       { "1.0.0", false }, { "0.9.9", false },
        { "1.0.0.5", false }, { "1.0", false }, { "0.99.0", false }, { "1.0.10", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UpdateChecker::isNewerVersion (c.candidate, "1.0.0"), c.newer) << c.candidate;
}

TEST (UpdateChecker, OffersOnlyPlainVersionsAndSafeDownloadAddresses)
{
    struct Case
    {
        const char* manifest;
        bool offered;
        const char* version;
        const char* url;
    };

    // A bad address only empties the url and the offer stands, but a bad version cancels the whole
    // offer. A version made of digits is still refused when a part is far larger than a 64-bit
    // integer can hold.
    const Case cases[] = {
        { R"({"version": "1.2.0", "url": "https://example.org/oskra/download?v=1.2"})", true, "1.2.0",
          "https://example.org/oskra/download?v=1.2" },
        { R"({"version": "1.2.0"})", true, "1.2.0", "" },                                         // no url: still offered
        { R"({"version": "1.2.0", "url": "http://example.org/get"})", true, "1.2.0", "" },        // not https
        { R"({"version": "1.2.0", "url": "https://x.org/a' ; rm -rf ~ '"})", true, "1.2.0", "" }, // shell characters
        { R"({"version": "1.2.0", "url": "https://-x.org/"})", true, "1.2.0", "" },               // looks like an option
        { R"({"version": "1.0.0"})", false, "", "" },
        { R"({"version": "2.0.0 is here, click <b>now</b>"})", false, "", "" }, // not a plain version
        { R"({"version": "99999999999999999999999.0"})", false, "", "" },
        { R"({"url": "https://example.org"})", false, "", "" },
        { R"(["1.2.0"])", false, "", "" },
        { "not json at all", false, "", "" },
        { "", false, "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.manifest);
        const auto offer = UpdateChecker::readManifest (c.manifest, "1.0.0");
        ASSERT_EQ (offer.has_value(), c.offered);

        // Rows that are not offered have no version or url to compare; their last two columns only
        // fill the row.
        if (offer)
        {
            EXPECT_EQ (offer->version, c.version);
            EXPECT_EQ (offer->url, c.url);
        }
    }

    // A deeply nested manifest is refused before the parser can run out of stack.
    EXPECT_FALSE (UpdateChecker::readManifest (juce::String::repeatedString ("[", 200000), "1.0.0").has_value());
}

TEST (UpdateChecker, BuildsTheManifestAddressOnlyFromAPlainHost)
{
    EXPECT_EQ (UpdateChecker::manifestAddressForHost ("updates.example.org").toString (false),
               "https://updates.example.org/oskra/latest-version.json");
    EXPECT_EQ (UpdateChecker::manifestAddressForHost ("updates.example.org:8443").toString (false),
               "https://updates.example.org:8443/oskra/latest-version.json");

    // A path, a query, a space, a leading dash or a user name each spoil the host. The result is
    // then an empty URL, the same value that switches the checker off in the test further down.
    for (const auto* bad : { "", "   ", "evil.org/x?y=", "a b.org", "-x.org", "user@host.org" })
        EXPECT_TRUE (UpdateChecker::manifestAddressForHost (bad).isEmpty()) << bad;
}

TEST (UpdateChecker, ChecksAtMostOnceADayAndNotAtAllWithoutAHost)
{
    TempFolder folder;
    juce::PropertiesFile settings (folder / "test.settings", juce::PropertiesFile::Options());
    // Atomic because the fetch function counts during the checker's thread, while the test reads
    // the number from its own.
    std::atomic<int> fetches{ 0 };
    NotedOfferPresenter presenter;
    UpdateChecker checker (juce::URL ("https://updates.example.org/oskra/latest-version.json"), &presenter,
                           [&fetches] (const juce::URL&, juce::Thread&)
                           {
                               ++fetches;
                               // An empty manifest leads to no offer, yet the check counts as done
                               // and its time is stored.
                               return juce::String();
                           });

    constexpr juce::int64 hour = 3600000;

    struct Case
    {
        const char* label;
        // Takes the current time, so that each row is relative to the moment it is tried and not
        // to the moment the table was built.
        std::function<juce::String (juce::int64 now)> stored;
        bool due;
    };

    // A day is the limit, so 23 hours are too few and 25 are enough. A stored time in the future
    // counts as due, or a clock that was once wrong could hold off checks for a long time; text
    // that is no number is due too.
    const Case cases[] = {
        { "never checked", [] (juce::int64) { return juce::String(); }, true },
        { "23 hours ago", [] (juce::int64 now) { return juce::String (now - 23 * hour); }, false },
        { "25 hours ago", [] (juce::int64 now) { return juce::String (now - 25 * hour); }, true },
        { "in the future", [] (juce::int64 now) { return juce::String (now + 5 * hour); }, true },
        { "garbage", [] (juce::int64) { return juce::String ("yesterday"); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto now = juce::Time::currentTimeMillis();
        const auto stored = c.stored (now);

        // Never checked means that the key is absent, not that it holds an empty value.
        if (stored.isEmpty())
            settings.removeValue (SettingsKeys::lastUpdateCheck);
        else
            settings.setValue (SettingsKeys::lastUpdateCheck, stored);

        // The counter runs on through all rows, so each row is judged by the difference.
        const auto before = fetches.load();
        EXPECT_EQ (checker.checkIfDue (&settings), c.due);
        // With no check started there is no thread, and this returns at once.
        ASSERT_TRUE (checker.waitForThreadToExit (30000));
        EXPECT_EQ (fetches.load() - before, c.due ? 1 : 0);

        const auto after = settings.getValue (SettingsKeys::lastUpdateCheck);

        if (c.due)
            EXPECT_NEAR ((double) after.getLargeIntValue(), (double) juce::Time::currentTimeMillis(), 5000.0);
        else
            EXPECT_EQ (after, stored) << "a check that is not due leaves the time alone";
    }

    // Right after a check, a second one waits a day.
    EXPECT_FALSE (checker.checkIfDue (&settings));

    // No host: nothing is fetched and nothing is stored.
    TempFolder other;
    juce::PropertiesFile untouched (other / "test.settings", juce::PropertiesFile::Options());
    UpdateChecker off (juce::URL(), &presenter,
                       [&fetches] (const juce::URL&, juce::Thread&)
                       {
                           ++fetches;
                           return juce::String();
                       });
    const auto before = fetches.load();
    EXPECT_FALSE (off.checkIfDue (&untouched));
    // Without settings there is no stored time that could hold a check back, so here it is the
    // missing host alone that refuses it.
    EXPECT_FALSE (off.checkIfDue (nullptr));
    EXPECT_EQ (fetches.load(), before);
    EXPECT_FALSE (untouched.containsKey (SettingsKeys::lastUpdateCheck));
}

TEST (UpdateChecker, FetchesTheManifestFromARealServerAndOffersOnlyANewerVersion)
{
    LoopbackServer server;
    ASSERT_TRUE (server.isRunning()) << "the loopback server could not listen";

    struct Case
    {
        const char* label;
        juce::String manifest;
        // Null where no offer may appear.
        const char* expectedMessage;
    };

    // The checker is not told the current version here, so these rows hold while the program
    // itself is 1.0.0. The malformed and huge rows both name 2.0.0, which would be offered if it
    // were read: only the broken JSON and the size keep it out.
    const Case cases[] = {
        { "newer", R"({"version": "1.0.1", "url": "https://example.org/get"})",
          "Oskra 1.0.1 is available. You're running version 1.0.0." },
        { "equal", R"({"version": "1.0.0", "url": "https://example.org/get"})", nullptr },
        { "older", R"({"version": "0.9.9"})", nullptr },
        { "malformed", R"({"version": "2.0.0", )", nullptr },
        { "huge", "{\"version\": \"2.0.0\", \"pad\": \"" + juce::String::repeatedString ("x", 200000) + "\"}", nullptr },
        { "missing", juce::String(), nullptr }, // the server answers 404
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        NotedOfferPresenter presenter;
        // No fetch function is passed, so the checker's own download runs. A new checker and
        // presenter for each row carry nothing over from the row before.
        UpdateChecker checker (server.manifestAddress(), &presenter);

        server.serve (c.manifest);
        runCheck (checker);

        if (c.expectedMessage == nullptr)
        {
            EXPECT_TRUE (presenter.messages.isEmpty());
        }
        else
        {
            ASSERT_EQ (presenter.messages.size(), 1);
            EXPECT_EQ (presenter.titles[0], "Update Available");
            EXPECT_EQ (presenter.messages[0], c.expectedMessage);
            presenter.closeWith (false); // "Later" does nothing
        }
    }
}

TEST (UpdateChecker, AnOfferPostedAfterTheCheckerIsGoneIsDropped)
{
    // Declared outside the block because it has to outlive the checker that points to it.
    NotedOfferPresenter presenter;
    {
        UpdateChecker checker (juce::URL ("https://updates.example.org/oskra/latest-version.json"), &presenter,
                               [] (const juce::URL&, juce::Thread&) { return juce::String (R"({"version": "3.0.0"})"); });
        ASSERT_TRUE (checker.checkIfDue (nullptr));
        // The thread has ended by now, but no messages are delivered before the checker is
        // destroyed at the closing brace.
        ASSERT_TRUE (checker.waitForThreadToExit (30000));
    }

    // Only now can the offer arrive, and it has to notice that its checker is gone.
    deliverPendingMessages();
    EXPECT_TRUE (presenter.messages.isEmpty());
}

// A host that accepts the connection and then sends nothing (over plain HTTP,
// or stalling the TLS handshake) never holds up the quit: stopping the checker
// calls the download off at once and drops the connection, and the thread
// ends by itself, never killed.
TEST (UpdateChecker, StoppingWhileTheHostStallsCallsTheDownloadOffAtOnce)
{
    StallingServer host;
    ASSERT_TRUE (host.isRunning()) << "the stalling server could not listen";

    for (const juce::String scheme : { "http", "https" })
    {
        SCOPED_TRACE (scheme);
        NotedOfferPresenter presenter;
        // The host counts connections across both schemes, so this round waits for the number to
        // rise above where it stood.
        const auto connectionsBefore = host.acceptedConnections();
        auto checker = std::make_unique<UpdateChecker> (
            juce::URL (scheme + "://" + host.hostAndPort() + "/" + UpdateChecker::manifestPath), &presenter);
        ASSERT_TRUE (checker->checkIfDue (nullptr));

        // Polls every 10 ms for about five seconds and asks once more at the end, so that a change
        // during the last sleep still counts.
        const auto waitFor = [] (auto condition)
        {
            for (int waited = 0; waited < 5000 && !condition(); waited += 10)
                juce::Thread::sleep (10);
            return condition();
        };
        ASSERT_TRUE (waitFor ([&] { return host.acceptedConnections() > connectionsBefore; }));
        // The request (or the handshake) is out and the answer is awaited.
        juce::Thread::sleep (300);
        // Had the thread ended already, the time measured below would say nothing about stopping a
        // download.
        ASSERT_TRUE (checker->isThreadRunning());

        const auto stopStarted = juce::Time::getMillisecondCounterHiRes();
        // Destroying the checker is what stops it, so this one call is the time being measured.
        checker.reset();
        const auto stopTookMs = juce::Time::getMillisecondCounterHiRes() - stopStarted;

        // The host would hold the download for ten seconds; stopping takes a moment.
        EXPECT_LT (stopTookMs, 2000.0) << "stopping waited for the network";
        // The host may see the connection close a little after the checker is gone, hence the
        // wait.
        EXPECT_TRUE (waitFor ([&] { return host.openConnections() == 0; })) << "the stalled connection was left open";

        deliverPendingMessages();
        EXPECT_TRUE (presenter.messages.isEmpty());
    }
}

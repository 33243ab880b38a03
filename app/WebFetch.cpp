#include "app/WebFetch.h"

#include <curl/curl.h>

#include <mutex>
#include <string>

namespace
{
// The transfer and its multi handle, which waits on the transfer's sockets and
// can be woken from another thread.
class Transfer
{
public:
    Transfer()
    {
        // Global set-up once per process, before any handle is made.
        static std::once_flag initialised;
        std::call_once (initialised, [] { curl_global_init (CURL_GLOBAL_DEFAULT); });

        easy = curl_easy_init();
        multi = curl_multi_init();
    }

    ~Transfer()
    {
        // Closes the connection: a stalled host sees it dropped.
        if (added)
            curl_multi_remove_handle (multi, easy);
        if (easy != nullptr)
            curl_easy_cleanup (easy);
        if (multi != nullptr)
            curl_multi_cleanup (multi);
    }

    bool isValid() const { return easy != nullptr && multi != nullptr; }

    bool start()
    {
        added = curl_multi_add_handle (multi, easy) == CURLM_OK;
        return added;
    }

    CURL* easy = nullptr;
    CURLM* multi = nullptr;

private:
    bool added = false;

    JUCE_DECLARE_NON_COPYABLE (Transfer)
};

// While it lives, a request to the thread to exit wakes the transfer's wait.
// The thread's listener list is locked while it calls, so once this is gone
// no wake-up is under way.
class ExitWaker final : private juce::Thread::Listener
{
public:
    ExitWaker (juce::Thread& threadToWatch, CURLM* multiToWake)
        : thread (threadToWatch)
        , multi (multiToWake)
    {
        thread.addListener (this);
    }

    ~ExitWaker() override { thread.removeListener (this); }

private:
    void exitSignalSent() override { curl_multi_wakeup (multi); }

    juce::Thread& thread;
    CURLM* multi;

    JUCE_DECLARE_NON_COPYABLE (ExitWaker)
};

struct Body
{
    std::string bytes;
    size_t limit = 0;
    bool tooLarge = false;
};

size_t keepBody (char* data, size_t size, size_t count, void* user)
{
    auto& body = *static_cast<Body*> (user);
    const auto length = size * count;

    // Answering less than was given stops the transfer.
    if (body.bytes.size() + length > body.limit)
    {
        body.tooLarge = true;
        return 0;
    }

    body.bytes.append (data, length);
    return length;
}

bool configure (CURL* easy, const std::string& address, const WebFetch::Limits& limits, Body& body)
{
    return curl_easy_setopt (easy, CURLOPT_URL, address.c_str()) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK
           // No signals: the transfer runs on a thread of a program that has its own.
           && curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
           // Letting go of a host name still being looked up does not wait for the lookup.
           && curl_easy_setopt (easy, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, (long) limits.connectTimeoutMs) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_TIMEOUT_MS, (long) limits.totalTimeoutMs) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, keepBody) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_WRITEDATA, &body) == CURLE_OK;
}

bool finishedWell (CURLM* multi, CURL* easy)
{
    int left = 0;
    bool done = false;

    while (auto* message = curl_multi_info_read (multi, &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
            done = message->data.result == CURLE_OK;

    long status = 0;
    return done && curl_easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
}
} // namespace

juce::String WebFetch::read (const juce::URL& address, juce::Thread& thread, const Limits& limits)
{
    Transfer transfer;
    Body body;
    body.limit = (size_t) juce::jmax (0, limits.maximumBytes);

    if (!transfer.isValid() || !configure (transfer.easy, address.toString (true).toStdString(), limits, body)
        || !transfer.start())
        return {};

    const ExitWaker waker (thread, transfer.multi);

    for (int running = 1; !thread.threadShouldExit();)
    {
        if (curl_multi_perform (transfer.multi, &running) != CURLM_OK)
            return {};

        if (running == 0)
            break;

        // Returns when a socket is ready, a time limit is due, or the thread is asked to exit.
        if (curl_multi_poll (transfer.multi, nullptr, 0, 1000, nullptr) != CURLM_OK)
            return {};
    }

    if (thread.threadShouldExit() || body.tooLarge || !finishedWell (transfer.multi, transfer.easy))
        return {};

    return juce::String::fromUTF8 (body.bytes.data(), (int) body.bytes.size());
}

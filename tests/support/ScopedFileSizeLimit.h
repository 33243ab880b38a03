#pragma once

#include <sys/resource.h>

#include <csignal>

// Makes every file write of this process fail beyond the given size, as on a
// full disk (the system refuses with "file too large"), until it goes out of
// scope. Works for any user, root included, unlike a read-only folder.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t maxBytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        auto limited = previous;
        limited.rlim_cur = maxBytes;
        active = setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }

    ~ScopedFileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    bool isActive() const { return active; }

private:
    rlimit previous{};
    void (*previousHandler) (int) = nullptr;
    bool active = false;

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;
};

#pragma once

#include <fcntl.h>
#include <sys/resource.h>

// Lets this process open only the given number of further files, as when it
// has run out of file handles, until it goes out of scope. Nothing else may
// open or close files meanwhile (no other thread of the test does).
class ScopedOpenFileLimit
{
public:
    explicit ScopedOpenFileLimit (int moreFiles)
    {
        getrlimit (RLIMIT_NOFILE, &previous);

        // A new file takes the lowest free number below the limit: the limit
        // goes to the first free number after the next `moreFiles` ones.
        int freeNumbers = 0;

        for (rlim_t number = 0; number < previous.rlim_cur; ++number)
        {
            if (fcntl ((int) number, F_GETFD) != -1 || ++freeNumbers <= moreFiles)
                continue;

            auto limited = previous;
            limited.rlim_cur = number;
            active = setrlimit (RLIMIT_NOFILE, &limited) == 0;
            return;
        }
    }

    ~ScopedOpenFileLimit()
    {
        if (active)
            setrlimit (RLIMIT_NOFILE, &previous);
    }

    bool isActive() const { return active; }

private:
    rlimit previous{};
    bool active = false;

    ScopedOpenFileLimit (const ScopedOpenFileLimit&) = delete;
    ScopedOpenFileLimit& operator= (const ScopedOpenFileLimit&) = delete;
};

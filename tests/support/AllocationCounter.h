#pragma once

#include <cstdint>

// Counts heap allocations (malloc, calloc, realloc, aligned allocations and
// operator new) made by the calling thread while an instance is alive, and
// the bytes they asked for.
// Sanitizer builds keep their own allocator, so there the counter is not
// available and allocation tests skip themselves.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    static bool isAvailable();

    int64_t getCount() const;
    // The bytes those allocations asked for, together.
    int64_t getBytes() const;

private:
    int64_t startCount;
    int64_t startBytes;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;
};

#define OSKRA_SKIP_WITHOUT_ALLOCATION_COUNTER()                                         \
    if (! AllocationCounter::isAvailable())                                             \
        GTEST_SKIP() << "allocation counting is not available in sanitizer builds"

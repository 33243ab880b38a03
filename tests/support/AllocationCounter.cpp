/*
 * Replaces the C allocation functions and the C++ new and delete operators, forwards the requests
 * to glibc, and adds them to per-thread totals while that thread has a counter alive. A counter
 * notes the totals when it is made and reports how far they have moved since, so counters can be
 * nested. Sanitizer builds leave the replacements out and the totals stay at zero.
 */
#include "support/AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OSKRA_COUNT_ALLOCATIONS 0
#else
#define OSKRA_COUNT_ALLOCATIONS 1
#endif

namespace
{
// Local-exec TLS in the executable: reading these never allocates.
thread_local int countingDepth = 0;
// These totals are never reset; only the difference between two readings on one thread means
// anything.
thread_local int64_t allocationsOnThisThread = 0;
thread_local int64_t bytesOnThisThread = 0;

// Runs inside malloc itself, so it must not allocate, or it would call itself without end.
inline void noteAllocation (size_t bytes) noexcept
{
    if (countingDepth > 0)
    {
        ++allocationsOnThisThread;
        bytesOnThisThread += (int64_t) bytes;
    }
}
} // namespace

// With 10 allocations noted before and 3 after, getCount gives 3. An enclosing counter sees those
// 3 as well. The depth belongs to the thread, so a counter must be destroyed on the thread that
// made it.
AllocationCounter::AllocationCounter()
    : startCount (allocationsOnThisThread)
    , startBytes (bytesOnThisThread)
{
    ++countingDepth;
}
AllocationCounter::~AllocationCounter() { --countingDepth; }

bool AllocationCounter::isAvailable() { return OSKRA_COUNT_ALLOCATIONS != 0; }

// To be called on the counter's own thread: another thread would subtract this start from its own
// total.
int64_t AllocationCounter::getCount() const { return allocationsOnThisThread - startCount; }

int64_t AllocationCounter::getBytes() const { return bytesOnThisThread - startBytes; }

#if OSKRA_COUNT_ALLOCATIONS

extern "C"
{
    // glibc's own entry points. Calling malloc from the replacement below would recurse.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void* __libc_valloc (size_t);
    void* __libc_pvalloc (size_t);
    void __libc_free (void*);

    void* malloc (size_t size)
    {
        noteAllocation (size);
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteAllocation (count * size);
        return __libc_calloc (count, size);
    }

    // Counts as one allocation of the whole new size, even if the block stays in place: growing
    // 100 bytes to 150 adds 150, not 50.
    void* realloc (void* pointer, size_t size)
    {
        noteAllocation (size);
        return __libc_realloc (pointer, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        noteAllocation (size);
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        noteAllocation (size);
        return __libc_memalign (alignment, size);
    }

    // Failure is reported through the return value, and *result is then left unchanged.
    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        noteAllocation (size);
        void* pointer = __libc_memalign (alignment, size);
        if (pointer == nullptr)
            return 12; // ENOMEM
        *result = pointer;
        return 0;
    }

    void* valloc (size_t size)
    {
        noteAllocation (size);
        return __libc_valloc (size);
    }

    void* pvalloc (size_t size)
    {
        noteAllocation (size);
        return __libc_pvalloc (size);
    }

    void free (void* pointer) { __libc_free (pointer); }
}

namespace
{
// operator new must return a non-null pointer even for zero bytes, so one byte is requested, and
// counted. The count happens inside malloc; noting it here too would count it twice.
void* allocateOrThrow (size_t size)
{
    if (void* pointer = malloc (size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

void* allocateAligned (size_t size, std::align_val_t alignment)
{
    if (void* pointer = memalign (static_cast<size_t> (alignment), size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}
} // namespace

void* operator new (size_t size) { return allocateOrThrow (size); }
void* operator new[] (size_t size) { return allocateOrThrow (size); }
void* operator new (size_t size, const std::nothrow_t&) noexcept { return malloc (size == 0 ? 1 : size); }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept { return malloc (size == 0 ? 1 : size); }
void* operator new (size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
// Every form of delete can end in free, because glibc's free also accepts blocks from memalign.
void operator delete (void* pointer) noexcept { free (pointer); }
void operator delete[] (void* pointer) noexcept { free (pointer); }
void operator delete (void* pointer, size_t) noexcept { free (pointer); }
void operator delete[] (void* pointer, size_t) noexcept { free (pointer); }
void operator delete (void* pointer, std::align_val_t) noexcept { free (pointer); }
void operator delete[] (void* pointer, std::align_val_t) noexcept { free (pointer); }
void operator delete (void* pointer, size_t, std::align_val_t) noexcept { free (pointer); }
void operator delete[] (void* pointer, size_t, std::align_val_t) noexcept { free (pointer); }

#endif

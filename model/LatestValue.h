#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

// Hands the latest version of a plain value from one writer thread to one
// reader thread. Both sides are wait-free and never allocate: the value lives
// in three slots, one owned by the writer, one by the reader, and one in the
// middle that the two swap through a single atomic index. The reader always
// sees a whole value exactly as it was published, never a mix of two.
//
// Exactly one thread may publish and exactly one thread may read at a time
// (the two may be the same thread).
template <typename Value>
class LatestValue
{
    static_assert (std::is_trivially_copyable_v<Value>, "the value is copied between threads as plain bytes");

public:
    explicit LatestValue (const Value& initial = {}) noexcept
    {
        for (auto& slot : slots)
            slot = initial;
    }

    // Writer: makes the value the latest one.
    void publish (const Value& value) noexcept
    {
        slots[writeSlot] = value;
        const auto previous = middle.exchange ((uint8_t) (writeSlot | freshFlag), std::memory_order_acq_rel);
        writeSlot = (uint8_t) (previous & slotMask);
    }

    // Reader: the latest published value. The reference stays valid, and its
    // content unchanged, until this reader's next call.
    const Value& read() noexcept
    {
        if ((middle.load (std::memory_order_relaxed) & freshFlag) != 0)
        {
            const auto previous = middle.exchange (readSlot, std::memory_order_acq_rel);
            readSlot = (uint8_t) (previous & slotMask);
        }

        return slots[readSlot];
    }

    // Reader: whether a value newer than the one read last is waiting.
    bool hasNewer() const noexcept { return (middle.load (std::memory_order_relaxed) & freshFlag) != 0; }

private:
    static constexpr uint8_t slotMask = 0x3;
    static constexpr uint8_t freshFlag = 0x4;

    Value slots[3];
    uint8_t writeSlot = 0;            // writer's own
    uint8_t readSlot = 1;             // reader's own
    std::atomic<uint8_t> middle{ 2 }; // the slot in between, and whether it is newer than the reader's
};

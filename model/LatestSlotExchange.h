#pragma once

#include <atomic>
#include <cstdint>

// The wait-free hand-over behind LatestValue and SizedLatestValue: three
// slots, one owned by the writer, one by the reader, and one in the middle
// that the two swap through a single atomic index. The writer fills its slot
// and swaps it into the middle; the reader swaps the middle for its own slot
// only when the middle holds something newer. So the reader always holds a
// whole value exactly as it was published, never one the writer is filling.
//
// Exactly one thread may write and exactly one thread may read at a time
// (the two may be the same thread). The slots themselves belong to the user.
class LatestSlotExchange
{
public:
    static constexpr int numSlots = 3;

    // Writer: the slot to fill next.
    int writerSlot() const noexcept { return writeSlot; }

    // Writer: the filled slot becomes the latest; the writer gets another.
    void publishWriterSlot() noexcept
    {
        const auto previous = middle.exchange ((uint8_t) (writeSlot | freshFlag), std::memory_order_acq_rel);
        writeSlot = (uint8_t) (previous & slotMask);
    }

    // Reader: the slot holding the latest published value. It is the reader's
    // own, left unchanged, until this reader's next call.
    int takeLatestSlot() noexcept
    {
        if (hasNewer())
        {
            const auto previous = middle.exchange (readSlot, std::memory_order_acq_rel);
            readSlot = (uint8_t) (previous & slotMask);
        }

        return readSlot;
    }

    // Reader: whether a value newer than the one taken last is waiting.
    bool hasNewer() const noexcept { return (middle.load (std::memory_order_relaxed) & freshFlag) != 0; }

private:
    static constexpr uint8_t slotMask = 0x3;
    static constexpr uint8_t freshFlag = 0x4;

    uint8_t writeSlot = 0;            // writer's own
    uint8_t readSlot = 1;             // reader's own
    std::atomic<uint8_t> middle{ 2 }; // the slot in between, and whether it is newer than the reader's
};

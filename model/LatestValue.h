#pragma once

#include "model/LatestSlotExchange.h"

#include <type_traits>

// Hands the latest version of a plain value from one writer thread to one
// reader thread. Both sides are wait-free and never allocate: the value lives
// in three slots handed over by a LatestSlotExchange. The reader always sees
// a whole value exactly as it was published, never a mix of two.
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
        slots[exchange.writerSlot()] = value;
        exchange.publishWriterSlot();
    }

    // Reader: the latest published value. The reference stays valid, and its
    // content unchanged, until this reader's next call.
    const Value& read() noexcept { return slots[exchange.takeLatestSlot()]; }

    // Reader: whether a value newer than the one read last is waiting.
    bool hasNewer() const noexcept { return exchange.hasNewer(); }

private:
    Value slots[LatestSlotExchange::numSlots];
    LatestSlotExchange exchange;
};

#pragma once

#include "audio/engine/EngineLock.h"
#include "model/LatestSlotExchange.h"

#include <juce_core/juce_core.h>

#include <memory>

// A LatestValue for values whose size follows the document (a chain's
// children, a path's points): the audio thread reads the latest published
// copy without waiting, and the three copies are sized on the message thread
// when they are built. A value too big for them gets three new, larger
// copies, built outside the lock and swapped in under it; so no count is ever
// cut, and the audio thread never allocates.
//
// Value needs: fits (const Value&) (room for the other's content),
// copyFrom (const Value&) noexcept (copies within its room), and
// withRoomFor (const Value&) (an empty value with room for at least it).
template <typename Value>
class SizedLatestValue
{
public:
    explicit SizedLatestValue (const Value& initial)
        : slots (makeSlots (initial))
    {
    }

    // Writer (message thread). engineLock: the lock the reader holds while
    // it uses a value (which also hears of the change), or null while no
    // reader can see this one yet. When
    // the copies grow, afterGrowing runs in the same hold of the lock, for a
    // reader that keeps pointers into the old copies.
    template <typename AfterGrowing>
    void publish (const Value& value, EngineLock* engineLock, AfterGrowing&& afterGrowing)
    {
        if (slots->fits (value))
        {
            slots->publish (value);

            if (engineLock != nullptr)
                engineLock->noteChange();

            return;
        }

        auto larger = makeSlots (value);
        const auto swapIn = [&]
        {
            std::swap (slots, larger);
            afterGrowing();
        };

        if (engineLock != nullptr)
        {
            const EngineLock::ScopedLockType sl (*engineLock);
            swapIn();
            engineLock->noteChange();
        }
        else
        {
            swapIn();
        }
    }

    void publish (const Value& value, EngineLock* engineLock)
    {
        publish (value, engineLock, [] {});
    }

    // Reader (audio thread): the latest published value. The reference stays
    // valid until this reader's next call or the next swap under the lock.
    const Value& read() noexcept { return slots->read(); }

private:
    struct Slots
    {
        explicit Slots (const Value& initial)
        {
            for (auto& slot : values)
            {
                slot = initial.withRoomFor (initial);
                slot.copyFrom (initial);
            }
        }

        bool fits (const Value& value) const noexcept { return values[0].fits (value); }

        void publish (const Value& value) noexcept
        {
            values[exchange.writerSlot()].copyFrom (value);
            exchange.publishWriterSlot();
        }

        const Value& read() noexcept { return values[exchange.takeLatestSlot()]; }

        Value values[LatestSlotExchange::numSlots];
        LatestSlotExchange exchange;
    };

    static std::unique_ptr<Slots> makeSlots (const Value& initial) { return std::make_unique<Slots> (initial); }

    std::unique_ptr<Slots> slots;
};

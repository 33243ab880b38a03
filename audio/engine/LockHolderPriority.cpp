/*
 * Lifts the calling thread to a learnt scheduling policy and priority for the length of its
 * outermost hold, then puts back what it ran at. The ceiling is shared through atomics, while the
 * nesting depth and the saved scheduling are thread-local, so each raise() needs its restore() on
 * the same thread.
 */
#include "audio/engine/LockHolderPriority.h"

#include <sched.h>

namespace
{
// What the calling thread ran at before its outermost hold.
struct HolderState
{
    int depth = 0;
    bool raised = false;
    int policy = SCHED_OTHER;
    sched_param param{};
};

thread_local HolderState holder;

bool isRealTime (int policy) noexcept { return policy == SCHED_FIFO || policy == SCHED_RR; }
} // namespace

// System calls on the calling thread rather than pthread_getschedparam and
// pthread_setschedparam, which take a lock of the thread library's.
void LockHolderPriority::learnFromThisThread() noexcept
{
    // The kernel may report the reset-on-fork flag mixed into the policy, which would defeat the
    // comparison in isRealTime(). A failed call gives a negative value, which counts as not
    // real-time.
    const int ownPolicy = sched_getscheduler (0) & ~SCHED_RESET_ON_FORK;
    sched_param param{};

    if (isRealTime (ownPolicy) && sched_getparam (0, &param) == 0)
    {
        policy.store (ownPolicy, std::memory_order_relaxed);
        priority.store (param.sched_priority, std::memory_order_relaxed);
    }
    else
    {
        priority.store (0, std::memory_order_relaxed);
    }

    learnt.store (true, std::memory_order_release);
}

void LockHolderPriority::forget() noexcept
{
    learnt.store (false, std::memory_order_release);
    priority.store (0, std::memory_order_relaxed);
}

void LockHolderPriority::raise() const noexcept
{
    if (holder.depth++ > 0)
        return;

    holder.raised = false;
    const int ceiling = priority.load (std::memory_order_relaxed);

    if (ceiling <= 0 || !isLearnt())
        return;

    // Kept with its flag bits, so that restore() hands back exactly what was read.
    holder.policy = sched_getscheduler (0);

    if (holder.policy < 0 || sched_getparam (0, &holder.param) != 0)
        return;

    if (isRealTime (holder.policy & ~SCHED_RESET_ON_FORK) && holder.param.sched_priority >= ceiling)
        return;

    sched_param raisedParam{};
    raisedParam.sched_priority = ceiling;
    holder.raised = sched_setscheduler (0, policy.load (std::memory_order_relaxed), &raisedParam) == 0;
}

void LockHolderPriority::restore() const noexcept
{
    // Only the outermost release of a hold that really raised the thread changes its scheduling.
    if (holder.depth == 0 || --holder.depth > 0 || !holder.raised)
        return;

    sched_setscheduler (0, holder.policy, &holder.param);
    holder.raised = false;
}

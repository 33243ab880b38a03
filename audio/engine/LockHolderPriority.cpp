#include "audio/engine/LockHolderPriority.h"

#include <pthread.h>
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

void LockHolderPriority::learnFromThisThread() noexcept
{
    int ownPolicy = SCHED_OTHER;
    sched_param param{};

    if (pthread_getschedparam (pthread_self(), &ownPolicy, &param) == 0 && isRealTime (ownPolicy))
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

    if (pthread_getschedparam (pthread_self(), &holder.policy, &holder.param) != 0)
        return;

    if (isRealTime (holder.policy) && holder.param.sched_priority >= ceiling)
        return;

    sched_param raisedParam{};
    raisedParam.sched_priority = ceiling;
    holder.raised = pthread_setschedparam (pthread_self(), policy.load (std::memory_order_relaxed), &raisedParam) == 0;
}

void LockHolderPriority::restore() const noexcept
{
    if (holder.depth == 0 || --holder.depth > 0 || !holder.raised)
        return;

    pthread_setschedparam (pthread_self(), holder.policy, &holder.param);
    holder.raised = false;
}

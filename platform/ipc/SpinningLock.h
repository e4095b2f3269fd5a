#pragma once

// Takes a mutex that is held only for short spells: a waiting thread spins a little before
// it sleeps in the kernel. When the holder lets go within the spin, the waiter saves the
// sleep and the holder the wake-up (two system calls and a context switch each).


namespace platform::ipc {

// Rounds of spinning before the thread blocks; a round is one pause instruction (some
// tens of nanoseconds), so a waiter spins for about as long as a worker holds the graph's
// table to file a page's links. Shorter spins sent the crawl's workers to sleep and paid the
// wake-ups: with 200 rounds an 8-worker crawl took ~12% longer for the same CPU.
constexpr int kLockSpinRounds = 2000;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Locks mutex. looksFree is a cheap read telling when a try is worth it, so that spinning
// threads read a shared line instead of writing it on every round. rounds: a mutex held only
// for a few hundred nanoseconds needs fewer.
template <class Mutex, class LooksFree>
void LockSpinning(Mutex& mutex, LooksFree looksFree, int rounds = kLockSpinRounds)
{
    if (mutex.try_lock())
        return;
    for (int round = 0; round < rounds; ++round) {
        CpuRelax();
        if (looksFree() && mutex.try_lock())
            return;
    }
    mutex.lock();
}

// The same for a mutex without such a hint: tries every 16 rounds.
template <class Mutex>
void LockSpinning(Mutex& mutex, int rounds = kLockSpinRounds)
{
    int round = 0;
    LockSpinning(mutex, [&round] { return (++round & 15) == 0; }, rounds);
}

}  // namespace platform::ipc

/*
 * Routes the millisecond clock, the sleeps and the nanosecond audio clock through replaceable
 * sources held in atomics. With none set, timeGetTime and the sleeps use CLOCK_MONOTONIC, and
 * AudioNowNs uses std::chrono::steady_clock. ManualClock lets a test step time by hand.
 */
#include "platform/core/clock.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <thread>

namespace Platform {

namespace {
std::atomic<Platform::ClockSource*> gSource{nullptr};
std::atomic<Platform::AudioClock*> gAudioClock{nullptr};

std::uint64_t MonotonicMilliseconds64()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

class Monotonic : public Platform::ClockSource {
public:
    DWORD Now() override
    {
        return static_cast<DWORD>(MonotonicMilliseconds64());  // wraps like the system timer
    }
    void SleepFor(DWORD milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    // To the absolute millisecond on the same clock, so no truncated reading adds its fraction.
    void SleepUntil(DWORD deadline) override
    {
        const std::uint64_t now = MonotonicMilliseconds64();
        // Wrapping subtraction gives the distance even across the 32-bit wrap: with now's low bits
        // at 0xFFFFFFF0 and deadline 0x10, ahead is 32. A distance of 2^31 or more means the
        // deadline has already passed.
        const DWORD ahead = deadline - static_cast<DWORD>(now);
        if (ahead == 0 || ahead >= 0x80000000u)
            return;
        // The 64-bit reading plus the distance is an absolute time that does not wrap, so the
        // sleep ends at the start of that millisecond.
        const std::uint64_t until = now + ahead;
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(until / 1000u);
        ts.tv_nsec = static_cast<long>(until % 1000u) * 1000000L;
        // A signal interrupts the sleep; retrying with the same absolute deadline loses no time.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {}
    }
};

Platform::ClockSource& Source()
{
    Platform::ClockSource* s = gSource.load(std::memory_order_acquire);
    // With no source set, the real monotonic clock answers.
    return s ? *s : MonotonicClock();
}
}  // namespace

ClockSource& MonotonicClock()
{
    static Monotonic clock;
    return clock;
}

DWORD timeGetTime()
{
    return Source().Now();
}

void Sleep(DWORD milliseconds)
{
    Source().SleepFor(milliseconds);
}

void SleepUntil(DWORD deadline)
{
    Source().SleepUntil(deadline);
}

void SetClockSource(ClockSource* source)
{
    gSource.store(source, std::memory_order_release);
}

DWORD ManualClock::Now()
{
    return FNow.load(std::memory_order_acquire);
}
void ManualClock::SleepFor(DWORD milliseconds)
{
    Advance(milliseconds);
}
void ManualClock::Set(DWORD now)
{
    FNow.store(now, std::memory_order_release);
}
void ManualClock::Advance(DWORD milliseconds)
{
    // The atomic add wraps at 2^32, as the real 32-bit counter does.
    FNow.fetch_add(milliseconds, std::memory_order_acq_rel);
}

void SetAudioClock(AudioClock* clock)
{
    gAudioClock.store(clock, std::memory_order_release);
}

std::int64_t AudioNowNs()
{
    if (AudioClock* c = gAudioClock.load(std::memory_order_acquire))
        return c->NowNs();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace Platform

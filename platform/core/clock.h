// The millisecond clock (unsigned 32-bit, wraps), sleeping and the audio clock in nanoseconds,
// replaceable for tests.
#pragma once
#include <atomic>
#include <cstdint>

namespace Platform {

using DWORD = std::uint32_t;

DWORD timeGetTime();
void Sleep(DWORD milliseconds);
// Sleeps until timeGetTime() reads `deadline` (a time at most 2^31 ms ahead; one already passed
// returns at once). The real clock wakes at the millisecond's start, not up to 1 ms after it as a
// Sleep of the difference of two truncated readings does.
void SleepUntil(DWORD deadline);

// A clock source for tests: Now() in milliseconds, SleepFor() and SleepUntil() advancing it.
// SetClockSource(nullptr) restores the real one.
struct ClockSource {
    virtual ~ClockSource() = default;
    virtual DWORD Now() = 0;
    virtual void SleepFor(DWORD milliseconds) = 0;
    // By default one SleepFor of the distance from a fresh reading.
    virtual void SleepUntil(DWORD deadline)
    {
        const DWORD ahead = deadline - Now();
        if (ahead != 0 && ahead < 0x80000000u)
            SleepFor(ahead);
    }
};
void SetClockSource(ClockSource* source);
// The real one (CLOCK_MONOTONIC), for a stand-in that watches it rather than replacing it.
ClockSource& MonotonicClock();

// A manual clock: Now() returns what the test set; SleepFor advances it.
class ManualClock : public ClockSource {
public:
    explicit ManualClock(DWORD start = 0) : FNow(start) {}
    DWORD Now() override;
    void SleepFor(DWORD milliseconds) override;
    void Set(DWORD now);
    void Advance(DWORD milliseconds);

private:
    std::atomic<DWORD> FNow;
};

// The audio clock: monotonic time in nanoseconds. MIDI messages are stamped with it and audio
// blocks are placed on it; replaceable for tests. Null restores the steady clock.
struct AudioClock {
    virtual ~AudioClock() = default;
    virtual std::int64_t NowNs() = 0;
};
void SetAudioClock(AudioClock* clock);
std::int64_t AudioNowNs();

}  // namespace Platform

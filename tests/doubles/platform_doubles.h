// Stand-ins for the platform's seams (docs/seams.md), shared by the tests and the benchmarks.
// Each is installed with its seam's setter; passing null there restores the real one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/audio/midiout.h"
#include "platform/audio/sound.h"
#include "platform/core/clock.h"
#include "platform/vcl/joystick.h"

namespace Doubles {

using Platform::BOOL;
using Platform::DWORD;
using Platform::JOYCAPS;
using Platform::JOYINFO;
using Platform::MMRESULT;
using Platform::UINT;

// Every reading is `step` ms later than the last (the first is `start`) and a sleep moves the
// clock on by the time slept, so a wait for a frame or a measurement ends without real time
// passing. Sleeps are recorded.
class SteppingClock : public Platform::ClockSource {
public:
    explicit SteppingClock(DWORD step, DWORD start = 0) : Time(start), FStep(step) {}
    DWORD Now() override
    {
        const DWORD now = Time;
        Time += FStep;
        return now;
    }
    void SleepFor(DWORD milliseconds) override
    {
        Sleeps.push_back(milliseconds);
        Time += milliseconds;
    }
    DWORD Time;  // the next reading
    std::vector<DWORD> Sleeps;

private:
    DWORD FStep;
};

// The audio clock read off a millisecond clock (a ManualClock, say), so that a message's due time
// reads as a moment of the test's own clock.
class FollowingAudioClock : public Platform::AudioClock {
public:
    explicit FollowingAudioClock(Platform::ClockSource& clock) : FClock(clock) {}
    std::int64_t NowNs() override { return std::int64_t{FClock.Now()} * 1000000; }

private:
    Platform::ClockSource& FClock;
};

// Takes every wave and plays none.
class SilentWavePlayer : public Platform::WavePlayer {
public:
    BOOL Play(const void*, UINT) override { return 1; }
};

// Takes every wave and keeps the buffer and flags of each request.
class RecordingWavePlayer : public Platform::WavePlayer {
public:
    BOOL Play(const void* sound, UINT flags) override
    {
        Plays.emplace_back(sound, flags);
        return 1;
    }
    std::vector<std::pair<const void*, UINT>> Plays;
};

// Joystick 1 as the test sets it: unplugged until Plugged is set; polls are counted.
class ScriptedJoystick : public Platform::JoystickSource {
public:
    MMRESULT GetDevCaps(UINT, JOYCAPS* caps) override
    {
        if (!Plugged)
            return Platform::JOYERR_UNPLUGGED;
        *caps = Caps;
        return Platform::JOYERR_NOERROR;
    }
    MMRESULT GetPos(UINT, JOYINFO* info) override
    {
        ++Polls;
        if (!Plugged)
            return Platform::JOYERR_UNPLUGGED;
        *info = Pos;
        return Platform::JOYERR_NOERROR;
    }
    bool Plugged = false;
    JOYCAPS Caps{0, 65535, 0, 65535, 4};
    JOYINFO Pos{32768, 32768, 0, 0};
    int Polls = 0;
};

// A MIDI port that takes every message and keeps none, for runs of millions of messages.
class SinkMidiDevice : public Platform::MidiOutDevice {
public:
    bool Open() override { return true; }
    void Close() override {}
    void ShortMsg(DWORD) override {}
    MMRESULT LongMsg(const std::uint8_t*, std::size_t) override
    {
        return Platform::MMSYSERR_NOERROR;
    }
    void Reset() override {}
};

}  // namespace Doubles

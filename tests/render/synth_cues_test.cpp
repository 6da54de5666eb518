// Cues through the embedded synthesizer: each is heard its schedule-ahead and the output's
// latency after it is due, and a stop or a seek before that drops it.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "library/midi/vtmidi.h"
#include "platform/audio/midiout.h"
#include "platform/audio/mixer.h"
#include "platform/audio/synth_engine.h"
#include "platform/core/clock.h"
#include "tests/doubles/platform_doubles.h"
#include "tests/midi/smf_builder.h"

using namespace Platform;
using namespace VantrelMidiSystem;
using SmfBuilder::Track;

namespace {

struct HeardMarker {
    AnsiString Text;
    std::uint32_t Time;  // song ms
    DWORD At;            // the clock when it reached OnCue
};

class SynthCues : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetClockSource(&Clock);
        SetAudioClock(&Audio);
        SetAudioOutput(&Output);
        SetMidiOutDevice(nullptr);
        TVantrelMidiPlayThread::SetManualCycles(true);
        Midi = std::make_unique<TVantrelMidi>(nullptr);
        Midi->Init();
        Midi->SetOnCue([this](TObject*, const TVantrelMidiCue& cue) {
            if (cue.Kind == ckMarker)
                Heard.push_back({cue.Text, cue.Time, Clock.Now()});
        });
        // Markers at 0, 500 and 1000 ms; the song ends at 1500 ms.
        const SmfBuilder::Bytes song = SmfBuilder::File(
            0, 480,
            {Track().Text(0, 0x06, "a").Text(480, 0x06, "b").Text(480, 0x06, "c").End(480)});
        Midi->CreateDataFromMemory("01", song.data(), song.size());
        LatencyMs = static_cast<double>(AudioLatencyNs() + SynthEngine::ScheduleAheadNs) / 1e6;
    }
    void TearDown() override
    {
        Midi.reset();
        TVantrelMidiPlayThread::SetManualCycles(false);
        SetAudioOutput(nullptr);
        SetAudioClock(nullptr);
        SetClockSource(nullptr);
    }
    // Cycles of 10 ms for ms, the posted messages run after each.
    void PlayFor(DWORD ms)
    {
        for (DWORD t = 0; t < ms; t += 10) {
            Clock.Advance(10);
            Midi->PlayThread()->Cycle();
            DispatchPostedMessages();
        }
    }
    // An operation that waits for the owner, run beside the test's cycles.
    void Beside(const std::function<void()>& operation)
    {
        std::async(std::launch::async, operation).get();
    }

    ManualClock Clock{0};
    Doubles::FollowingAudioClock Audio{Clock};
    OfflineAudioOutput Output;
    std::unique_ptr<TVantrelMidi> Midi;
    std::vector<HeardMarker> Heard;
    double LatencyMs = 0;
};

TEST_F(SynthCues, EachIsHeardTheSynthesizersLatencyAfterItIsDue)
{
    ASSERT_GT(LatencyMs, 10.0) << "longer than a cycle, or the test shows nothing";
    const DWORD start = Clock.Now();
    Midi->Play("01", false);
    PlayFor(1200);
    ASSERT_EQ(Heard.size(), 3u);
    for (const HeardMarker& marker : Heard) {
        const double heard = marker.At - start - marker.Time;
        EXPECT_GE(heard, LatencyMs) << marker.Text;
        EXPECT_LT(heard, LatencyMs + 10) << marker.Text << ": in the first cycle after";
    }
}

TEST_F(SynthCues, AStopOrASeekDropsWhatIsNotHeardYet)
{
    Midi->Play("01", false);
    PlayFor(500);
    ASSERT_EQ(Heard.size(), 1u) << "b is due, not yet heard";
    Beside([this] { Midi->Seek(0); });
    PlayFor(500);
    ASSERT_EQ(Heard.size(), 2u);
    EXPECT_EQ(Heard[1].Text, "a") << "from the start again; the b before the seek never came";
    Beside([this] { Midi->Stop(); });
    PlayFor(100);
    EXPECT_EQ(Heard.size(), 2u) << "the stop dropped the b due at the stop";
}

}  // namespace

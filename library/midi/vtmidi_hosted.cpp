// A hosted component: the program pulls its frames, and its pulls move the song.
#include <algorithm>

#include "library/midi/vtmidi_playback.h"

using namespace Platform;

namespace VantrelMidiSystem {

namespace {
// The 16-bit variant converts through a block of this many frames on the stack.
constexpr int PcmChunkFrames = 256;
}  // namespace

// Not guarded: it runs on the host's audio thread, which must not wait for a trace file.
int TVantrelMidi::Render(float* Interleaved, int Frames)
{
    if (!Interleaved || Frames <= 0)
        return 0;
    TPlayback& play = *FPlay;
    std::lock_guard<std::mutex> pulling(play.RenderLock);
    if (!play.Host) {
        std::fill(Interleaved, Interleaved + static_cast<std::ptrdiff_t>(Frames) * 2, 0.0f);
        return 0;
    }
    play.Host->Pull(Interleaved, Frames, [&play] { play.HostedTurn(); });
    return Frames;
}

// Converted as the offline render converts, so the two give the same samples.
int TVantrelMidi::Render(std::int16_t* Interleaved, int Frames)
{
    if (!Interleaved || Frames <= 0)
        return 0;
    float chunk[PcmChunkFrames * 2];
    int done = 0;
    while (done < Frames) {
        const int n = std::min(Frames - done, PcmChunkFrames);
        // A CleanUp between two chunks leaves the rest silent.
        if (Render(chunk, n) == 0)
            break;
        std::int16_t* out = Interleaved + static_cast<std::ptrdiff_t>(done) * 2;
        std::transform(chunk, chunk + n * 2, out, ToPcm);
        done += n;
    }
    std::fill(Interleaved + static_cast<std::ptrdiff_t>(done) * 2,
              Interleaved + static_cast<std::ptrdiff_t>(Frames) * 2, std::int16_t{0});
    return done;
}

int TVantrelMidi::SampleRate() const
{
    return FPlay ? FPlay->Rate.load(std::memory_order_relaxed) : AudioRate;
}

bool TVantrelMidi::Hosted() const
{
    return FPlay && FPlay->HostedPort.load(std::memory_order_acquire);
}

}  // namespace VantrelMidiSystem

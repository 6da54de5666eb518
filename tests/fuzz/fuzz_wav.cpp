// fuzz-libs: zq_platform_audio
// The sound-effect path on arbitrary bytes, as the game reads and hands them over: read from a
// file, then a fixed buffer with one trailing zero byte, registered with its length. sndPlaySound
// must never read past the buffer, always answer TRUE for a wave in memory, and what it queues must
// mix without fault.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/audio/sound.h"
#include "platform/audio/wave.h"
#include "platform/core/files.h"
#include "tests/fuzz/fuzz_file.h"

using namespace Platform;

namespace {
Platform::OfflineAudioOutput gOutput;
float gBlock[Platform::AudioBlockFrames * Platform::AudioChannels];
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Platform::SetAudioOutput(&gOutput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FuzzFile file(data, size);
    const auto read = Platform::ReadRegularFile(file.Path, size + 1, false);
    if (!read || read->size() != size || !std::equal(read->begin(), read->end(), data))
        __builtin_trap();
    // Its own heap block of the exact size, so any read past it is caught.
    std::vector<std::uint8_t> buffer(read->begin(), read->end());
    buffer.push_back(0);
    Platform::SetSoundBufferSize(buffer.data(), buffer.size());
    if (Platform::WaveExtent(buffer.data()) > buffer.size())
        __builtin_trap();
    if (sndPlaySound(buffer.data(), SND_ASYNC | SND_NODEFAULT | SND_MEMORY) != 1)
        __builtin_trap();
    Platform::WaitForSoundRequests();
    Platform::SetSoundBufferSize(buffer.data(), 0);
    Platform::MixAudio(gBlock, Platform::AudioBlockFrames);
    for (float v : gBlock)
        if (!(v >= -1.0f && v <= 1.0f))
            __builtin_trap();
    return 0;
}

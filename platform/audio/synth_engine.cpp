#include "platform/audio/synth_engine.h"

#include <fluidsynth.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/audio/midi_bytes.h"
#include "platform/audio/sdl_output.h"

namespace Platform {

namespace {
namespace Midi = MidiBytes;
constexpr int Channels = Midi::ChannelCount;
constexpr int ChunkFrames = 1024;  // frames per FluidSynth call
constexpr int SysExDeviceId = 0x10;
// A GS reset, told to FluidSynth itself: besides its system reset it takes bank selects the GS way
// again, where an XG System On had switched it to XG's (bank 127 turns any part into a drum kit).
// Without F0 and F7.
constexpr char FluidGSReset[] = {0x41, SysExDeviceId, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41};

std::atomic<bool> gEffectsEnabled{true};

// A fade falls evenly in dB, never faster than 2.5 dB in 50 ms and at most 60 dB deep, and its
// last quarter tapers to silence, so a short fade ends without a click.
constexpr double FadeDbPerSecond = 50.0;
constexpr double FadeFloorDb = 60.0;

double RampGain(double t, double depthDb)
{
    if (t <= 0.0)
        return 1.0;
    if (t >= 1.0)
        return 0.0;
    return std::pow(10.0, -depthDb * t / 20.0) * std::min(1.0, 4.0 * (1.0 - t));
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

void QuietLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // A soundfont that fails is said once in our own words (synth_device.cpp).
        fluid_set_log_function(FLUID_ERR, nullptr, nullptr);
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    });
}
// Only a whole SoundFont 2 file ("RIFF", its size, "sfbk") reaches FluidSynth: it hands anything
// else, a file cut short included, to its DLS reader, which complains on standard error through
// GLib however FluidSynth's log is set.
bool IsWholeSoundFont2(const unsigned char* head, std::size_t headSize, std::int64_t fileSize)
{
    if (headSize < 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "sfbk", 4) != 0)
        return false;
    const std::uint32_t chunk =
        head[4] | head[5] << 8 | head[6] << 16 | std::uint32_t{head[7]} << 24;
    return std::int64_t{chunk} + 8 <= fileSize;
}

// Why the file cannot be a soundfont FluidSynth loads; empty when it may be.
std::string SoundFontFileProblem(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return errno == ENOENT ? "no such file" : std::strerror(errno);
    if (S_ISDIR(info.st_mode))
        return "a directory, not a file";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string("not readable (") + std::strerror(errno) + ")";
    unsigned char head[12] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (!IsWholeSoundFont2(head, static_cast<std::size_t>(in.gcount()), info.st_size))
        return "not a SoundFont 2 file";
    return {};
}

// A soundfont in memory reaches FluidSynth's loader by a name that holds the address of its
// bytes; the serial keeps FluidSynth's sample cache from taking one copy for another that
// later lives at the same address.
constexpr char MemoryPrefix[] = "soundfont in memory@";
std::atomic<unsigned long long> gMemorySerial{0};

struct MemoryReader {
    const std::vector<std::uint8_t>* Bytes;
    std::int64_t Position = 0;
};

void* OpenMemory(const char* name)
{
    void* bytes = nullptr;
    if (std::strncmp(name, MemoryPrefix, sizeof MemoryPrefix - 1) != 0 ||
        std::sscanf(name + sizeof MemoryPrefix - 1, "%p", &bytes) != 1)
        return nullptr;
    return new MemoryReader{static_cast<const std::vector<std::uint8_t>*>(bytes)};
}

int ReadMemory(void* buffer, fluid_long_long_t count, void* handle)
{
    auto* reader = static_cast<MemoryReader*>(handle);
    const auto size = static_cast<std::int64_t>(reader->Bytes->size());
    if (count < 0 || count > size - reader->Position)
        return FLUID_FAILED;
    std::memcpy(buffer, reader->Bytes->data() + reader->Position, static_cast<std::size_t>(count));
    reader->Position += count;
    return FLUID_OK;
}

int SeekMemory(void* handle, fluid_long_long_t offset, int origin)
{
    auto* reader = static_cast<MemoryReader*>(handle);
    const auto size = static_cast<std::int64_t>(reader->Bytes->size());
    const std::int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? reader->Position : size;
    if (base + offset < 0 || base + offset > size)
        return FLUID_FAILED;
    reader->Position = base + offset;
    return FLUID_OK;
}

fluid_long_long_t TellMemory(void* handle)
{
    return static_cast<MemoryReader*>(handle)->Position;
}

int CloseMemory(void* handle)
{
    delete static_cast<MemoryReader*>(handle);
    return FLUID_OK;
}
}  // namespace

void SetSynthEffectsEnabled(bool enabled)
{
    gEffectsEnabled.store(enabled);
}

std::unique_ptr<SynthEngine> SynthEngine::Create(const SynthSettings& settings,
                                                 std::string* problem)
{
    QuietLog();
    std::string why;
    std::unique_ptr<SynthEngine> engine(new SynthEngine);
    if (!engine->Configure(settings) || !engine->LoadSoundFont(settings, why)) {
        if (problem)
            *problem = why.empty() ? "cannot start the synthesizer" : why;
        return nullptr;
    }
    engine->FWork.assign(static_cast<std::size_t>(ChunkFrames) * AudioChannels, 0.0f);
    engine->FQueue.reserve(1024);
    engine->FTaken.reserve(1024);
    engine->FDue.reserve(1024);
    engine->Restart();
    if (problem)
        problem->clear();
    return engine;
}

bool SynthEngine::Configure(const SynthSettings& settings)
{
    {
        // The settings ask SDL for its audio devices.
        std::lock_guard<std::mutex> devices(AudioDeviceLock());
        FSettings = new_fluid_settings();
    }
    if (!FSettings)
        return false;
    FRate = settings.SampleRate;
    FEffects = settings.Effects;
    fluid_settings_setnum(FSettings, "synth.sample-rate", static_cast<double>(FRate));
    fluid_settings_setint(FSettings, "synth.polyphony", settings.Polyphony);
    fluid_settings_setint(FSettings, "synth.reverb.active", FEffects ? 1 : 0);
    fluid_settings_setint(FSettings, "synth.chorus.active", FEffects ? 1 : 0);
    // one thread at a time uses it
    fluid_settings_setint(FSettings, "synth.threadsafe-api", 0);
    fluid_settings_setint(FSettings, "synth.cpu-cores", 1);
    fluid_settings_setint(FSettings, "synth.lock-memory", 0);
    // GS and XG modules answer device 0x10 by default, and songs address their rhythm parts
    // there; broadcast (0x7F) blocks are answered whatever the id.
    fluid_settings_setint(FSettings, "synth.device-id", SysExDeviceId);
    FSynth = new_fluid_synth(FSettings);
    if (!FSynth)
        return false;
    fluid_synth_set_interp_method(FSynth, -1, settings.Interpolation);
    return true;
}

bool SynthEngine::LoadSoundFont(const SynthSettings& settings, std::string& problem)
{
    std::string name = settings.SoundFont;
    if (settings.SoundFontData) {
        FSoundFontData = settings.SoundFontData;
        const std::vector<std::uint8_t>& bytes = *FSoundFontData;
        if (!IsWholeSoundFont2(bytes.data(), bytes.size(),
                               static_cast<std::int64_t>(bytes.size()))) {
            problem = "cannot load soundfont in memory: not a SoundFont 2 file";
            return false;
        }
        fluid_sfloader_t* loader = new_fluid_defsfloader(FSettings);
        if (!loader)
            return false;
        fluid_sfloader_set_callbacks(loader, OpenMemory, ReadMemory, SeekMemory, TellMemory,
                                     CloseMemory);
        fluid_synth_add_sfloader(FSynth, loader);
        char memoryName[96];
        std::snprintf(memoryName, sizeof memoryName, "%s%p#%llu", MemoryPrefix,
                      static_cast<const void*>(&bytes), ++gMemorySerial);
        name = memoryName;
    } else if (const std::string why = SoundFontFileProblem(name); !why.empty()) {
        problem = "cannot load soundfont " + name + ": " + why;
        return false;
    }
    if (fluid_synth_sfload(FSynth, name.c_str(), 1) == FLUID_FAILED) {
        problem = "cannot load soundfont " +
                  (settings.SoundFontData ? std::string("in memory") : name) +
                  ": FluidSynth cannot read it";
        return false;
    }
    return true;
}

SynthEngine::~SynthEngine()
{
    if (FSynth)
        delete_fluid_synth(FSynth);
    if (FSettings)
        delete_fluid_settings(FSettings);
}

void SynthEngine::Post(SynthEvent event)
{
    std::lock_guard<std::mutex> lock(FQueueLock);
    if (FQueue.size() < QueueLimit)
        FQueue.push_back(std::move(event));
}

void SynthEngine::Restart()
{
    {
        std::lock_guard<std::mutex> lock(FQueueLock);
        FQueue.clear();
    }
    FDue.clear();
    FRamp.On = false;
    ResetSynth();
    SilenceAll();
    // What FluidSynth rendered ahead to the end of its block still holds the sound from before.
    const int ahead = static_cast<int>((GridFrames - FFrames % GridFrames) % GridFrames);
    if (ahead > 0)
        fluid_synth_write_float(FSynth, ahead, FWork.data(), 0, 2, FWork.data(), 1, 2);
    FFrames += ahead;
    const int effects = gEffectsEnabled.load() && FEffects ? 1 : 0;
    fluid_synth_reverb_on(FSynth, -1, effects);
    fluid_synth_chorus_on(FSynth, -1, effects);
}

// A reset block puts channels and effects in their power-on state and lets the sounding notes
// ring out, as FluidSynth's own reset and other players do; a port reset is what cuts them, and
// cuts made before FluidSynth's reset are undone by it, so a restart cuts after.
void SynthEngine::ResetSynth()
{
    FRunningStatus = 0;
    fluid_synth_sysex(FSynth, FluidGSReset, sizeof FluidGSReset, nullptr, nullptr, nullptr, 0);
    ApplyEffects(GSDefaultReverb, GSDefaultChorus);
}

// A message sounds at its time plus the output's latency and the schedule-ahead. FluidSynth
// starts it at the next boundary of its block grid, so the nearest boundary is taken.
std::int64_t SynthEngine::FrameOf(std::int64_t ns, const BlockTiming& timing) const
{
    const std::int64_t target =
        FBlockStart + timing.FrameAt(ns + ScheduleAheadNs) - timing.FirstFrame;
    return FloorDiv(target + GridFrames / 2, GridFrames) * GridFrames;
}

void SynthEngine::Render(float* out, int frames, const BlockTiming& timing)
{
    {
        std::lock_guard<std::mutex> lock(FQueueLock);
        FTaken.swap(FQueue);
    }
    for (SynthEvent& e : FTaken)
        FDue.push_back(std::move(e));
    FTaken.clear();
    // Two sending threads may interleave times by a hair; call order breaks ties.
    const auto earlier = [](const SynthEvent& a, const SynthEvent& b) {
        return a.TimeNs < b.TimeNs;
    };
    if (!std::is_sorted(FDue.begin(), FDue.end(), earlier))
        std::stable_sort(FDue.begin(), FDue.end(), earlier);

    FBlockStart = FFrames;
    const std::int64_t end = FFrames + frames;
    std::size_t applied = 0;
    for (; applied < FDue.size(); ++applied) {
        const std::int64_t at = FrameOf(FDue[applied].TimeNs, timing);
        if (at >= end)
            break;
        if (at > FFrames)
            RenderUntil(out, at);
        if (FDue[applied].What == SynthEvent::Kind::Fade ||
            FDue[applied].What == SynthEvent::Kind::FadeIn)
            StartRamp(FDue[applied], timing);
        else
            Apply(FDue[applied]);
    }
    FDue.erase(FDue.begin(), FDue.begin() + static_cast<std::ptrdiff_t>(applied));
    RenderUntil(out, end);
}

void SynthEngine::RenderUntil(float* out, std::int64_t until)
{
    while (FFrames < until) {
        const int n = static_cast<int>(std::min<std::int64_t>(until - FFrames, ChunkFrames));
        float* left = FWork.data();
        float* right = left + ChunkFrames;
        fluid_synth_write_float(FSynth, n, left, 0, 1, right, 0, 1);
        if (FRamp.On)
            ApplyRamp(left, right, n);
        float* dst = out + (FFrames - FBlockStart) * AudioChannels;
        for (int j = 0; j < n; ++j) {
            dst[2 * j] += left[j];
            dst[2 * j + 1] += right[j];
        }
        FFrames += n;
    }
}

// The ramp counts from the exact frame its time maps to, not the grid boundary messages take,
// so that its level at a frame depends on that frame's time alone, not on the blocks asked for.
void SynthEngine::StartRamp(const SynthEvent& event, const BlockTiming& timing)
{
    FRamp.On = event.Word > 0;
    FRamp.Rising = event.What == SynthEvent::Kind::FadeIn;
    FRamp.Start = FBlockStart + timing.FrameAt(event.TimeNs + ScheduleAheadNs) - timing.FirstFrame;
    FRamp.Frames = std::max<std::int64_t>(std::int64_t{event.Word} * FRate / 1000, 1);
    const double seconds = static_cast<double>(event.Word) / 1000.0;
    FRamp.DepthDb = std::min(FadeFloorDb, FadeDbPerSecond * seconds);
}

void SynthEngine::ApplyRamp(float* left, float* right, int n) const
{
    for (int j = 0; j < n; ++j) {
        const double t = static_cast<double>(FFrames + j - FRamp.Start) / FRamp.Frames;
        // Rising, the fall is heard backwards: silent up to its start, a click-free rise out of
        // silence, then even in dB to full level, held once it ends.
        const auto gain = static_cast<float>(RampGain(FRamp.Rising ? 1.0 - t : t, FRamp.DepthDb));
        left[j] *= gain;
        right[j] *= gain;
    }
}

void SynthEngine::Apply(const SynthEvent& event)
{
    switch (event.What) {
        case SynthEvent::Kind::Short: ApplyShort(event.Word); break;
        case SynthEvent::Kind::Long: ApplySysEx(event.Bytes); break;
        case SynthEvent::Kind::Reset: SilenceAll(); break;
        case SynthEvent::Kind::Fade:
        case SynthEvent::Kind::FadeIn: break;
    }
}

// The word holds status, data 1, data 2 from the low byte up; a word starting with a data byte
// runs on the last channel status, its two data bytes one place lower.
void SynthEngine::ApplyShort(std::uint32_t word)
{
    std::uint8_t status = word & 0xFF;
    int d1 = (word >> 8) & Midi::DataMask;
    int d2 = (word >> 16) & Midi::DataMask;
    if (status < Midi::StatusBit) {
        if (!FRunningStatus)
            return;
        d2 = d1;
        d1 = status;
        status = FRunningStatus;
    }
    if (status >= Midi::SysEx) {
        // system common ends running status; real time does not
        if (status < Midi::FirstRealTime)
            FRunningStatus = 0;
        return;
    }
    FRunningStatus = status;
    const int ch = status & Midi::ChannelMask;
    switch (status & Midi::KindMask) {
        case Midi::NoteOff: fluid_synth_noteoff(FSynth, ch, d1); break;
        case Midi::NoteOn:
            fluid_synth_noteon(FSynth, ch, d1, d2);
            break;  // velocity 0 is a note-off
        case Midi::KeyPressure: fluid_synth_key_pressure(FSynth, ch, d1, d2); break;
        case Midi::ControlChange: fluid_synth_cc(FSynth, ch, d1, d2); break;
        case Midi::ProgramChange: fluid_synth_program_change(FSynth, ch, d1); break;
        case Midi::ChannelPressure: fluid_synth_channel_pressure(FSynth, ch, d1); break;
        case Midi::PitchBend: fluid_synth_pitch_bend(FSynth, ch, d1 | d2 << 7); break;
    }
}

void SynthEngine::ApplySysEx(const std::vector<std::uint8_t>& bytes)
{
    if (!bytes.empty() && bytes.front() == Midi::SysExEnd) {
        ApplyEscaped(bytes);
        return;
    }
    FDividedSysEx.clear();
    if (bytes.size() >= 2 && bytes.front() == Midi::SysEx && bytes.back() != Midi::SysExEnd) {
        FDividedSysEx = bytes;
        return;
    }
    const SysExMeaning meaning = ClassifySysEx(bytes.data(), bytes.size());
    switch (meaning.What) {
        case SysExMeaning::Kind::GMSystemOn:
        case SysExMeaning::Kind::GSReset: ResetSynth(); break;
        case SysExMeaning::Kind::GSReverb: ApplyEffects(meaning.Macro, -1); break;
        case SysExMeaning::Kind::GSChorus: ApplyEffects(-1, meaning.Macro); break;
        case SysExMeaning::Kind::GSDelay:
        case SysExMeaning::Kind::Dropped: break;
        case SysExMeaning::Kind::XGSystemOn:
        case SysExMeaning::Kind::Other:
            // FluidSynth takes the block without its F0 and F7 (tuning and its other messages).
            if (bytes.size() >= 3 && bytes.front() == Midi::SysEx && bytes.back() == Midi::SysExEnd)
                fluid_synth_sysex(FSynth, reinterpret_cast<const char*>(bytes.data() + 1),
                                  static_cast<int>(bytes.size() - 2), nullptr, nullptr, nullptr, 0);
            break;
    }
}

// After an unfinished F0 block the bytes continue it; otherwise they are sent as they are.
void SynthEngine::ApplyEscaped(const std::vector<std::uint8_t>& bytes)
{
    if (!FDividedSysEx.empty()) {
        FDividedSysEx.insert(FDividedSysEx.end(), bytes.begin() + 1, bytes.end());
        if (FDividedSysEx.back() == Midi::SysExEnd) {
            const std::vector<std::uint8_t> whole = std::move(FDividedSysEx);
            FDividedSysEx.clear();
            ApplySysEx(whole);
        }
        return;
    }
    for (const EscapedMessage& message : SplitEscaped(bytes.data() + 1, bytes.size() - 1)) {
        if (message.IsSysEx)
            ApplySysEx(message.Bytes);
        else
            ApplyShort(message.Word);
    }
}

void SynthEngine::ApplyEffects(int reverbMacro, int chorusMacro)
{
    if (reverbMacro >= 0) {
        const ReverbSettings r = GSReverbSettings(reverbMacro);
        fluid_synth_set_reverb_group_roomsize(FSynth, -1, r.RoomSize);
        fluid_synth_set_reverb_group_damp(FSynth, -1, r.Damp);
        fluid_synth_set_reverb_group_width(FSynth, -1, r.Width);
        fluid_synth_set_reverb_group_level(FSynth, -1, r.Level);
    }
    if (chorusMacro >= 0) {
        const ChorusSettings c = GSChorusSettings(chorusMacro);
        fluid_synth_set_chorus_group_nr(FSynth, -1, c.Voices);
        fluid_synth_set_chorus_group_level(FSynth, -1, c.Level);
        fluid_synth_set_chorus_group_speed(FSynth, -1, c.SpeedHz);
        fluid_synth_set_chorus_group_depth(FSynth, -1, c.DepthMs);
        fluid_synth_set_chorus_group_type(
            FSynth, -1, c.Triangle ? FLUID_CHORUS_MOD_TRIANGLE : FLUID_CHORUS_MOD_SINE);
    }
}

// Every note stops at once, held ones too: the pedals are let go as the notes are cut.
void SynthEngine::SilenceAll()
{
    for (int ch = 0; ch < Channels; ++ch) {
        fluid_synth_cc(FSynth, ch, Midi::Sustain, 0);
        fluid_synth_all_sounds_off(FSynth, ch);
    }
}

}  // namespace Platform

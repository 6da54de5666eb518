// What the music costs the processor, side by side on one song and one soundfont: a hosted
// TVantrelMidi pulled from a plain SDL audio callback (at 44 100 and 48 000 Hz), a component on
// its own device through the library's mixer, FluidSynth's player pulled the same way, SDL_mixer
// playing through its FluidSynth backend, and without effects a hosted component beside WildMidi
// pulled (on freepats: WildMidi reads no soundfont). Audio goes through SDL's disk driver into
// /dev/null, which paces the callback like a sound card. Each measurement runs in a child process
// of its own (this program again, with --peer), one after another, round by round, so a peer
// never shares the processor with another and the machine's other load falls on all of them
// alike. Prints the share of one core (user + system time of the whole process over wall time)
// after a second of settling: the least and the median of the rounds; where the program sees the
// frames a peer made, the median share per second of music too; and each thread's share.
//   bench_music_cpu [--seconds N] [--rounds R] [SONG.mid [SOUNDFONT.sf2]]
//   (a song of Debian's openttd-openmsx and the system's General MIDI soundfont by default)
#include <SDL.h>
#include <SDL_mixer.h>
#include <fluidsynth.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wildmidi_lib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "library/midi/vtmidi.h"
#include "platform/audio/synth_device.h"

using namespace VantrelMidiSystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* DefaultSong = "/usr/share/games/openttd/baseset/openmsx/ttsong_iii_imuh3.mid";
constexpr const char* WildMidiConfig = "/etc/timidity/freepats.cfg";
constexpr int BlockFrames = 1024;  // the library's own device block, for every peer
constexpr int SettleSeconds = 1;

// One row of the table: a way of playing the song, and the rate it runs at.
struct Peer {
    const char* Name;
    int Rate;
};

constexpr Peer Peers[] = {
    {"hosted", 44100},    {"hosted", 48000},           {"device", 44100},   {"fluidsynth", 44100},
    {"sdl_mixer", 44100}, {"hosted-noeffects", 44100}, {"wildmidi", 44100},
};

// What a child measured: the share of one core, the frames its source produced per second of
// wall time (-1 where the program cannot see them), whether any of them was not silent, and
// a remark.
struct Measurement {
    double Cpu = 0;
    double FramesPerSecond = -1;
    bool Heard = false;
    bool Failed = false;
    std::string Note;
    std::string Threads;  ///< "NAME SHARE, ..." of the threads that ran, dearest first
};

struct Settings {
    int Seconds = 20;
    int Rounds = 3;
    std::string Song = DefaultSong;
    std::string SoundFont;
};

[[noreturn]] void Fail(const std::string& why)
{
    throw std::runtime_error(why);
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Counts what a source hands the device, and notices the first sound, from the audio thread.
struct Tally {
    std::atomic<long long> Frames{0};
    std::atomic<bool> Heard{false};

    template <typename Sample>
    void Add(const Sample* samples, int frames)
    {
        Frames.fetch_add(frames, std::memory_order_relaxed);
        if (Heard.load(std::memory_order_relaxed))
            return;
        const Sample* end = samples + static_cast<std::ptrdiff_t>(frames) * 2;
        if (std::any_of(samples, end, [](Sample s) { return s != Sample{}; }))
            Heard.store(true, std::memory_order_relaxed);
    }
};

// The processor time (ns) of every live thread of this process so far, by thread id, with the
// thread's name.
std::map<std::string, std::pair<std::string, double>> ThreadTimes()
{
    std::map<std::string, std::pair<std::string, double>> times;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream schedstat(task.path() / "schedstat"), comm(task.path() / "comm");
        double ns = 0;
        std::string name;
        if (schedstat >> ns && std::getline(comm, name)) {
            std::replace(name.begin(), name.end(), ' ', '_');
            times[task.path().filename()] = {name, ns};
        }
    }
    return times;
}

// Each thread's share of one core between two readings, dearest first; threads that ended in
// between count in the process's total only.
std::string ThreadShares(const std::map<std::string, std::pair<std::string, double>>& before,
                         const std::map<std::string, std::pair<std::string, double>>& after,
                         double seconds)
{
    std::vector<std::pair<double, std::string>> shares;
    for (const auto& [id, thread] : after) {
        const auto was = before.find(id);
        const double ns = thread.second - (was == before.end() ? 0 : was->second.second);
        if (ns > 0)
            shares.emplace_back(ns / 1e9 / seconds * 100.0, thread.first);
    }
    std::sort(shares.rbegin(), shares.rend());
    std::string text;
    for (const auto& [share, name] : shares) {
        char one[64];
        std::snprintf(one, sizeof one, "%s%s %.2f", text.empty() ? "" : ", ", name.c_str(), share);
        text += one;
    }
    return text;
}

// Measures the process for the given seconds after settling; the tally (when there is one) gives
// the frames and the sound heard over the same span.
Measurement Measure(int seconds, Tally* tally)
{
    std::this_thread::sleep_for(std::chrono::seconds(SettleSeconds));
    const long long frames = tally ? tally->Frames.load() : 0;
    if (tally)
        tally->Heard.store(false);  // sound of the measured span only
    const auto threads = ThreadTimes();
    const double cpu = CpuSeconds();
    const auto wall = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double elapsed = std::chrono::duration<double>(Clock::now() - wall).count();
    Measurement m;
    m.Cpu = (CpuSeconds() - cpu) / elapsed * 100.0;
    m.Threads = ThreadShares(threads, ThreadTimes(), elapsed);
    if (tally) {
        m.FramesPerSecond = static_cast<double>(tally->Frames.load() - frames) / elapsed;
        m.Heard = tally->Heard.load();
    }
    return m;
}

// A plain SDL audio device whose callback pulls stereo blocks from a source.
class PulledDevice {
public:
    using Source = std::function<void(Uint8* stream, int bytes)>;

    PulledDevice(int rate, SDL_AudioFormat format, Source source) : FSource(std::move(source))
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            Fail(std::string("SDL audio: ") + SDL_GetError());
        SDL_AudioSpec want{};
        want.freq = rate;
        want.format = format;
        want.channels = 2;
        want.samples = BlockFrames;
        want.callback = [](void* self, Uint8* stream, int bytes) {
            static_cast<PulledDevice*>(self)->FSource(stream, bytes);
        };
        want.userdata = this;
        SDL_AudioSpec have{};
        FDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (FDevice == 0)
            Fail(std::string("SDL audio device: ") + SDL_GetError());
        SDL_PauseAudioDevice(FDevice, 0);
    }
    ~PulledDevice()
    {
        if (FDevice != 0)
            SDL_CloseAudioDevice(FDevice);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    PulledDevice(const PulledDevice&) = delete;
    PulledDevice& operator=(const PulledDevice&) = delete;

private:
    Source FSource;
    SDL_AudioDeviceID FDevice = 0;
};

// The component, initialised with the given options, playing the song in a loop.
void StartComponent(TVantrelMidi& midi, const TVantrelMidiOptions& options, const Settings& s)
{
    // Given to the device's synthesizer also by name, so that it is the same file however the
    // component reads its options.
    Platform::SetSoundFontCandidates({s.SoundFont});
    midi.Init(options);
    midi.CreateData("song", s.Song);
    midi.Play("song", true);
}

// A component whose song stopped during the measurement measured something else: said.
Measurement Checked(TVantrelMidi& midi, Measurement m)
{
    if (!midi.Playing())
        m.Note += m.Note.empty() ? "the song had stopped" : "; the song had stopped";
    return m;
}

Measurement RunHosted(const Settings& s, int rate, bool effects)
{
    TVantrelMidi midi(nullptr);
    StartComponent(
        midi, {.SoundFont = s.SoundFont, .SampleRate = rate, .Hosted = true, .Effects = effects},
        s);
    Tally tally;
    PulledDevice device(rate, AUDIO_F32SYS, [&](Uint8* stream, int bytes) {
        auto* out = reinterpret_cast<float*>(stream);
        const int frames = midi.Render(out, bytes / static_cast<int>(2 * sizeof(float)));
        tally.Add(out, frames);
    });
    Measurement m = Measure(s.Seconds, &tally);
    if (!midi.Hosted())
        m.Note = "Init(options) left it unhosted: a device of its own played";
    return Checked(midi, std::move(m));
}

Measurement RunDevice(const Settings& s, int rate)
{
    TVantrelMidi midi(nullptr);
    StartComponent(midi, {.SoundFont = s.SoundFont, .SampleRate = rate}, s);
    Measurement m = Measure(s.Seconds, nullptr);
    if (midi.SampleRate() != rate)
        m.Note = "rendered at " + std::to_string(midi.SampleRate()) + " Hz";
    return Checked(midi, std::move(m));
}

// FluidSynth's own settings, synthesizer and player; freed in the reverse order.
struct FluidPlayer {
    fluid_settings_t* Settings = new_fluid_settings();
    fluid_synth_t* Synth = nullptr;
    fluid_player_t* Player = nullptr;

    ~FluidPlayer()
    {
        if (Player) {
            fluid_player_stop(Player);
            delete_fluid_player(Player);
        }
        if (Synth)
            delete_fluid_synth(Synth);
        if (Settings)
            delete_fluid_settings(Settings);
    }
};

Measurement RunFluidSynth(const Settings& s, int rate)
{
    FluidPlayer fluid;
    fluid_settings_setnum(fluid.Settings, "synth.sample-rate", rate);
    // The player moves on by the frames rendered, as a hosted component does.
    fluid_settings_setstr(fluid.Settings, "player.timing-source", "sample");
    fluid.Synth = new_fluid_synth(fluid.Settings);
    if (!fluid.Synth || fluid_synth_sfload(fluid.Synth, s.SoundFont.c_str(), 1) == FLUID_FAILED)
        Fail("FluidSynth cannot load " + s.SoundFont);
    fluid.Player = new_fluid_player(fluid.Synth);
    if (!fluid.Player || fluid_player_add(fluid.Player, s.Song.c_str()) != FLUID_OK)
        Fail("FluidSynth cannot load " + s.Song);
    fluid_player_set_loop(fluid.Player, -1);
    fluid_player_play(fluid.Player);
    Tally tally;
    PulledDevice device(rate, AUDIO_F32SYS, [&](Uint8* stream, int bytes) {
        auto* out = reinterpret_cast<float*>(stream);
        const int frames = bytes / static_cast<int>(2 * sizeof(float));
        if (fluid_synth_write_float(fluid.Synth, frames, out, 0, 2, out, 1, 2) == FLUID_OK)
            tally.Add(out, frames);
    });
    return Measure(s.Seconds, &tally);
}

Measurement RunSdlMixer(const Settings& s, int rate)
{
    // Only the FluidSynth backend may take the song: no quiet fallback to Timidity.
    SDL_SetHint("SDL_MIXER_DISABLE_TIMIDITY", "1");
    SDL_SetHint("SDL_MIXER_DISABLE_NATIVEMIDI", "1");
    if (SDL_Init(SDL_INIT_AUDIO) != 0)
        Fail(std::string("SDL audio: ") + SDL_GetError());
    Mix_Init(MIX_INIT_MID);
    if (Mix_OpenAudio(rate, AUDIO_F32SYS, 2, BlockFrames) != 0)
        Fail(std::string("SDL_mixer: ") + Mix_GetError());
    Mix_SetSoundFonts(s.SoundFont.c_str());
    Mix_Music* music = Mix_LoadMUS(s.Song.c_str());
    if (!music)
        Fail(std::string("SDL_mixer cannot load the song: ") + Mix_GetError());
    static Tally tally;
    Mix_SetPostMix(
        [](void*, Uint8* stream, int bytes) {
            tally.Add(reinterpret_cast<float*>(stream),
                      bytes / static_cast<int>(2 * sizeof(float)));
        },
        nullptr);
    Mix_PlayMusic(music, -1);
    Measurement m = Measure(s.Seconds, &tally);
    Mix_HaltMusic();
    Mix_FreeMusic(music);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_Quit();
    return m;
}

Measurement RunWildMidi(const Settings& s, int rate)
{
    if (WildMidi_Init(WildMidiConfig, static_cast<uint16_t>(rate), 0) != 0)
        Fail(std::string("WildMidi: ") + WildMidi_GetError());
    midi* song = WildMidi_Open(s.Song.c_str());
    if (!song)
        Fail(std::string("WildMidi cannot load the song: ") + WildMidi_GetError());
    WildMidi_SetOption(song, WM_MO_LOOP, WM_MO_LOOP);
    Tally tally;
    Measurement m;
    {
        PulledDevice device(rate, AUDIO_S16SYS, [&](Uint8* stream, int bytes) {
            const int written = WildMidi_GetOutput(song, reinterpret_cast<int8_t*>(stream),
                                                   static_cast<uint32_t>(bytes));
            const int got = std::max(written, 0);
            std::memset(stream + got, 0, static_cast<std::size_t>(bytes - got));
            tally.Add(reinterpret_cast<std::int16_t*>(stream), got / 4);
        });
        m = Measure(s.Seconds, &tally);
    }
    WildMidi_Close(song);
    WildMidi_Shutdown();
    m.Note = "freepats, not the soundfont";
    return m;
}

// One measurement in this process; the result as one line on standard output.
int RunPeer(const std::string& name, int rate, const Settings& s)
{
    Measurement m;
    if (name == "hosted" || name == "hosted-noeffects")
        m = RunHosted(s, rate, name == "hosted");
    else if (name == "device")
        m = RunDevice(s, rate);
    else if (name == "fluidsynth")
        m = RunFluidSynth(s, rate);
    else if (name == "sdl_mixer")
        m = RunSdlMixer(s, rate);
    else if (name == "wildmidi")
        m = RunWildMidi(s, rate);
    else
        Fail("no peer named " + name);
    std::printf("threads %s\n", m.Threads.c_str());
    std::printf("result %.3f %.0f %d %s\n", m.Cpu, m.FramesPerSecond, m.Heard ? 1 : 0,
                m.Note.c_str());
    std::fflush(stdout);
    return 0;
}

// A child's result line, or why it failed: its exit and its last line of output.
Measurement ParseResult(const std::string& output, int status)
{
    Measurement m;
    const std::size_t at = output.rfind("result ");
    if (at != std::string::npos && (at == 0 || output[at - 1] == '\n') && WIFEXITED(status) &&
        WEXITSTATUS(status) == 0) {
        const std::string line = output.substr(at, output.find('\n', at) - at);
        int heard = 0, used = 0;
        if (std::sscanf(line.c_str(), "result %lf %lf %d %n", &m.Cpu, &m.FramesPerSecond, &heard,
                        &used) >= 3) {
            m.Heard = heard != 0;
            m.Note = line.substr(static_cast<std::size_t>(used));
            const std::size_t threads = output.rfind("threads ", at);
            if (threads != std::string::npos)
                m.Threads = output.substr(threads + 8, output.find('\n', threads) - threads - 8);
            return m;
        }
    }
    std::string last = output.substr(0, output.find_last_not_of("\n") + 1);
    last = last.substr(last.rfind('\n') + 1);
    m.Failed = true;
    m.Note = (WIFEXITED(status) ? "failed, exit " + std::to_string(WEXITSTATUS(status))
                                : "failed, signal " + std::to_string(WTERMSIG(status))) +
             (last.empty() ? "" : ": " + last);
    return m;
}

// Runs this program again as one peer and reads its result line; the child's other output is
// kept for the error a failed child gives.
Measurement RunChild(const Peer& peer, const Settings& s)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        Fail("pipe: " + std::string(std::strerror(errno)));
    const std::string rate = std::to_string(peer.Rate), seconds = std::to_string(s.Seconds);
    // By its own name, so that its main thread is not called "exe".
    const std::string program = std::filesystem::read_symlink("/proc/self/exe");
    const pid_t child = fork();
    if (child < 0)
        Fail("fork: " + std::string(std::strerror(errno)));
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execl(program.c_str(), "bench_music_cpu", "--peer", peer.Name, rate.c_str(),
              seconds.c_str(), s.Song.c_str(), s.SoundFont.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return ParseResult(output, status);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One row: the least and the median share of the rounds that ran, each round's, and what the
// last of them heard.
void PrintRow(const Peer& peer, int seconds, const std::vector<Measurement>& runs)
{
    std::vector<double> shares;
    std::string each, note;
    const Measurement* last = nullptr;
    for (const Measurement& m : runs) {
        note = m.Note;
        if (m.Failed)
            continue;
        shares.push_back(m.Cpu);
        char one[16];
        std::snprintf(one, sizeof one, "%s%.2f", each.empty() ? "" : " ", m.Cpu);
        each += one;
        last = &m;
    }
    if (shares.empty()) {
        std::printf("%-17s %6d %4d  %s\n", peer.Name, peer.Rate, seconds, note.c_str());
        return;
    }
    // The disk driver sleeps a block's time after each block it is given, so a loaded machine
    // pulls a little under the rate: the share per second of music is the fairer comparison.
    char frames[16] = "-", perMusic[16] = "-";
    if (last->FramesPerSecond >= 0)
        std::snprintf(frames, sizeof frames, "%.0f", last->FramesPerSecond);
    if (last->FramesPerSecond > 0)
        std::snprintf(perMusic, sizeof perMusic, "%.2f",
                      Median(shares) * peer.Rate / last->FramesPerSecond);
    const char* sound = last->FramesPerSecond < 0 ? "-" : last->Heard ? "yes" : "silent";
    std::printf("%-17s %6d %4d %7.2f %8.2f  %-20s %8s %9s %6s  %s\n", peer.Name, peer.Rate, seconds,
                *std::min_element(shares.begin(), shares.end()), Median(shares), each.c_str(),
                frames, perMusic, sound, note.c_str());
}

// The median share of the first row named so at 44 100 Hz over the rounds that made music, or
// NaN: a component that rendered nothing is not compared.
double MedianOf(const char* name, const std::vector<std::vector<Measurement>>& results)
{
    for (std::size_t i = 0; i < std::size(Peers); ++i) {
        if (std::strcmp(Peers[i].Name, name) != 0 || Peers[i].Rate != 44100)
            continue;
        std::vector<double> shares;
        for (const Measurement& m : results[i])
            if (!m.Failed && m.FramesPerSecond != 0)
                shares.push_back(m.Cpu);
        return shares.empty() ? NAN : Median(shares);
    }
    return NAN;
}

int RunTable(const Settings& s)
{
    std::printf("song %s\nsoundfont %s\n%d s each after %d s of settling, %d rounds, "
                "SDL's disk driver into /dev/null, blocks of %d frames\n\n",
                s.Song.c_str(), s.SoundFont.c_str(), s.Seconds, SettleSeconds, s.Rounds,
                BlockFrames);
    std::vector<std::vector<Measurement>> results(std::size(Peers));
    for (int round = 1; round <= s.Rounds; ++round) {
        std::fprintf(stderr, "round %d of %d\n", round, s.Rounds);
        for (std::size_t i = 0; i < std::size(Peers); ++i)
            results[i].push_back(RunChild(Peers[i], s));
    }
    std::printf("%-17s %6s %4s %7s %8s  %-20s %8s %9s %6s  %s\n", "peer", "rate", "s", "min %",
                "median %", "each round %", "frames/s", "% at rate", "sound", "note");
    bool failed = false;
    for (std::size_t i = 0; i < std::size(Peers); ++i) {
        PrintRow(Peers[i], s.Seconds, results[i]);
        for (const Measurement& m : results[i])
            failed = failed || m.Failed;
    }
    std::printf("\nby thread, share of one core in the last round that ran:\n");
    for (std::size_t i = 0; i < std::size(Peers); ++i)
        for (auto m = results[i].rbegin(); m != results[i].rend(); ++m)
            if (!m->Failed) {
                std::printf("  %-17s %6d  %s\n", Peers[i].Name, Peers[i].Rate, m->Threads.c_str());
                break;
            }
    const double ours = MedianOf("hosted", results), theirs = MedianOf("fluidsynth", results);
    if (std::isfinite(ours) && std::isfinite(theirs) && theirs > 0)
        std::printf("\nhosted / fluidsynth at 44 100 Hz, medians: %.2f\n", ours / theirs);
    else
        std::printf("\nhosted / fluidsynth: no ratio, one of them made no music\n");
    return failed ? 1 : 0;
}

// The first readable soundfont the library would try, with its links resolved.
std::string DefaultSoundFont()
{
    for (const std::string& path : Platform::SoundFontCandidates()) {
        char resolved[PATH_MAX];
        if (access(path.c_str(), R_OK) == 0 && realpath(path.c_str(), resolved))
            return resolved;
    }
    Fail("no soundfont found: give one after the song");
}

int Count(const char* option, const char* value, int most)
{
    char* end = nullptr;
    const long n = value ? std::strtol(value, &end, 10) : 0;
    if (!value || *end != '\0' || n < 1 || n > most)
        Fail(std::string(option) + " wants a whole number from 1 to " + std::to_string(most));
    return static_cast<int>(n);
}

Settings ParseArguments(int argc, char** argv)
{
    Settings s;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds")
            s.Seconds = Count("--seconds", i + 1 < argc ? argv[++i] : nullptr, 3600);
        else if (arg == "--rounds")
            s.Rounds = Count("--rounds", i + 1 < argc ? argv[++i] : nullptr, 100);
        else if (arg.rfind("--", 0) == 0 || files.size() == 2)
            Fail("usage: bench_music_cpu [--seconds N] [--rounds R] [SONG.mid [SOUNDFONT.sf2]]");
        else
            files.push_back(arg);
    }
    if (!files.empty())
        s.Song = files[0];
    s.SoundFont = files.size() > 1 ? files[1] : DefaultSoundFont();
    for (const std::string& file : {s.Song, s.SoundFont})
        if (access(file.c_str(), R_OK) != 0)
            Fail("cannot read " + file + ": " + std::strerror(errno));
    // Checked here for all: SDL_mixer would quietly play FluidSynth's default soundfont instead.
    if (!fluid_is_midifile(s.Song.c_str()))
        Fail("not a standard MIDI file: " + s.Song);
    if (!fluid_is_soundfont(s.SoundFont.c_str()))
        Fail("not a soundfont: " + s.SoundFont);
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    // The disk driver writes into nothing at the pace of a sound card.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    try {
        if (argc == 7 && std::strcmp(argv[1], "--peer") == 0) {
            Settings s;
            s.Seconds = Count("seconds", argv[4], 3600);
            s.Song = argv[5];
            s.SoundFont = argv[6];
            return RunPeer(argv[2], Count("rate", argv[3], 192000), s);
        }
        return RunTable(ParseArguments(argc, argv));
    } catch (const VantrelSystem::EVtMidi& e) {
        std::fprintf(stderr, "%s: %s\n", e.Message.c_str(), e.Reason().c_str());
    } catch (const Platform::Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}

#include "tools/vtplay/player.h"

#include <algorithm>

#include "platform/audio/midi_bytes.h"

namespace VtPlay {

using namespace VantrelMidiSystem;

namespace {
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr int FineTempoTop = 200;
constexpr int FineTempoStep = 5;
constexpr int CoarseTempoStep = 25;
constexpr int MinTempo = 25;
constexpr int MaxTempo = 400;
}  // namespace

int NextTempo(int hundredths, bool faster)
{
    const int at = std::clamp(hundredths, MinTempo, MaxTempo);
    if (faster) {
        const int step = at < FineTempoTop ? FineTempoStep : CoarseTempoStep;
        return std::min(MaxTempo, (at / step + 1) * step);
    }
    const int step = at <= FineTempoTop ? FineTempoStep : CoarseTempoStep;
    return std::max(MinTempo, (at + step - 1) / step * step - step);
}

Player::Player(TVantrelMidi& midi, std::vector<Song> songs, const Options& options)
    : FMidi(midi), FSongs(std::move(songs)), FOptions(options)
{
    FMidi.SetOnMidiEnd([this](Platform::TObject*) { FEndSeen = true; });
    // Kept by the component for every song; only one file alone loops there.
    FMidi.SetLoopCount(FOptions.LoopCount);
    FMidi.SetOnCue([this](Platform::TObject*, const TVantrelMidiCue& cue) {
        if (cue.Kind == ckLyric)
            FLyric.Add(cue.Text);
    });
}

void Player::Start()
{
    FCurrent = 0;
    PlayCurrent();
}

void Player::PlayCurrent()
{
    StopCurrent();
    FHeld = false;
    FInfo = FMidi.GetSongInfo(FSongs[FCurrent].DataName);
    FLyric = {};
    // One file with --loop loops in the component; a list with --loop comes round again instead.
    FMidi.Play(FSongs[FCurrent].DataName, FOptions.Loop && FSongs.size() == 1);
    // What the listener chose holds for every song, whatever Play resets.
    FMidi.SetTempoRatio(FTempo / 100.0);
    ApplyMutes();
}

void Player::StopCurrent()
{
    if (FMidi.Playing())
        FMidi.Stop();
}

bool Player::HandleKey(const Key& key)
{
    FNotice.clear();
    if (key.Kind == KeyKind::Escape || (key.Kind == KeyKind::Char && key.Char == 'q'))
        return false;
    if (FPrefix) {
        const char prefix = FPrefix;
        FPrefix = 0;
        if (key.Kind == KeyKind::Char && HexValue(key.Char) >= 0) {
            ChannelKey(prefix, key.Char);
            return true;
        }
        // Any other key drops the channel choice and is then a key of its own.
    }
    switch (key.Kind) {
        case KeyKind::Left: SeekBy(-1); break;
        case KeyKind::Right: SeekBy(1); break;
        case KeyKind::Up: SetTempo(NextTempo(FTempo, true)); break;
        case KeyKind::Down: SetTempo(NextTempo(FTempo, false)); break;
        case KeyKind::Char: CharKey(key.Char); break;
        default: break;
    }
    return true;
}

void Player::CharKey(char c)
{
    switch (c) {
        case ' ': TogglePause(); break;
        case 'm':
        case 'o':
        case 'k': FPrefix = c; break;
        case 'u':
            FMuted = 0;
            FSolo = -1;
            FSoloTracks = 0;
            ApplyMutes();
            break;
        case 't': Transpose(-1); break;
        case 'T': Transpose(1); break;
        case 'n': Next(); break;
        case 'b': Previous(); break;
        case '1':
        case '\x7f':
        case '\b': SetTempo(100); break;
        case '+': ChangeVolume(VolumeStep); break;
        case '-': ChangeVolume(-VolumeStep); break;
        case 'f':
            if (FMidi.Playing() && !FMidi.GetPaused() && !FMidi.Fading()) {
                FHeld = true;
                FMidi.SetFadeOut(FOptions.FadeMs);
            }
            break;
        case 's':
            FHeld = true;
            StopCurrent();
            break;
        case 'p': PlayCurrent(); break;
        default: break;
    }
}

void Player::Next()
{
    if (FCurrent + 1 < FSongs.size()) {
        ++FCurrent;
    } else if (FOptions.Loop && FSongs.size() > 1) {
        FCurrent = 0;
    } else {
        FNotice = "last file";
        return;
    }
    PlayCurrent();
}

void Player::Previous()
{
    if (FCurrent > 0) {
        --FCurrent;
    } else if (FOptions.Loop && FSongs.size() > 1) {
        FCurrent = FSongs.size() - 1;
    } else {
        FNotice = "first file";
        return;
    }
    PlayCurrent();
}

void Player::TogglePause()
{
    if (!FMidi.Playing())
        return;
    if (FMidi.GetPaused())
        FMidi.Resume();
    else
        FMidi.Pause();
}

void Player::SeekBy(int direction)
{
    if (!FMidi.Playing())
        return;
    const std::int64_t now = FMidi.GetPlayTime();
    std::int64_t to = std::max<std::int64_t>(now + direction * std::int64_t{SeekStepMs}, 0);
    // The length is unknown (0) only for a song without events: no end to hold the seek to.
    const std::uint32_t length = FSongs[FCurrent].LengthMs;
    if (length > 0)
        to = std::min<std::int64_t>(to, length);
    FMidi.Seek(static_cast<Platform::DWORD>(to));
    // The line sung before the jump is not the one at its end: it builds again from there.
    FLyric = {};
}

void Player::SetTempo(int hundredths)
{
    FTempo = hundredths;
    if (FMidi.Playing())
        FMidi.SetTempoRatio(FTempo / 100.0);
}

void Player::ChangeVolume(int step)
{
    // Back on the grid of tens even if the volume was set elsewhere.
    const int now = (FMidi.GetVolume() + VolumeStep / 2) / VolumeStep * VolumeStep;
    FMidi.SetVolume(std::clamp(now + step, 0, 100));
}

void Player::Hold()
{
    FHeldForStop = FMidi.Playing() && !FMidi.GetPaused();
    if (FHeldForStop)
        FMidi.Pause();
}

void Player::Unhold()
{
    if (FHeldForStop && FMidi.Playing() && FMidi.GetPaused())
        FMidi.Resume();
    FHeldForStop = false;
}

void Player::ChannelKey(char prefix, char digit)
{
    const int channel = HexValue(digit);
    if (prefix == 'k')
        FSoloTracks ^= static_cast<std::uint16_t>(1u << channel);
    else if (prefix == 'm')
        FMuted ^= static_cast<std::uint16_t>(1u << channel);
    else
        FSolo = FSolo == channel ? -1 : channel;
    ApplyMutes();
}

void Player::ApplyMutes()
{
    PlayerView rules;
    rules.Muted = FMuted;
    rules.Solo = FSolo;
    for (int ch = 0; ch < 16; ++ch)
        FMidi.SetChannelMute(ch, ChannelSilenced(rules, ch));
    // Each song starts with all its tracks heard: the solos chosen go to every song that has
    // those tracks. Each call waits for the playback thread, so only the song's own are sent.
    const int tracks = std::min<int>(16, static_cast<int>(FInfo.TrackNames.size()));
    for (int track = 0; track < tracks; ++track)
        FMidi.SetTrackSolo(track, FSoloTracks >> track & 1);
}

void Player::Transpose(int step)
{
    FTranspose = std::clamp(FTranspose + step, -MaxTranspose, MaxTranspose);
    FMidi.SetTranspose(FTranspose);
}

bool Player::Update()
{
    if (!FEndSeen)
        return true;
    FEndSeen = false;
    // An end posted by a Stop before a new Play comes late: the component is playing again.
    if (FMidi.Playing() || FHeld)
        return true;
    if (FCurrent + 1 < FSongs.size()) {
        ++FCurrent;
    } else if (FOptions.Loop && FSongs.size() > 1 && MoreRounds()) {
        FCurrent = 0;
    } else {
        // One file alone loops in the component: its end is the end of its counted loops.
        return false;
    }
    PlayCurrent();
    return true;
}

bool Player::MoreRounds()
{
    return FOptions.LoopCount == 0 || ++FRounds < FOptions.LoopCount;
}

void Player::ReadMarker(PlayerView& view, std::uint32_t tick)
{
    const TVantrelMidiData* data = FMidi.GetSMFData(FSongs[FCurrent].DataName);
    for (const TMetaEvent& meta : data->MetaEvents) {
        if (meta.Time > tick)
            break;
        if (meta.Type == Platform::MidiBytes::MetaMarker)
            view.Marker = meta.Text;
    }
}

PlayerView Player::View()
{
    const Song& song = FSongs[FCurrent];
    PlayerView v;
    v.File = song.File == "-" ? "(standard input)" : song.File;
    v.Index = static_cast<int>(FCurrent);
    v.Count = static_cast<int>(FSongs.size());
    v.Loop = FOptions.Loop;
    if (!FMidi.Playing())
        v.State = PlayState::Stopped;
    else if (FMidi.GetPaused())
        v.State = PlayState::Paused;
    else if (FMidi.Fading())
        v.State = PlayState::Fading;
    else
        v.State = PlayState::Playing;
    const std::uint32_t tick = FMidi.GetDeltaTime();
    v.PlayMs = v.State == PlayState::Stopped ? 0 : FMidi.GetPlayTime();
    v.LengthMs = song.LengthMs;
    const std::uint32_t division = FMidi.GetSMFData(song.DataName)->Division;
    v.Position = PositionAt(tick, division, song.Signatures);
    v.Signature = SignatureAt(tick, song.Signatures);
    v.Tempo = FMidi.GetMusicTempo();
    v.Ratio = FTempo / 100.0;
    v.Volume = FMidi.GetVolume();
    v.Transpose = FTranspose;
    ReadMarker(v, tick);
    v.Lyric = FLyric.Text;
    v.Title = FInfo.Title;
    v.Copyright = FInfo.Copyright;
    v.Tracks = static_cast<int>(FInfo.TrackNames.size());
    FMidi.GetChannelData(v.Channels);
    v.UsedChannels = song.UsedChannels;
    v.Muted = FMuted;
    v.Solo = FSolo;
    v.SoloTracks = FSoloTracks;
    v.Prefix = FPrefix;
    v.Notice = FNotice;
    return v;
}

}  // namespace VtPlay

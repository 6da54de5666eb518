// Timed text events for the loader: lyrics, markers, cue points, texts, names and notices.
#include "library/midi/vtmidi_text_events.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/audio/midi_bytes.h"

namespace VantrelMidiSystem {

namespace Midi = Platform::MidiBytes;

namespace {
// The text a .kar file opens with; its syllables follow as text events, '/' starting a line and
// '\' a verse. Texts starting with '@' are the file's own notes (title, language, ...).
constexpr std::string_view KaraokeMark = "@KMIDI KARAOKE FILE";

// The mark in any case: written by hand, files differ.
bool IsKaraokeMark(std::string_view text)
{
    return text.size() >= KaraokeMark.size() &&
           std::equal(KaraokeMark.begin(), KaraokeMark.end(), text.begin(), [](char mark, char c) {
               return mark == std::toupper(static_cast<unsigned char>(c));
           });
}
}  // namespace

void TTextEvents::StartTrack(std::uint32_t Track)
{
    FTrack = Track;
}

void TTextEvents::Add(std::uint8_t Type, std::uint32_t Time, const char* Text, std::size_t Length)
{
    const std::string_view text(Text, Length);
    TTimedTextList* list = nullptr;
    switch (Type) {
        case Midi::MetaText:
            list = FKaraoke && !text.starts_with('@') ? &FLyrics : &FTexts;
            FKaraoke = FKaraoke || IsKaraokeMark(text);
            break;
        case Midi::MetaCopyright: list = &FCopyrights; break;
        case Midi::MetaTrackName: list = &FNames; break;
        case Midi::MetaLyric: list = &FLyrics; break;
        case Midi::MetaMarker: list = &FMarkers; break;
        case Midi::MetaCuePoint: list = &FCuePoints; break;
        default: return;
    }
    list->push_back({AnsiString(text), Time, FTrack});
}

// Each track's events came in time order, one track after another: a stable sort by time puts
// an earlier track's first at one tick, and keeps the file's order within a track.
void TTextEvents::FileInto(TVantrelMidiDataInfo& Song)
{
    const auto earlier = [](const TTimedText& a, const TTimedText& b) { return a.Time < b.Time; };
    const std::pair<TTimedTextList*, TTimedTextList*> lists[] = {
        {&FTexts, &Song.TimedTexts},    {&FLyrics, &Song.Lyrics},
        {&FMarkers, &Song.Markers},     {&FCuePoints, &Song.CuePoints},
        {&FNames, &Song.SequenceNames}, {&FCopyrights, &Song.Copyrights}};
    for (const auto& [from, to] : lists) {
        std::stable_sort(from->begin(), from->end(), earlier);
        *to = std::move(*from);
    }
}

}  // namespace VantrelMidiSystem

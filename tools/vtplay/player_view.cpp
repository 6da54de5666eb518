#include "tools/vtplay/player_view.h"

#include <algorithm>
#include <cstdio>

#include "platform/audio/midi_bytes.h"
#include "tools/vtplay/gm_names.h"
#include "tools/vtplay/terminal_text.h"

namespace VtPlay {

namespace {
const char* const HelpLine =
    "SPC pause <> seek ^v1 tempo -+ vol tT key m/o/k mute/solo b/n file f fade q quit";

constexpr const char* HexDigits = "0123456789abcdef";

std::string Meter(std::uint8_t level)
{
    const int width = 16;
    constexpr int full = Platform::MidiBytes::DataMask;  // a note's highest velocity
    // Rounds up, so any nonzero level shows at least one '#', a level equal to full fills all 16
    // cells, and 0 shows none.
    const int filled = (level * width + full - 1) / full;
    return std::string(filled, '#') + std::string(width - filled, '.');
}

std::string Printf(const char* format, auto... values)
{
    char text[256];
    // snprintf cuts a longer result to 255 bytes.
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

std::string TitleLine(const PlayerView& v, int cols)
{
    const std::string state =
        std::string("[") + StateName(v.State) + (v.Loop ? ", loop" : "") + "]";
    const int stateCols = static_cast<int>(state.size());
    // The left part is fitted to leave room for the state and one space. For example, 80 columns
    // and "[playing]" (9 columns) allow the left part 70 columns; a left part of 30 then gets 41
    // spaces, so the state ends on the last column.
    const std::string left =
        FitColumns("vtplay " + Printf("%d/%d ", v.Index + 1, v.Count) + TerminalSafe(v.File),
                   cols - stateCols - 1);
    // max keeps at least one space when the terminal is narrower than the state; LayOut cuts the
    // whole line to the width afterwards.
    return left + std::string(std::max(1, cols - stateCols - CountColumns(left)), ' ') + state;
}

std::string TimeLine(const PlayerView& v)
{
    // 60,000,000 microseconds per minute over microseconds per quarter note: the default 500000
    // gives 120.0 bpm. A tempo of 0 shows 0 instead of dividing by zero.
    const double bpm = v.Tempo ? 60000000.0 / v.Tempo : 0.0;
    return FormatClock(v.PlayMs) + " / " + FormatClock(v.LengthMs) + "   bar " +
           FormatPosition(v.Position) + " (" + FormatSignature(v.Signature) + ")   tempo " +
           Printf("%.1f bpm x%.2f   vol %d%%   key %+d", bpm, v.Ratio, v.Volume, v.Transpose);
}

std::string TextLine(const PlayerView& v)
{
    auto shown = [](const std::string& text) {
        return text.empty() ? "-" : TerminalSafe(SongText(text));
    };
    return "marker: " + shown(v.Marker) + "   lyric: " + shown(v.Lyric);
}

std::string InfoLine(const PlayerView& v)
{
    std::string line = "title: " + (v.Title.empty() ? "-" : TerminalSafe(SongText(v.Title)));
    if (!v.Copyright.empty())
        line += "   " + TerminalSafe(SongText(v.Copyright));
    return line + Printf("   %d track%s", v.Tracks, v.Tracks == 1 ? "" : "s");
}

std::string MuteLine(const PlayerView& v)
{
    std::string marks;
    for (int ch = 0; ch < Platform::MidiBytes::ChannelCount; ++ch)
        marks += v.Solo == ch ? 'S' : (v.Muted >> ch & 1) ? 'M' : '.';
    std::string line = std::string("channel ") + HexDigits + "  " + marks;
    if (v.SoloTracks != 0) {
        line += "  track solo ";
        for (int t = 0; t < Platform::MidiBytes::ChannelCount; ++t)
            line += (v.SoloTracks >> t & 1) ? std::string(1, HexDigits[t]) : "";
    }
    // Only one hint shows: a pending digit prompt first, then the last key's notice, then the
    // reminder that something is muted or soloed.
    if (v.Prefix == 'm')
        line += "   mute which? 0-f";
    else if (v.Prefix == 'o')
        line += "   solo which? 0-f";
    else if (v.Prefix == 'k')
        line += "   solo which track? 0-f";
    else if (!v.Notice.empty())
        line += "   " + v.Notice;
    else if (v.Muted != 0 || v.Solo >= 0 || v.SoloTracks != 0)
        line += "   u unmutes all";
    return line;
}

std::string ChannelLine(const PlayerView& v, int ch)
{
    const auto& c = v.Channels[ch];
    // As in the mute row, solo is named before mute; a channel silenced by another channel's solo
    // reads "mute".
    const char* mark = v.Solo == ch ? "solo" : ChannelSilenced(v, ch) ? "mute" : "";
    return Printf("%c %2d %-26.26s %s %3u %3u %s", HexDigits[ch], ch + 1,
                  ProgramName(ch, c.Program).c_str(), Meter(c.Level).c_str(), c.Volume, c.Pan,
                  mark);
}

std::vector<int> ShownChannels(const PlayerView& v)
{
    std::vector<int> list;
    for (int ch = 0; ch < Platform::MidiBytes::ChannelCount; ++ch) {
        // A song with no channel messages has UsedChannels 0 and shows every channel rather than
        // an empty table.
        if (v.UsedChannels == 0 || (v.UsedChannels >> ch & 1))
            list.push_back(ch);
    }
    return list;
}
}  // namespace

void KaraokeLine::Add(const std::string& syllable)
{
    std::string text = syllable;
    const bool starts = !text.empty() && (text[0] == '/' || text[0] == '\\');
    if (starts)
        text.erase(0, 1);
    // A syllable after one that ended its line replaces the text, as a leading slash does. For
    // example, "Hel", "lo\r", "World" give "Hello", then "World".
    if (starts || Ended)
        Text.clear();
    // Ended is taken from this syllable alone and only acts on the next Add, so a finished line
    // stays shown until the next syllable comes.
    Ended = !text.empty() && (text.back() == '\r' || text.back() == '\n');
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    Text += text;
}

const char* StateName(PlayState state)
{
    switch (state) {
        case PlayState::Stopped: return "stopped";
        case PlayState::Playing: return "playing";
        case PlayState::Paused: return "paused";
        case PlayState::Fading: return "fading";
    }
    // Reached only for a value outside the four named states.
    return "";
}

bool ChannelSilenced(const PlayerView& view, int channel)
{
    // A negative Solo means no solo, so then only the mute bit counts.
    return (view.Muted >> channel & 1) || (view.Solo >= 0 && view.Solo != channel);
}

std::vector<std::string> LayOut(const PlayerView& view, int rows, int cols)
{
    if (rows <= 0 || cols <= 0)
        return {};
    // The status lines in the order they give way when rows run short.
    std::vector<std::string> top = {TitleLine(view, cols), TimeLine(view), MuteLine(view),
                                    TextLine(view), InfoLine(view)};
    // The help line needs at least 3 rows; with fewer, the status lines get every row.
    const bool help = rows >= 3;
    // For example, 10 rows leave 10 - 5 - 1 = 4 rows for the table: a header and 3 channels. With
    // 16 channels shown, the header then adds "(13 more)".
    const int tableRows = rows - static_cast<int>(top.size()) - (help ? 1 : 0);
    std::vector<std::string> lines;
    // With 4 rows only Title, Time and Mute fit above the help line; with 2 rows, only Title and
    // Time.
    for (std::size_t i = 0; i < top.size() && static_cast<int>(i) < rows - (help ? 1 : 0); ++i)
        lines.push_back(top[i]);
    // The table needs room for its header and at least one channel row. ShownChannels never
    // returns an empty list, so fit is then at least 1.
    if (tableRows >= 2) {
        const std::vector<int> channels = ShownChannels(view);
        const int fit = std::min<int>(tableRows - 1, static_cast<int>(channels.size()));
        std::string header = "k ch instrument                 level            vol pan";
        if (fit < static_cast<int>(channels.size()))
            header += Printf("  (%d more)", static_cast<int>(channels.size()) - fit);
        lines.push_back(header);
        for (int i = 0; i < fit; ++i)
            lines.push_back(ChannelLine(view, channels[i]));
    }
    if (help)
        lines.push_back(HelpLine);
    // Every line, help included, is cut to cols here, which also trims a title row that is wider
    // than a narrow terminal.
    for (std::string& line : lines)
        line = FitColumns(line, cols);
    return lines;
}

}  // namespace VtPlay

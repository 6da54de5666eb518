#include "tools/vtplay/player_view.h"

#include <algorithm>
#include <cstdio>

#include "platform/audio/midi_bytes.h"
#include "tools/vtplay/gm_names.h"

namespace VtPlay {

namespace {
const char* const HelpLine =
    "SPC pause <> seek ^v1 tempo -+ vol m/o mute/solo b/n file f fade s stop q quit";

constexpr const char* HexDigits = "0123456789abcdef";

std::string Meter(std::uint8_t level)
{
    const int width = 16;
    constexpr int full = Platform::MidiBytes::DataMask;  // a note's highest velocity
    const int filled = (level * width + full - 1) / full;
    return std::string(filled, '#') + std::string(width - filled, '.');
}

std::string Printf(const char* format, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

std::string TitleLine(const PlayerView& v, int cols)
{
    const std::string state =
        std::string("[") + StateName(v.State) + (v.Loop ? ", loop" : "") + "]";
    const int stateCols = static_cast<int>(state.size());
    const std::string left =
        FitColumns("vtplay " + Printf("%d/%d ", v.Index + 1, v.Count) + TerminalSafe(v.File),
                   cols - stateCols - 1);
    return left + std::string(std::max(1, cols - stateCols - CountColumns(left)), ' ') + state;
}

std::string TimeLine(const PlayerView& v)
{
    const double bpm = v.Tempo ? 60000000.0 / v.Tempo : 0.0;
    return FormatClock(v.PlayMs) + " / " + FormatClock(v.LengthMs) + "   bar " +
           FormatPosition(v.Position) + " (" + FormatSignature(v.Signature) + ")   tempo " +
           Printf("%.1f bpm x%.2f   vol %d%%", bpm, v.Ratio, v.Volume);
}

std::string TextLine(const PlayerView& v)
{
    auto shown = [](const std::string& text) { return text.empty() ? "-" : TerminalSafe(text); };
    return "marker: " + shown(v.Marker) + "   lyric: " + shown(v.Lyric);
}

std::string MuteLine(const PlayerView& v)
{
    std::string marks;
    for (int ch = 0; ch < Platform::MidiBytes::ChannelCount; ++ch)
        marks += v.Solo == ch ? 'S' : (v.Muted >> ch & 1) ? 'M' : '.';
    std::string line = std::string("channel ") + HexDigits + "  " + marks;
    if (v.Prefix == 'm')
        line += "   mute which? 0-f";
    else if (v.Prefix == 'o')
        line += "   solo which? 0-f";
    else if (!v.Notice.empty())
        line += "   " + v.Notice;
    else if (v.Muted != 0 || v.Solo >= 0)
        line += "   u unmutes all";
    return line;
}

std::string ChannelLine(const PlayerView& v, int ch)
{
    const auto& c = v.Channels[ch];
    const char* mark = v.Solo == ch ? "solo" : ChannelSilenced(v, ch) ? "mute" : "";
    return Printf("%c %2d %-26.26s %s %3u %3u %s", HexDigits[ch], ch + 1,
                  ProgramName(ch, c.Program).c_str(), Meter(c.Level).c_str(), c.Volume, c.Pan,
                  mark);
}

std::vector<int> ShownChannels(const PlayerView& v)
{
    std::vector<int> list;
    for (int ch = 0; ch < Platform::MidiBytes::ChannelCount; ++ch) {
        if (v.UsedChannels == 0 || (v.UsedChannels >> ch & 1))
            list.push_back(ch);
    }
    return list;
}
}  // namespace

const char* StateName(PlayState state)
{
    switch (state) {
        case PlayState::Stopped: return "stopped";
        case PlayState::Playing: return "playing";
        case PlayState::Paused: return "paused";
        case PlayState::Fading: return "fading";
    }
    return "";
}

bool ChannelSilenced(const PlayerView& view, int channel)
{
    return (view.Muted >> channel & 1) || (view.Solo >= 0 && view.Solo != channel);
}

std::vector<std::string> LayOut(const PlayerView& view, int rows, int cols)
{
    if (rows <= 0 || cols <= 0)
        return {};
    // The status lines in the order they give way when rows run short.
    std::vector<std::string> top = {TitleLine(view, cols), TimeLine(view), MuteLine(view),
                                    TextLine(view)};
    const bool help = rows >= 3;
    const int tableRows = rows - static_cast<int>(top.size()) - (help ? 1 : 0);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < top.size() && static_cast<int>(i) < rows - (help ? 1 : 0); ++i)
        lines.push_back(top[i]);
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
    for (std::string& line : lines)
        line = FitColumns(line, cols);
    return lines;
}

namespace {
// The length of the UTF-8 sequence starting at text[i], or 0 when it is not a valid one.
std::size_t SequenceLength(const std::string& text, std::size_t i, std::uint32_t& code)
{
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t length = b < 0x80                ? 1
                               : b >= 0xF0 && b < 0xF5 ? 4
                               : b >= 0xE0             ? 3
                               : b >= 0xC2             ? 2
                                                       : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    code = length == 1 ? b : b & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (c & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

int ColumnsOf(std::uint32_t code)
{
    const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
                      (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                      (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                      (code >= 0xFFE0 && code <= 0xFFE6) || code >= 0x20000;
    return wide ? 2 : 1;
}
}  // namespace

std::string TerminalSafe(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t code = 0;
        const std::size_t length = SequenceLength(text, i, code);
        if (length == 0 || code < 0x20 || (code >= 0x7F && code < 0xA0)) {
            out += '?';
            i += length ? length : 1;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

int CountColumns(const std::string& text)
{
    int used = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t code = 0;
        i += std::max<std::size_t>(SequenceLength(text, i, code), 1);
        used += ColumnsOf(code);
    }
    return used;
}

std::string FitColumns(const std::string& text, int cols)
{
    int used = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        std::uint32_t code = 0;
        const std::size_t length = std::max<std::size_t>(SequenceLength(text, i, code), 1);
        const int width = ColumnsOf(code);
        if (used + width > cols)
            break;
        used += width;
        i += length;
    }
    return text.substr(0, i);
}

}  // namespace VtPlay

/*
 * Prepares text for a terminal. SongText turns song bytes into UTF-8, taking them as Shift-JIS
 * when they are not valid UTF-8 and contain a Shift-JIS lead byte. TerminalSafe replaces control
 * codes, bad bytes and line-reordering characters. CountColumns and FitColumns measure and cut
 * text by display columns. All of these walk the text with SequenceLength, so they agree on where
 * each character starts and how many bytes it takes.
 */
#include "tools/vtplay/terminal_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "library/debug/vtsjis.h"
#include "tools/vtplay/char_widths.h"

namespace VtPlay {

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
    // The mask drops the lead byte's length marker: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. For example, C3 A9 gives 0x03 << 6 | 0x29 = 0xE9.
    code = length == 1 ? b : b & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (c & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (E0 80 80 would give 0, below 0x800), values past U+10FFFF, and
    // surrogates.
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool ValidUtf8(const std::string& text)
{
    std::uint32_t code = 0;
    for (std::size_t i = 0, length; i < text.size(); i += length) {
        length = SequenceLength(text, i, code);
        if (length == 0)
            return false;
    }
    return true;
}

// A byte that only ever leads a double-byte Shift-JIS character (or trails one).
bool DoubleByteLead(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool ControlCode(std::uint32_t code)
{
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

// Characters that reorder a line (bidirectional embeddings, overrides, isolates and marks) or
// end it.
bool MovesText(std::uint32_t code)
{
    return code == 0x061C || code == 0x200E || code == 0x200F ||
           (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

std::string Escape(std::uint32_t code)
{
    char text[16];
    std::snprintf(text, sizeof text, "<U+%04X>", static_cast<unsigned>(code));
    return text;
}

// Each character of the text in turn: its bytes and its columns (a bad byte, one column).
template <typename Visit>
void ForEachCharacter(const std::string& text, Visit visit)
{
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t code = 0;
        const std::size_t length = SequenceLength(text, i, code);
        if (!visit(i, std::max<std::size_t>(length, 1),
                   length == 0 || ControlCode(code) ? 1 : CharColumns(code)))
            return;
        i += std::max<std::size_t>(length, 1);
    }
}
}  // namespace

std::string SongText(const std::string& bytes)
{
    // Pure ASCII and valid UTF-8 come back unchanged; a Shift-JIS decode that fails also leaves
    // the bytes as they were.
    if (ValidUtf8(bytes) || std::none_of(bytes.begin(), bytes.end(), [](char c) {
            return DoubleByteLead(static_cast<unsigned char>(c));
        }))
        return bytes;
    return VantrelSystem::DecodeShiftJIS(bytes).value_or(bytes);
}

std::string TerminalSafe(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t code = 0;
        const std::size_t length = SequenceLength(text, i, code);
        // After a bad byte the walk moves on by one byte, so each stray byte becomes its own '?'
        // and a valid character right after it survives.
        if (length == 0 || ControlCode(code))
            out += '?';
        else if (MovesText(code))
            out += Escape(code);
        else
            out.append(text, i, length);
        i += length ? length : 1;
    }
    return out;
}

int CountColumns(const std::string& text)
{
    int used = 0;
    // Uses the same widths FitColumns uses, so a fitted line never counts wider than its limit.
    ForEachCharacter(text, [&](std::size_t, std::size_t, int width) {
        used += width;
        return true;
    });
    return used;
}

std::string FitColumns(const std::string& text, int cols)
{
    int used = 0;
    std::size_t end = 0;
    ForEachCharacter(text, [&](std::size_t at, std::size_t length, int width) {
        // Stops at the first character that would pass cols, so a sequence is never split. For
        // example, with 10 columns, nine one-column letters followed by a character counted as two
        // keep only the nine letters.
        if (used + width > cols)
            return false;
        used += width;
        end = at + length;
        return true;
    });
    return text.substr(0, end);
}

}  // namespace VtPlay

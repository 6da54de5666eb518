// The terminal's bytes as keys: arrows in every form, a lone Esc only after a pause, and other
// sequences swallowed whole.
#include <gtest/gtest.h>

#include "tools/vtplay/key_reader.h"

namespace {
using VtPlay::Key;
using VtPlay::KeyKind;

std::string Describe(const std::vector<Key>& keys)
{
    std::string out;
    for (const Key& k : keys) {
        switch (k.Kind) {
            case KeyKind::Char: out += std::string("'") + k.Char + "'"; break;
            case KeyKind::Up: out += "Up"; break;
            case KeyKind::Down: out += "Down"; break;
            case KeyKind::Left: out += "Left"; break;
            case KeyKind::Right: out += "Right"; break;
            case KeyKind::Escape: out += "Esc"; break;
            case KeyKind::Unknown: out += "?"; break;
        }
        out += ' ';
    }
    return out;
}

// The keys of the bytes, then of a pause after them.
std::string KeysOf(const std::string& bytes)
{
    VtPlay::KeyReader reader;
    std::vector<Key> keys;
    for (unsigned char b : bytes) {
        if (auto k = reader.Feed(b))
            keys.push_back(*k);
    }
    if (auto k = reader.Timeout())
        keys.push_back(*k);
    EXPECT_FALSE(reader.Pending());
    return Describe(keys);
}

TEST(VtPlayKeyReader, ReadsKeysAndSequences)
{
    const struct {
        std::string Bytes;
        std::string Keys;
    } cases[] = {
        {"q", "'q' "},
        {" m3", "' ' 'm' '3' "},
        {"\x1b[A\x1b[B\x1b[C\x1b[D", "Up Down Right Left "},
        {"\x1bOA\x1bOD", "Up Left "},         // SS3: application cursor keys
        {"\x1b[1;5C\x1b[1;2A", "Right Up "},  // with Ctrl, with Shift
        {"\x1b", "Esc "},                     // alone, then a pause
        {"\x1b\x1b[A", "Esc Up "},            // Esc, then an arrow at once
        {"\x1b[15~x", "? 'x' "},              // F5: dropped whole, the next key kept
        {"\x1b[2;3~", "? "},                  // a function key with a modifier
        {"\x1bOP", "? "},                     // F1 in SS3 form
        {"\x1b[200~", "? "},                  // the start of a bracketed paste
        {"\x1bx", "? "},                      // Alt+x
        {"\x1b[1;5", "? "},                   // cut short by the pause
        {"\x1b[<0;12;5M", "? "},              // a mouse report
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeysOf(c.Bytes), c.Keys) << "bytes: " << testing::PrintToString(c.Bytes);
}

TEST(VtPlayKeyReader, WaitsForTheRestOfASequence)
{
    VtPlay::KeyReader reader;
    EXPECT_FALSE(reader.Feed(0x1b));
    EXPECT_TRUE(reader.Pending());
    EXPECT_FALSE(reader.Feed('['));
    EXPECT_TRUE(reader.Pending());
    EXPECT_EQ(reader.Feed('A'), Key{KeyKind::Up});
    EXPECT_FALSE(reader.Pending());
}

}  // namespace

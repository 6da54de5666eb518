// The bytes of an F7 ("escape") event cut into the messages a port would send.
#include <gtest/gtest.h>

#include "platform/audio/gs_effects.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each case pairs raw bytes with what SplitEscaped must yield. Blocks and words are compared as
// separate lists, so the order within each kind is checked, but not how the two kinds interleave.
struct EscapeCase {
    const char* What;
    Bytes Data;
    std::vector<Bytes> SysEx;          // the whole blocks, in order
    std::vector<std::uint32_t> Words;  // the channel messages, in order
};

TEST(EscapedSysEx, BytesAreCutIntoWholeMessages)
{
    const Bytes gsReset{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
    Bytes resetThenNote = gsReset;
    // The note after the block packs into one word with the status in the low byte: 0x91, 60
    // (0x3C) and 100 (0x64) give 0x643C91.
    resetThenNote.insert(resetThenNote.end(), {0x91, 60, 100});
    const EscapeCase cases[] = {
        {"a whole block", gsReset, {gsReset}, {}},
        {"a block, then a note", resetThenNote, {gsReset}, {0x643C91}},
        {"a program change and a controller", {0xC2, 5, 0xB2, 7, 90}, {}, {0x05C2, 0x5A07B2}},
        {"real time and a stray data byte are passed over",
         {0xF8, 0x10, 0x80, 60, 0},
         {},
         {0x3C80}},
        {"an unfinished block is not sent", {0xF0, 0x43, 0x10}, {}, {}},
        {"a message cut short is not sent", {0x90, 60}, {}, {}},
        {"nothing", {}, {}, {}},
    };
    for (const EscapeCase& c : cases) {
        std::vector<Bytes> blocks;
        std::vector<std::uint32_t> words;
        for (const auto& m : Platform::SplitEscaped(c.Data.data(), c.Data.size())) {
            // IsSysEx decides which member the test reads: Bytes for a block, Word for a channel
            // message.
            if (m.IsSysEx)
                blocks.push_back(m.Bytes);
            else
                words.push_back(m.Word);
        }
        EXPECT_EQ(blocks, c.SysEx) << c.What;
        EXPECT_EQ(words, c.Words) << c.What;
    }
}

}  // namespace

// Program names: the General MIDI instruments, and the GS kits on channel 10.
#include <gtest/gtest.h>

#include "tools/vtplay/gm_names.h"

namespace {

// The cases take both ends of the table, 0 and 127, and points between them, so a table that is
// shifted or short gets at least one name wrong. The message prints the program as a number,
// because a std::uint8_t would stream as a character.
TEST(VtPlayGmNames, NamesInstrumentsAcrossTheTable)
{
    const struct {
        std::uint8_t Program;
        const char* Name;
    } cases[] = {
        {0, "Acoustic Grand Piano"},    {24, "Acoustic Guitar (nylon)"},
        {33, "Electric Bass (finger)"}, {48, "String Ensemble 1"},
        {80, "Lead 1 (square)"},        {127, "Gunshot"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(VtPlay::InstrumentName(c.Program), c.Name) << "program " << int(c.Program);
}

// Kits cover blocks of programs: 0 and 7 are both Standard, 25 and 31 both TR-808, and 56 and 127
// both SFX. Each such pair checks the first and the last program of a block.
TEST(VtPlayGmNames, DrumChannelNamesTheKit)
{
    const struct {
        std::uint8_t Program;
        const char* Kit;
    } cases[] = {
        {0, "Standard"},    {7, "Standard"},   {8, "Room"},    {16, "Power"},
        {24, "Electronic"}, {25, "TR-808"},    {31, "TR-808"}, {32, "Jazz"},
        {40, "Brush"},      {48, "Orchestra"}, {56, "SFX"},    {127, "SFX"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(VtPlay::DrumKitName(c.Program), c.Kit) << "program " << int(c.Program);
    // ProgramName goes by channel index. At 9, which is channel 10, program 25 gives the kit name
    // with " kit" after it. At 8 the same program gives the General MIDI instrument.
    EXPECT_EQ(VtPlay::ProgramName(9, 25), "TR-808 kit");
    EXPECT_EQ(VtPlay::ProgramName(8, 25), "Acoustic Guitar (steel)");
}

}  // namespace

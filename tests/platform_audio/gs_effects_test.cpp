/*
 * Checks how system exclusive blocks are classified and what the GS effect macros map to. The
 * first test gives each block to ClassifySysEx and compares both the kind and the macro number it
 * reports. The second goes through every reverb and every chorus macro by index, reads its
 * settings, and requires each value to lie in a closed range. It then compares the room sizes of
 * reverb macros 4 and 0.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/gs_effects.h"

using namespace Platform;

namespace {
using Kind = Platform::SysExMeaning::Kind;

// The blocks the MIDI component sends, and some it never does, as the synthesizer reads them.
TEST(GSEffects, SystemExclusiveBlocksAreReadAsTheModuleReadsThem)
{
    // Dropped is for blocks that are rejected. The two wrong-checksum cases differ from reverb
    // macro 4 and GS Reset only in the byte before F7. Other is for blocks that are read as
    // nothing in particular, including one that lacks its F7 or is cut to three bytes.
    const struct Case {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
        Kind What;
        // This is the expected macro number. Every case that is not a reverb, chorus or delay
        // macro expects 0, so a stray number on any other kind fails.
        int Macro;
    } cases[] = {
        {"GM System On", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, Kind::GMSystemOn, 0},
        {"GM2 System On", {0xF0, 0x7E, 0x7F, 0x09, 0x03, 0xF7}, Kind::GMSystemOn, 0},
        {"GM System Off", {0xF0, 0x7E, 0x7F, 0x09, 0x02, 0xF7}, Kind::Other, 0},
        {"GS Reset",
         {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7},
         Kind::GSReset,
         0},
        {"reverb macro 4",
         {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x30, 0x04, 0x0B, 0xF7},
         Kind::GSReverb,
         4},
        {"chorus macro 0",
         {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x38, 0x00, 0x07, 0xF7},
         Kind::GSChorus,
         0},
        {"chorus macro 7, checksum 00",
         {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x38, 0x07, 0x00, 0xF7},
         Kind::GSChorus,
         7},
        {"delay macro 9",
         {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x50, 0x09, 0x66, 0xF7},
         Kind::GSDelay,
         9},
        {"reverb macro 8: none such",
         {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x30, 0x08, 0x07, 0xF7},
         Kind::Dropped,
         0},
        {"reverb macro, wrong checksum",
         {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x30, 0x04, 0x0C, 0xF7},
         Kind::Dropped,
         0},
        {"GS Reset, wrong checksum",
         {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x40, 0xF7},
         Kind::Dropped,
         0},
        {"another GS parameter",
         {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x11, 0x15, 0x02, 0x18, 0xF7},
         Kind::Other,
         0},
        {"XG System On",
         {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7},
         Kind::XGSystemOn,
         0},
        {"XG System On to device 3",
         {0xF0, 0x43, 0x12, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7},
         Kind::XGSystemOn,
         0},
        {"another XG parameter",
         {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7D, 0x00, 0xF7},
         Kind::Other,
         0},
        {"no end of exclusive", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0x00}, Kind::Other, 0},
        {"cut short", {0xF0, 0x41, 0xF7}, Kind::Other, 0},
    };
    for (const Case& c : cases) {
        // The whole block, from F0 through the last byte, is passed with its length, so the end
        // byte takes part in the classification.
        const Platform::SysExMeaning m = Platform::ClassifySysEx(c.Bytes.data(), c.Bytes.size());
        EXPECT_EQ(m.What, c.What) << c.Name;
        EXPECT_EQ(m.Macro, c.Macro) << c.Name;
    }
}

// Every macro stands for settings within the ranges FluidSynth gives them a meaning in (a reverb
// width above 1 is accepted but crosses the wet sides), and the halls outgrow the rooms.
TEST(GSEffects, MacroSettingsStayInRange)
{
    // Both bounds count as within, so a setting exactly at a limit passes.
    const auto within = [](double v, double low, double high) { return v >= low && v <= high; };
    // The index runs from 0 to GSReverbMacros - 1, so every macro counted there is checked and
    // none beyond.
    for (int m = 0; m < Platform::GSReverbMacros; ++m) {
        const Platform::ReverbSettings r = Platform::GSReverbSettings(m);
        EXPECT_TRUE(within(r.RoomSize, 0, 1)) << "reverb " << m << " room size " << r.RoomSize;
        EXPECT_TRUE(within(r.Damp, 0, 1)) << "reverb " << m << " damping " << r.Damp;
        EXPECT_TRUE(within(r.Width, 0, 1)) << "reverb " << m << " width " << r.Width;
        EXPECT_TRUE(within(r.Level, 0, 1)) << "reverb " << m << " level " << r.Level;
    }
    for (int m = 0; m < Platform::GSChorusMacros; ++m) {
        const Platform::ChorusSettings c = Platform::GSChorusSettings(m);
        EXPECT_TRUE(within(c.Voices, 0, 99)) << "chorus " << m << " voices " << c.Voices;
        EXPECT_TRUE(within(c.Level, 0, 10)) << "chorus " << m << " level " << c.Level;
        // Chorus speed is the only range here whose floor is above 0.
        EXPECT_TRUE(within(c.SpeedHz, 0.1, 5)) << "chorus " << m << " speed " << c.SpeedHz;
        EXPECT_TRUE(within(c.DepthMs, 0, 256)) << "chorus " << m << " depth " << c.DepthMs;
        // Triangle must be exactly 0 or 1; any other value fails.
        EXPECT_TRUE(c.Triangle == 0 || c.Triangle == 1) << "chorus " << m;
    }
    // Only this one pair is compared, so the other macros' room sizes may fall in any order.
    EXPECT_GT(Platform::GSReverbSettings(4).RoomSize, Platform::GSReverbSettings(0).RoomSize);
}
}  // namespace

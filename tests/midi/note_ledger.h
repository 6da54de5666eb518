// Follows the notes a capture device received, cycle by cycle: which still sound, which were
// struck while they still sounded, and whether a loop jump left any sounding into the next turn.
#pragma once
#include <map>
#include <utility>
#include <vector>

#include "platform/audio/midiout.h"

namespace PlaybackTest {

class NoteLedger {
public:
    using Entry = Platform::CaptureMidiDevice::Entry;

    // One cycle's messages. In a cycle that jumped back, the new turn begins after the last
    // moment nothing sounded; a cycle without such a moment carried notes over the jump.
    void Cycle(const std::vector<Entry>& entries, bool jumped)
    {
        size_t boundary = entries.size();
        if (jumped) {
            std::map<std::pair<int, int>, std::vector<int>> saved = FSounding;
            size_t lastSilent = Sounding() == 0 ? 0 : entries.size() + 1;
            for (size_t i = 0; i < entries.size(); ++i) {
                Apply(entries[i], true);
                if (Sounding() == 0)
                    lastSilent = i + 1;
            }
            FSounding = std::move(saved);
            if (lastSilent > entries.size())
                FCarriedOver += 1;
            else
                boundary = lastSilent;
        }
        for (size_t i = 0; i < entries.size(); ++i) {
            if (jumped && i == boundary)
                ++FTurn;
            Apply(entries[i], false);
        }
        if (jumped && boundary >= entries.size())
            ++FTurn;
    }

    int Sounding() const
    {
        int n = 0;
        for (const auto& [key, turns] : FSounding)
            n += static_cast<int>(turns.size());
        return n;
    }
    int Turns() const { return FTurn; }
    int StruckWhileSounding() const { return FStruckWhileSounding; }
    int StruckOverEarlierTurn() const { return FStruckOverEarlierTurn; }
    int CarriedOver() const { return FCarriedOver; }  // jumps that left notes sounding
    int NoteOns(int note) const { return Count(FOns, note); }
    int NoteOffs(int note) const { return Count(FOffs, note); }

private:
    static int Count(const std::map<int, int>& counts, int note)
    {
        auto it = counts.find(note);
        return it == counts.end() ? 0 : it->second;
    }

    void Apply(const Entry& e, bool dryRun)
    {
        if (e.What == Entry::Kind::Reset) {
            FSounding.clear();
            return;
        }
        if (e.What != Entry::Kind::Short)
            return;
        const int kind = e.Word & 0xF0, channel = e.Word & 0x0F;
        const int note = (e.Word >> 8) & 0x7F, velocity = (e.Word >> 16) & 0x7F;
        std::vector<int>& turns = FSounding[{channel, note}];
        if (kind == 0x90 && velocity > 0) {
            if (!dryRun) {
                FStruckWhileSounding += !turns.empty();
                for (int turn : turns)
                    FStruckOverEarlierTurn += turn < FTurn;
                ++FOns[note];
            }
            turns.push_back(FTurn);
        } else if ((kind == 0x80 || kind == 0x90) && !turns.empty()) {
            turns.erase(turns.begin());
            if (!dryRun)
                ++FOffs[note];
        }
    }

    std::map<std::pair<int, int>, std::vector<int>> FSounding;  // the turn each one began in
    std::map<int, int> FOns, FOffs;
    int FTurn = 0;
    int FStruckWhileSounding = 0;
    int FStruckOverEarlierTurn = 0;
    int FCarriedOver = 0;
};

}  // namespace PlaybackTest

// Song notes moved by a number of semitones. Rhythm parts keep their notes, since a drum kit's
// keys are instruments, not pitches; a note pushed out of range is dropped with its note-off; a
// note-off or key pressure goes to the pitch its note started at, whatever the setting is now.
#pragma once
#include <cstdint>

#include "library/midi/vtmidi_data.h"

namespace VantrelMidiSystem {

class TNoteTransposer {
public:
    static constexpr int MostSemitones = 24;
    static constexpr std::uint8_t NoPitch = 0xFF;

    // A song message as it is to be sent. Previous: the pitch the key's last note started at,
    // for a note-on, so that a note still held there can be ended first (NoPitch: none).
    struct TMapped {
        bool Send;
        std::uint8_t Previous;
        TShortMessage Message;
    };

    TNoteTransposer() { ClearNotes(); }

    // Clamped to -24..24; notes already started keep their pitch.
    void SetSemitones(int Semitones);
    int Semitones() const { return FSemitones; }
    // No note of the song started: a new song.
    void ClearNotes();
    // What a device reset leaves: channel 10 the only rhythm part.
    void ResetRhythm();
    // A GS "use for rhythm part" block switches its part; a device reset puts all back.
    void FollowLong(const TLongMessage& Message);
    // A bank select: XG's bank 127 makes the channel a drum kit.
    void Follow(const TShortMessage& Message);
    // Notes and key pressure moved; the rest followed and sent as it is.
    TMapped Map(const TShortMessage& Message);

private:
    static constexpr std::uint8_t Dropped = 0x80;  // the key's note was pushed out of range
    bool IsRhythm(int Channel) const;
    std::uint8_t PitchOf(int Channel, int Key) const;  // Dropped when out of range

    int FSemitones = 0;
    std::uint16_t FGSRhythm = 0;  // a bit per channel switched by a GS block
    std::uint16_t FXGDrums = 0;   // a bit per channel on XG's drum bank
    std::uint8_t FStarted[16][128] = {};
};

}  // namespace VantrelMidiSystem

// Messages to the device and the queue of immediate channel messages.
#include <algorithm>

#include "library/debug/vtdebug.h"
#include "library/midi/vtmidi_playback.h"
#include "platform/audio/midi_bytes.h"

using namespace Platform;

namespace VantrelMidiSystem {

using VantrelSystem::VantrelGuard;
namespace Midi = Platform::MidiBytes;

namespace {
constexpr DWORD NoNoteOff = 0xFFFFFFFF;
constexpr int LongMsgAttempts = 200;

using TQueue = std::list<TShortMessage>;

// Moves the one entry of node before the first queued entry due later: messages due together go
// out in the order they were queued, as a program change before the note it is meant for.
void InsertByTime(TQueue& queue, TQueue& node)
{
    const DWORD time = node.front().Time;
    auto pos = std::find_if(queue.begin(), queue.end(),
                            [time](const TShortMessage& queued) { return queued.Time > time; });
    queue.splice(pos, node);
}

std::uint8_t StatusOf(std::uint8_t kind, std::uint8_t channel)
{
    return static_cast<std::uint8_t>(kind | channel);
}

DWORD Packed(const TShortMessage& Message)
{
    return DWORD{Message.Status} | DWORD{Message.Data1} << 8 | DWORD{Message.Data2} << 16;
}
}  // namespace

// Heard at once from any thread; the channel records are the owner's and follow at its turn.
void TVantrelMidi::ShortMsg(const TShortMessage& Message)
{
    TPlayback& play = *FPlay;
    midiOutShortMsg(play.Port.load(std::memory_order_acquire), Packed(Message));
    play.Ask([&play, Message] { play.Follow(Message); });
}

void SendShortTo(HMIDIOUT port, const TShortMessage& Message, std::int64_t DueNs)
{
    if (DueNs == NotDated)
        midiOutShortMsg(port, Packed(Message));
    else
        midiOutShortMsgAt(port, Packed(Message), DueNs);
}

void TVantrelMidi::TPlayback::SendShort(const TShortMessage& Message, std::int64_t DueNs)
{
    Follow(Message);
    SendShortTo(Port.load(std::memory_order_acquire), Message, DueNs);
}

void TVantrelMidi::TPlayback::Follow(const TShortMessage& Message)
{
    TVantrelMidiChannel& channel = Channels[Message.Status & Midi::ChannelMask];
    const int kind = Message.Status & Midi::KindMask;
    // While a fade runs, its own volume messages must not replace the volumes it scales.
    if (kind == Midi::ControlChange && Message.Data1 == Midi::ChannelVolume &&
        !Sequencer.FadingByVolume())
        channel.Volume = Message.Data2;
    if (Report.load(std::memory_order_relaxed)) {
        if (kind == Midi::NoteOn) {
            channel.Level = std::max(channel.Level, Message.Data2);
        } else if (kind == Midi::ProgramChange) {
            channel.Program = Message.Data1;
        } else if (kind == Midi::ControlChange) {
            switch (Message.Data1) {
                case Midi::Pan: channel.Pan = Message.Data2; break;
                case Midi::Expression: channel.Expression = Message.Data2; break;
                case Midi::ReverbSend: channel.Reverb = Message.Data2; break;
                case Midi::ChorusSend: channel.Chorus = Message.Data2; break;
                case Midi::DelaySend: channel.Delay = Message.Data2; break;
                default: break;
            }
        }
    }
}

void SendLongTo(HMIDIOUT port, const TLongMessage& Message, std::int64_t DueNs)
{
    const auto send = [port, DueNs](MIDIHDR* header) {
        return DueNs == NotDated ? midiOutLongMsg(port, header, sizeof *header)
                                 : midiOutLongMsgAt(port, header, sizeof *header, DueNs);
    };
    MIDIHDR header{};
    header.lpData = reinterpret_cast<char*>(Message.Data);
    header.dwBufferLength = static_cast<DWORD>(std::max<std::int32_t>(Message.Length, 0));
    midiOutPrepareHeader(port, &header, sizeof header);
    // A busy port asks to be called again at once; 200 calls in all, then the block is dropped.
    for (int calls = 1; send(&header) == MIDIERR_NOTREADY && calls < LongMsgAttempts; ++calls) {}
    midiOutUnprepareHeader(port, &header, sizeof header);
}

// Heard at once, from any thread: the port serialises its callers.
void TVantrelMidi::LongMsg(const TLongMessage& Message)
{
    SendLongTo(FPlay->Port.load(std::memory_order_acquire), Message, NotDated);
}

void TVantrelMidi::TPlayback::SendLong(const TLongMessage& Message, std::int64_t DueNs)
{
    SendLongTo(Port.load(std::memory_order_acquire), Message, DueNs);
}

namespace {
void InsertUserMessage(TVantrelMidi::TPlayback& play, const TShortMessage& Message)
{
    TQueue node{Message};  // allocated before the lock is taken; the splice cannot fail
    std::lock_guard<std::mutex> held(play.QueueLock);
    InsertByTime(play.UserQueue, node);
}
}  // namespace

void TVantrelMidi::NoteOn(std::uint8_t Channel, std::uint8_t Note, std::uint8_t Velocity,
                          DWORD Duration)
{
    VantrelGuard("TVantrelMidi::NoteOn", [&] {
        TQueue on{TShortMessage(0, StatusOf(Midi::NoteOn, Channel), Note, Velocity)};
        TQueue off{TShortMessage(Duration, StatusOf(Midi::NoteOff, Channel), Note, 0)};
        std::lock_guard<std::mutex> held(FPlay->QueueLock);
        TQueue& queue = FPlay->UserQueue;
        InsertByTime(queue, on);
        // Queued after its note-on, a note-off of zero duration still follows it.
        if (Duration != NoNoteOff)
            InsertByTime(queue, off);
    });
}

void TVantrelMidi::NoteOff(std::uint8_t Channel, std::uint8_t Note)
{
    VantrelGuard("TVantrelMidi::NoteOff", [&] {
        InsertUserMessage(*FPlay, TShortMessage(StatusOf(Midi::NoteOff, Channel), Note, 0));
    });
}

void TVantrelMidi::ControlChange(std::uint8_t Channel, std::uint8_t Controller, std::uint8_t Value)
{
    VantrelGuard("TVantrelMidi::ControlChange", [&] {
        InsertUserMessage(*FPlay,
                          TShortMessage(StatusOf(Midi::ControlChange, Channel), Controller, Value));
    });
}

void TVantrelMidi::ProgramChange(std::uint8_t Channel, std::uint8_t Value)
{
    VantrelGuard("TVantrelMidi::ProgramChange", [&] {
        InsertUserMessage(*FPlay, TShortMessage(StatusOf(Midi::ProgramChange, Channel), Value, 0));
    });
}

void TVantrelMidi::ChannelPressure(std::uint8_t Channel, std::uint8_t Value)
{
    VantrelGuard("TVantrelMidi::ChannelPressure", [&] {
        InsertUserMessage(*FPlay,
                          TShortMessage(StatusOf(Midi::ChannelPressure, Channel), Value, 0));
    });
}

void TVantrelMidi::PitchBend(std::uint8_t Channel, std::uint8_t Value)
{
    // The value is the low 7 bits of the bend; the high byte stays 0.
    VantrelGuard("TVantrelMidi::PitchBend", [&] {
        InsertUserMessage(*FPlay, TShortMessage(StatusOf(Midi::PitchBend, Channel), Value, 0));
    });
}

}  // namespace VantrelMidiSystem

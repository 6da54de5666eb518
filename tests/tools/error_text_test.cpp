// vtplay's error lines: chosen by the library error's kind, never by its text.
#include <gtest/gtest.h>

#include <cerrno>

#include "library/support/vterrors.h"
#include "tools/vtplay/error_text.h"

using namespace VantrelSystem;

namespace {

TEST(VtPlayErrorText, LibraryErrorsSayTheirEnglishReason)
{
    const struct {
        const char* Name;
        int ReadError;  // what vtplay's own read of the file met
        EVtMidi Raised;
        std::string Line;
    } cases[] = {
        {"bad header", 0, EVtMidi(VtErrorText::BadFileHeader + "notes.txt"),
         "notes.txt: not a Standard MIDI File (bad header)"},
        // The library found no regular file and errno said nothing; vtplay's read knows why.
        {"folder", EISDIR, (errno = 0, EVtMidi(VtErrorText::LoadFailed + "songs")),
         "songs: cannot read: Is a directory"},
        {"read and load both failed", ENOENT,
         (errno = ENOENT, EVtMidi(VtErrorText::LoadFailed + "gone.mid")),
         "gone.mid: cannot read: No such file or directory"},
        {"file read, song refused by the library", 0,
         (errno = EACCES, EVtMidi(VtErrorText::LoadFailed + "song.mid")),
         "song.mid: cannot read: Permission denied"},
        // Only a load failure takes vtplay's reason: a broken song is the song's fault.
        {"broken data after a short read", EIO, EVtMidi(VtErrorText::BadFileData + "cut.mid"),
         "cut.mid: bad track data"},
        {"output file", 0, (errno = ENOSPC, EVtMidi(VtErrorText::WriteFailed + "out.wav")),
         "out.wav: cannot write: No space left on device"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VtPlay::ErrorLine(c.Raised, c.ReadError), c.Line) << c.Name;
}

TEST(VtPlayErrorText, OtherErrorsAreTheirMessageOnOneLineWithTheReadError)
{
    EXPECT_EQ(VtPlay::ErrorLine(Platform::Exception("cannot read standard input"), EIO),
              "cannot read standard input: Input/output error");
    EXPECT_EQ(VtPlay::ErrorLine(EVtAutoPtr(VtErrorText::UnlistedPointer)),
              "TVantrelAutoPtr エラー: リストされていないポインタが検出されました。");
}

TEST(VtPlayErrorText, AMissingOutputIsTheNamedSoundfontsFault)
{
    errno = 0;
    const EVtMidi noOutput(VtErrorText::MidiOutFailed);
    const EVtMidi other(VtErrorText::NotInitialized);
    EXPECT_EQ(VtPlay::StartErrorLine(noOutput, "junk.sf2"),
              "soundfont junk.sf2 did not load (no MIDI output could be opened)");
    EXPECT_EQ(VtPlay::StartErrorLine(noOutput, ""), "no MIDI output could be opened");
    EXPECT_EQ(VtPlay::StartErrorLine(other, "junk.sf2"), "the MIDI component is not initialised");
}

}  // namespace

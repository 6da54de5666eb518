/*
 * Tests the library's exception types. EVtMidi and EVtAutoPtr build the shown Message from a
 * title, a detail text and an optional name, and also expose a Kind, an ErrorNumber, a Name and an
 * English Reason taken from which detail was used. errno is read when the exception is built and
 * is kept only for details that come from system failures, and a cause passed by the raiser
 * replaces errno's text in the reason. A detail first turned into a plain AnsiString loses that
 * link and becomes kind Other. Both types are caught as the framework's Exception, with what()
 * matching Message.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "library/support/vterrors.h"

using namespace Platform;

using namespace VantrelSystem;

namespace {

using K = TVtMidiErrorKind;

// One built message and the exact text it must equal.
struct MessageCase {
    const char* Name;
    AnsiString Message;
    AnsiString Expected;
};

TEST(LibraryErrors, MessageIsTitleThenDetail)
{
    // The fourth case turns the detail into an AnsiString before adding the name, and it must give
    // the same text as the third.
    const MessageCase cases[] = {
        {"not initialised", EVtMidi(VtErrorText::NotInitialized).Message,
         "TVantrelMidi エラー\n\nまだ初期化されてません。"},
        {"empty data name", EVtMidi(VtErrorText::NoSuchData + "").Message,
         "TVantrelMidi エラー\n\nデータが存在しません。\nデータ名："},
        {"file name label", EVtMidi(VtErrorText::BadFileHeader + "wav\\bgm.mid").Message,
         "TVantrelMidi エラー\n\nファイルヘッダが不正です。\nファイル名：wav\\bgm.mid"},
        {"detail of the raiser's own",
         EVtMidi(AnsiString(VtErrorText::BadFileHeader) + "wav\\bgm.mid").Message,
         "TVantrelMidi エラー\n\nファイルヘッダが不正です。\nファイル名：wav\\bgm.mid"},
        {"unlisted pointer", EVtAutoPtr(VtErrorText::UnlistedPointer).Message,
         "TVantrelAutoPtr エラー\n\nリストされていないポインタが検出されました。"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Message, c.Expected) << c.Name;
}

// One row per detail; KeepsErrno says whether the errno set before construction must come back
// from ErrorNumber.
struct KindCase {
    TVtMidiErrorDetail Detail;
    const char* Name;  // null: raised without a name
    K Kind;
    bool KeepsErrno;
    const char* Reason;
};

// Every detail the library raises, built the way its throw sites build it, with errno set as a
// failed system call would leave it.
TEST(LibraryErrors, EachDetailCarriesItsKindErrorNumberAndReason)
{
    namespace T = VtErrorText;
    const KindCase cases[] = {
        {T::NotInitialized, nullptr, K::NotInitialized, false,
         "the MIDI component is not initialised"},
        {T::MidiOutFailed, nullptr, K::NoOutput, true,
         "no MIDI output could be opened: Permission denied"},
        {T::NoSuchData, "01", K::NoSuchData, false, "01: no song registered under this name"},
        {T::ReportIsOff, nullptr, K::ReportOff, false, "the Report property is off"},
        {T::LoadFailed, "wav\\bgm.mid", K::LoadFailed, true,
         "wav\\bgm.mid: cannot read: Permission denied"},
        {T::BadFileHeader, "song.mid", K::BadHeader, false,
         "song.mid: not a Standard MIDI File (bad header)"},
        {T::NotFormat0Or1, "song.mid", K::NotFormat0Or1, false,
         "song.mid: not a format 0 or 1 Standard MIDI File"},
        {T::BadTrackHeader, "song.mid", K::BadTrackHeader, false, "song.mid: bad track header"},
        {T::BadFileData, "song.mid", K::BadData, false, "song.mid: bad track data"},
        {T::WriteFailed, "out.wav", K::WriteFailed, true,
         "out.wav: cannot write: Permission denied"},
        {T::Cancelled, nullptr, K::Cancelled, false, "render cancelled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Detail.Text);
        // errno is set before each construction, as a failed system call would leave it; only the
        // rows marked KeepsErrno may report it.
        errno = EACCES;
        const EVtMidi e = c.Name ? EVtMidi(c.Detail + c.Name) : EVtMidi(c.Detail);
        EXPECT_EQ(e.Kind(), c.Kind);
        EXPECT_EQ(e.ErrorNumber(), c.KeepsErrno ? EACCES : 0);
        EXPECT_EQ(e.Name(), c.Name ? c.Name : "");
        // For the kinds that keep errno, the reason ends with the system's text for EACCES.
        EXPECT_EQ(e.Reason(), c.Reason);
        // The shown message is exactly the title, the detail text and the name, whatever the kind.
        EXPECT_EQ(e.Message, EVtMidi::Title + AnsiString(c.Detail) + (c.Name ? c.Name : ""));
    }
}

// The cause the raiser learnt says more than errno: it takes errno's place in the reason, and the
// message the player sees stays as it was.
TEST(LibraryErrors, ARaisersCauseEndsTheReasonInsteadOfErrno)
{
    errno = EACCES;
    // The second argument is the raiser's cause. It takes the place of errno's text in Reason,
    // while ErrorNumber still keeps EACCES and Message stays the plain detail without the cause.
    const EVtMidi e(VtErrorText::MidiOutFailed, "no soundfont found (tried gm.sf2)");
    EXPECT_EQ(e.Kind(), K::NoOutput);
    EXPECT_EQ(e.ErrorNumber(), EACCES);
    EXPECT_EQ(e.Reason(), "no MIDI output could be opened: no soundfont found (tried gm.sf2)");
    EXPECT_EQ(e.Message, "TVantrelMidi エラー\n\nMidiOutの作成に失敗しました。");
}

TEST(LibraryErrors, ASystemFailureWithoutErrnoGivesTheReasonAlone)
{
    // With errno at 0 the reason has no trailing colon and no system text.
    errno = 0;
    const EVtMidi e(VtErrorText::LoadFailed + "wav\\bgm.mid");
    EXPECT_EQ(e.ErrorNumber(), 0);
    EXPECT_EQ(e.Reason(), "wav\\bgm.mid: cannot read");
}

// A program that builds the detail text itself gets its message as before, and no kind to act on.
TEST(LibraryErrors, ADetailOfTheRaisersOwnIsKindOther)
{
    errno = ENOENT;
    // Adding onto an AnsiString gives plain text, not a detail, so no kind, name or errno is
    // attached even though errno is ENOENT; the reason falls back to that text.
    const EVtMidi e(AnsiString(VtErrorText::LoadFailed) + "x.mid");
    EXPECT_EQ(e.Kind(), K::Other);
    EXPECT_EQ(e.ErrorNumber(), 0);
    EXPECT_EQ(e.Name(), "");
    EXPECT_EQ(e.Reason(), "MIDIの読み込みに失敗しました。 ファイル名：x.mid");
}

TEST(LibraryErrors, TheCountedPointersErrorHasItsKindToo)
{
    const EVtAutoPtr e(VtErrorText::UnlistedPointer);
    EXPECT_EQ(e.Kind(), TVtAutoPtrErrorKind::UnlistedPointer);
    EXPECT_EQ(e.ErrorNumber(), 0);
    EXPECT_EQ(e.Reason(), "a pointer the reference table does not list");
}

TEST(LibraryErrors, CaughtAsFrameworkExceptionWithWhatEqualToMessage)
{
    try {
        // Thrown by value and caught through the Exception base; returning inside the handler
        // skips the FAIL below.
        throw EVtMidi(VtErrorText::ReportIsOff);
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "TVantrelMidi エラー\n\nReportプロパティは、falseになっています。");
        EXPECT_STREQ(e.what(), e.Message.c_str());
        return;
    }
    FAIL() << "not caught as Exception";
}

}  // namespace

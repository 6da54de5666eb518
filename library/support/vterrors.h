/// @file
/// The library's error classes: one per component, the message being the component's title,
/// an empty line and the detail text; beside it a kind a program can act on, the system's error
/// number and a one-line English reason.
#pragma once
#include <string_view>

#include "platform/core/sysutils.h"

/// The library's support classes: diagnostics, counted pointer, errors.
namespace VantrelSystem {

/// The platform names the library speaks in, kept out of the caller's global namespace.
using Platform::AnsiString;
using Platform::Exception;

/// What went wrong, one per detail text; Other is a detail the raiser wrote itself.
enum class TVtMidiErrorKind {
    Other,
    NotInitialized,
    NoOutput,
    NoSuchData,
    ReportOff,
    LoadFailed,
    BadHeader,
    NotFormat0Or1,
    BadTrackHeader,
    BadData,
    WriteFailed,
    Cancelled,
};

/// What went wrong in the counted pointer's table.
enum class TVtAutoPtrErrorKind { Other, UnlistedPointer };

/// A detail text with its kind and its English words. It reads as the Japanese text wherever a
/// string view does, so the texts can still be searched for and copied into strings.
template <class TKind>
struct TVtErrorDetail {
    TKind Kind;           ///< what went wrong
    const char* Text;     ///< Japanese, shown to the player; a label when a name follows
    const char* English;  ///< the reason's words, without the name
    bool System;          ///< the failure was the system's: errno says why

    /// The Japanese text.
    constexpr operator std::string_view() const { return Text; }
};
using TVtMidiErrorDetail = TVtErrorDetail<TVtMidiErrorKind>;  ///< the MIDI component's details
using TVtAutoPtrErrorDetail =
    TVtErrorDetail<TVtAutoPtrErrorKind>;  ///< the counted pointer's details

/// A detail with the offending name and, for the system's failures, errno as it was when the
/// raiser named the file: before the exception's own allocations can touch it.
template <class TKind>
struct TVtNamedDetail {
    TVtErrorDetail<TKind> Detail;  ///< the detail text
    AnsiString Name;               ///< the offending data or file name
    int ErrorNumber;               ///< errno for the system's failures, else 0
};

/// errno for a failure of the system's, else 0.
int CapturedErrorNumber(bool system);

template <class TKind>
/// Names the offending data or file: captures errno at once for the system's failures.
TVtNamedDetail<TKind> operator+(const TVtErrorDetail<TKind>& detail, const AnsiString& name)
{
    const int error = CapturedErrorNumber(detail.System);
    return {detail, name, error};
}

/// "name: words", then the cause the raiser learnt or, without one, the system's reason when
/// there is an error number.
AnsiString ErrorReason(const AnsiString& name, const char* english, int error,
                       const AnsiString& cause = {});
/// A detail of the raiser's own on one line.
AnsiString OwnReason(const AnsiString& detail);

/// What both error classes keep beside the message.
template <class TKind>
class TVtError : public Exception {
public:
    /// What went wrong, for a program to act on.
    TKind Kind() const { return FKind; }
    /// errno when the system failed (a file, the output device), else 0.
    int ErrorNumber() const { return FErrorNumber; }
    /// The data or file name the detail ends in; empty when it names nothing.
    const AnsiString& Name() const { return FName; }
    /// One English line, e.g. "song.mid: not a Standard MIDI File (bad header)".
    const AnsiString& Reason() const { return FReason; }

protected:
    /// Message: title, the detail text and the name; the reason from the English words.
    TVtError(const char* title, const TVtNamedDetail<TKind>& d, const AnsiString& cause = {})
        : Exception(title + AnsiString(d.Detail.Text) + d.Name), FKind(d.Detail.Kind),
          FErrorNumber(d.ErrorNumber), FName(d.Name),
          FReason(ErrorReason(d.Name, d.Detail.English, d.ErrorNumber, cause))
    {}
    /// Message: title and a detail text of the raiser's own; kind Other.
    TVtError(const char* title, const AnsiString& detail)
        : Exception(title + detail), FKind(TKind::Other), FErrorNumber(0),
          FReason(OwnReason(detail))
    {}

private:
    TKind FKind;
    int FErrorNumber;
    AnsiString FName;
    AnsiString FReason;
};

/// Raised by the MIDI component and its file loader.
class EVtMidi : public TVtError<TVtMidiErrorKind> {
public:
    /// The first lines of every message.
    static constexpr const char* Title = "TVantrelMidi エラー\n\n";
    /// A cause the raiser learnt (the platform's English, e.g. why no soundfont loaded) ends the
    /// reason instead of errno's text; the message stays the detail text alone.
    explicit EVtMidi(const TVtMidiErrorDetail& detail, const AnsiString& cause = {});
    /// A detail that names the offending song or file; a cause the raiser learnt ends the reason
    /// instead of errno's text.
    explicit EVtMidi(const TVtNamedDetail<TVtMidiErrorKind>& detail, const AnsiString& cause = {});
    /// A detail text of the raiser's own: kind Other, and the reason is that text.
    explicit EVtMidi(const AnsiString& detail);
};

/// Raised by the counted pointer's reference table.
class EVtAutoPtr : public TVtError<TVtAutoPtrErrorKind> {
public:
    /// The first lines of every message.
    static constexpr const char* Title = "TVantrelAutoPtr エラー\n\n";
    /// One of the detail texts below.
    explicit EVtAutoPtr(const TVtAutoPtrErrorDetail& detail);
    /// A detail text of the raiser's own: kind Other.
    explicit EVtAutoPtr(const AnsiString& detail);
};

/// The detail texts; those ending in a label get the offending name appended by the raiser.
namespace VtErrorText {
/// An operation that needs Init came before it.
inline constexpr TVtMidiErrorDetail NotInitialized{TVtMidiErrorKind::NotInitialized,
                                                   "まだ初期化されてません。",
                                                   "the MIDI component is not initialised", false};
/// Init found no MIDI output to open.
inline constexpr TVtMidiErrorDetail MidiOutFailed{TVtMidiErrorKind::NoOutput,
                                                  "MidiOutの作成に失敗しました。",
                                                  "no MIDI output could be opened", true};
/// No song is registered under the name; ends in a label.
inline constexpr TVtMidiErrorDetail NoSuchData{TVtMidiErrorKind::NoSuchData,
                                               "データが存在しません。\nデータ名：",
                                               "no song registered under this name", false};
/// The channel monitor was read while Report is off.
inline constexpr TVtMidiErrorDetail ReportIsOff{TVtMidiErrorKind::ReportOff,
                                                "Reportプロパティは、falseになっています。",
                                                "the Report property is off", false};
/// The file could not be read; ends in a label.
inline constexpr TVtMidiErrorDetail LoadFailed{TVtMidiErrorKind::LoadFailed,
                                               "MIDIの読み込みに失敗しました。\nファイル名：",
                                               "cannot read", true};
/// The file does not start with a valid MThd chunk; ends in a label.
inline constexpr TVtMidiErrorDetail BadFileHeader{TVtMidiErrorKind::BadHeader,
                                                  "ファイルヘッダが不正です。\nファイル名：",
                                                  "not a Standard MIDI File (bad header)", false};
/// The file is a format 2 (or unknown) file; ends in a label.
inline constexpr TVtMidiErrorDetail NotFormat0Or1{
    TVtMidiErrorKind::NotFormat0Or1, "SMFFormat0またはSMFFormat1ではありません。\nファイル名：",
    "not a format 0 or 1 Standard MIDI File", false};
/// A track does not start with a valid MTrk chunk; ends in a label.
inline constexpr TVtMidiErrorDetail BadTrackHeader{TVtMidiErrorKind::BadTrackHeader,
                                                   "トラックヘッダが不正です。\nファイル名：",
                                                   "bad track header", false};
/// A track's events are broken or cut short; ends in a label.
inline constexpr TVtMidiErrorDetail BadFileData{
    TVtMidiErrorKind::BadData, "ファイルデータが不正です。\nファイル名：", "bad track data", false};
/// A file could not be written (a render); ends in a label.
inline constexpr TVtMidiErrorDetail WriteFailed{TVtMidiErrorKind::WriteFailed,
                                                "ファイルの書き込みに失敗しました。\nファイル名：",
                                                "cannot write", true};
/// A render stopped because its cancel flag was set.
inline constexpr TVtMidiErrorDetail Cancelled{
    TVtMidiErrorKind::Cancelled, "レンダリングが中断されました。", "render cancelled", false};
/// A counted pointer let go of an object the table does not list.
inline constexpr TVtAutoPtrErrorDetail UnlistedPointer{
    TVtAutoPtrErrorKind::UnlistedPointer, "リストされていないポインタが検出されました。",
    "a pointer the reference table does not list", false};
}  // namespace VtErrorText

}  // namespace VantrelSystem

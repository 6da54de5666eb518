/*
 * Builds the one-line English reasons and the two error classes. Constructors given a bare detail
 * read errno themselves. Named details carry the errno captured when the name was appended.
 */
#include "library/support/vterrors.h"

#include <cerrno>
#include <system_error>

using namespace Platform;

namespace VantrelSystem {

int CapturedErrorNumber(bool system)
{
    return system ? errno : 0;
}

AnsiString ErrorReason(const AnsiString& name, const char* english, int error,
                       const AnsiString& cause)
{
    // For example, name "song.mid", words "cannot read" and ENOENT with no cause give "song.mid:
    // cannot read: No such file or directory"; a cause takes the place of errno's text.
    AnsiString reason = name.empty() ? AnsiString(english) : name + ": " + english;
    if (!cause.empty())
        reason += ": " + cause;
    // The generic category's text is strerror's, without its shared buffer.
    else if (error != 0)
        reason += ": " + std::generic_category().message(error);
    return reason;
}

AnsiString OwnReason(const AnsiString& detail)
{
    AnsiString reason;
    // Each newline becomes one space, and none is added at the start or after a space, so "A\nB"
    // reads "A B".
    for (char c : detail) {
        if (c != '\n')
            reason += c;
        else if (!reason.empty() && reason.back() != ' ')
            reason += ' ';
    }
    return reason;
}

EVtMidi::EVtMidi(const TVtMidiErrorDetail& detail, const AnsiString& cause)
    : TVtError(Title,
               TVtNamedDetail<TVtMidiErrorKind>{detail, {}, CapturedErrorNumber(detail.System)},
               cause)
{}

EVtMidi::EVtMidi(const TVtNamedDetail<TVtMidiErrorKind>& detail, const AnsiString& cause)
    : TVtError(Title, detail, cause)
{}

EVtMidi::EVtMidi(const AnsiString& detail) : TVtError(Title, detail)
{}

EVtAutoPtr::EVtAutoPtr(const TVtAutoPtrErrorDetail& detail)
    : TVtError(Title,
               TVtNamedDetail<TVtAutoPtrErrorKind>{detail, {}, CapturedErrorNumber(detail.System)})
{}

EVtAutoPtr::EVtAutoPtr(const AnsiString& detail) : TVtError(Title, detail)
{}

}  // namespace VantrelSystem

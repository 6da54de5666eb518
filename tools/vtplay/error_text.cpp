/*
 * Builds vtplay's one-line error texts by flattening multi-line messages and appending an errno
 * reason, or by using an EVtMidi's own reason when the exception is one.
 */
#include "tools/vtplay/error_text.h"

#include <cstring>

#include "library/support/vterrors.h"

namespace VtPlay {

using VantrelSystem::EVtMidi;
using VantrelSystem::TVtMidiErrorKind;

std::string OneLine(const std::string& message)
{
    std::string out;
    for (std::size_t i = 0; i < message.size(); ++i) {
        if (message[i] != '\n') {
            out += message[i];
        } else if (i + 1 < message.size() && message[i + 1] == '\n') {
            out += ": ";
            ++i;
        } else if (i + 1 < message.size()) {
            out += ' ';
        }
    }
    return out;
}

std::string WithReason(const std::string& message, int error)
{
    if (error == 0)
        return message;
    return message + ": " + std::strerror(error);
}

std::string ErrorLine(const std::exception& e, int readError)
{
    const auto* midi = dynamic_cast<const EVtMidi*>(&e);
    if (!midi)
        return WithReason(OneLine(e.what()), readError);
    // A load failure with vtplay's own nonzero read errno takes its reason from that errno instead
    // of the library's.
    if (midi->Kind() == TVtMidiErrorKind::LoadFailed && readError != 0)
        return VantrelSystem::ErrorReason(
            midi->Name(), VantrelSystem::VtErrorText::LoadFailed.English, readError);
    return midi->Reason();
}

std::string StartErrorLine(const std::exception& e, const std::string& soundFont)
{
    const auto* midi = dynamic_cast<const EVtMidi*>(&e);
    if (soundFont.empty() || !midi || midi->Kind() != TVtMidiErrorKind::NoOutput)
        return ErrorLine(e);
    return "soundfont " + soundFont + " did not load (" + midi->Reason() + ")";
}

}  // namespace VtPlay

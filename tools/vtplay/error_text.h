// Error lines as vtplay prints them: the library's English reason, or another message on one
// line with the system's reason after.
#pragma once
#include <exception>
#include <string>

namespace VtPlay {

// "Title\n\nDetail\nLabel" as "Title: Detail Label".
std::string OneLine(const std::string& message);
// The message with the reason for an errno value (English: the program keeps the C locale);
// errno 0 adds nothing.
std::string WithReason(const std::string& message, int error);

// The line for an error met on a file: the library's reason, except that when neither the
// library nor vtplay could read the file, vtplay's own errno (readError, 0 when it read the file)
// says why: the library's may be stale, as for a folder. Other errors: the message on one line
// with readError's reason.
std::string ErrorLine(const std::exception& e, int readError = 0);

// The line for a component that would not start: with a soundfont the user named, a missing
// output is that soundfont's fault.
std::string StartErrorLine(const std::exception& e, const std::string& soundFont);

}  // namespace VtPlay

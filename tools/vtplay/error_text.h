// Error lines as vtplay prints them: the library's message on one line, the system's reason after.
#pragma once
#include <string>

namespace VtPlay {

// "Title\n\nDetail\nLabel" as "Title: Detail Label".
std::string OneLine(const std::string& message);
// The message with the reason for an errno value (English: the program keeps the C locale);
// errno 0 adds nothing.
std::string WithReason(const std::string& message, int error);

}  // namespace VtPlay

#include "tools/vtplay/error_text.h"

#include <cstring>

namespace VtPlay {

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

}  // namespace VtPlay

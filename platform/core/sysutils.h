/// @file
/// Strings, the framework's exception class and the case-insensitive compare the code relies on.
#pragma once
#include <exception>
#include <string>

namespace Platform {

/// A string of bytes; the system's texts are UTF-8.
using AnsiString = std::string;

/// The base of every error the library and the framework raise; the library's own are
/// VantrelSystem::EVtMidi and VantrelSystem::EVtAutoPtr.
class Exception : public std::exception {
public:
    /// An error with this text.
    explicit Exception(AnsiString message) : Message(std::move(message)) {}
    /// The text, for code that catches std::exception.
    const char* what() const noexcept override { return Message.c_str(); }
    /// The text shown to the player: a title line and the detail.
    AnsiString Message;
};

/// Compares ASCII letters without regard to case; <0, 0, >0 like strcmp.
int AnsiCompareText(const AnsiString& a, const AnsiString& b);
/// The value in decimal.
AnsiString IntToStr(int value);

}  // namespace Platform

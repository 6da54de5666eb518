/// @file
/// UTF-8 to Shift-JIS (code page 932) for the diagnostics file, and back for text that came in
/// Shift-JIS.
#pragma once
#include <iosfwd>
#include <optional>
#include <string>

/// The library's support classes: diagnostics, counted pointer, errors.
namespace VantrelSystem {

/// Each character without a Shift-JIS form, and each malformed UTF-8 sequence, becomes one '?',
/// so a stray character costs one byte of the line and never the rest of the file.
std::string ToShiftJIS(const std::string& utf8);

/// The Shift-JIS text in UTF-8; nothing when the bytes are not valid Shift-JIS.
std::optional<std::string> DecodeShiftJIS(const std::string& sjis);

/// Writes the text in Shift-JIS, a new line, and flushes.
void WriteShiftJISLine(std::ostream& os, const std::string& utf8);

}  // namespace VantrelSystem

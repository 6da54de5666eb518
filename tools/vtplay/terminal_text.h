// Text from songs and file names as the terminal shows it: decoded, made safe, and measured in
// the columns the terminal gives it, whatever the locale.
#pragma once
#include <string>

namespace VtPlay {

// A song's text (a marker, a lyric) in UTF-8: kept when it is UTF-8 already; converted when it
// is not but is valid Shift-JIS with at least one double-byte character, as Japanese songs
// often are; else kept, for TerminalSafe to mark its bad bytes.
std::string SongText(const std::string& bytes);

// Valid UTF-8 is kept; control characters and broken sequences become '?'; characters that
// would reorder the line or break it (bidirectional controls, line and paragraph separators)
// are shown as escapes, "<U+202E>".
std::string TerminalSafe(const std::string& text);

// Columns as the terminal counts them: wide characters two, joining ones none.
int CountColumns(const std::string& text);
// Cut to a number of columns; characters that join the last one kept stay with it.
std::string FitColumns(const std::string& text, int cols);

}  // namespace VtPlay

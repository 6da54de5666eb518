// The columns a terminal gives a character, by a table of our own: the C library's wcwidth
// knows nothing in the C locale, and the player's screen must not depend on the locale.
#pragma once
#include <cstdint>

namespace VtPlay {

// 0 for a character that joins the one before it (a combining mark, a joiner), 2 for a wide
// East Asian character or an emoji, else 1. Control characters are the caller's to keep out.
int CharColumns(std::uint32_t code);

}  // namespace VtPlay

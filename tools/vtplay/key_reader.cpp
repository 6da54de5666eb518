#include "tools/vtplay/key_reader.h"

namespace VtPlay {

namespace {
constexpr unsigned char Esc = 0x1B;

std::optional<Key> ArrowFor(unsigned char final)
{
    switch (final) {
        case 'A': return Key{KeyKind::Up};
        case 'B': return Key{KeyKind::Down};
        case 'C': return Key{KeyKind::Right};
        case 'D': return Key{KeyKind::Left};
        default: return Key{KeyKind::Unknown};
    }
}
}  // namespace

std::optional<Key> KeyReader::Feed(unsigned char byte)
{
    switch (FState) {
        case State::Idle:
            if (byte == Esc) {
                FState = State::Escape;
                return std::nullopt;
            }
            return Key{KeyKind::Char, static_cast<char>(byte)};
        case State::Escape:
            if (byte == '[') {
                FState = State::Csi;
                FParams.clear();
            } else if (byte == 'O') {
                FState = State::Ss3;
            } else if (byte == Esc) {
                // Esc pressed twice: the first one stands alone.
                return Key{KeyKind::Escape};
            } else {
                // Alt with a key: not one of ours, and its byte is not a key either.
                FState = State::Idle;
                return Key{KeyKind::Unknown};
            }
            return std::nullopt;
        case State::Ss3: FState = State::Idle; return ArrowFor(byte);
        case State::Csi:
            if (byte >= 0x20 && byte <= 0x3F) {
                FParams += static_cast<char>(byte);
                return std::nullopt;
            }
            FState = State::Idle;
            // Only an arrow's own parameters (none, or "1;modifier") make it an arrow.
            if (!FParams.empty() && FParams.rfind("1;", 0) != 0)
                return Key{KeyKind::Unknown};
            return ArrowFor(byte);
    }
    return std::nullopt;
}

std::optional<Key> KeyReader::Timeout()
{
    const bool lone = FState == State::Escape;
    const bool cut = FState != State::Idle;
    FState = State::Idle;
    if (lone)
        return Key{KeyKind::Escape};
    if (cut)
        return Key{KeyKind::Unknown};
    return std::nullopt;
}

}  // namespace VtPlay

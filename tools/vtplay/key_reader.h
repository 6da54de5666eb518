// Turns the bytes a terminal sends into keys: plain characters, the arrows in their CSI and SS3
// forms (with or without modifiers) and a lone Esc. Other escape sequences are read whole and
// dropped, so none of their bytes is taken for a key.
#pragma once
#include <optional>
#include <string>

namespace VtPlay {

enum class KeyKind { Char, Up, Down, Left, Right, Escape, Unknown };

struct Key {
    KeyKind Kind = KeyKind::Unknown;
    char Char = 0;  // for KeyKind::Char
    bool operator==(const Key&) const = default;
};

class KeyReader {
public:
    // One byte in; a key when the byte completes one.
    std::optional<Key> Feed(unsigned char byte);
    // No byte came for a while: a pending Esc on its own is the Esc key; a sequence cut short is
    // dropped.
    std::optional<Key> Timeout();
    // True while bytes of an escape sequence are awaited: the caller then waits only briefly.
    bool Pending() const { return FState != State::Idle; }

private:
    enum class State { Idle, Escape, Csi, Ss3 };
    State FState = State::Idle;
    std::string FParams;  // a CSI sequence's parameter and intermediate bytes
};

}  // namespace VtPlay

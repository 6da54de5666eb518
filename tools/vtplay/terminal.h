// The player's terminal: raw keys without echo, its size, and the signals that end or resize
// the player. Everything it changes is restored when it closes.
#pragma once
#include <memory>
#include <string>

#include <termios.h>

namespace VtPlay {

// SIGINT, SIGTERM and SIGHUP ask the player to end through its normal close; SIGWINCH marks a
// new terminal size.
void InstallSignalHandlers();
bool QuitRequested();

class Terminal {
public:
    // The terminal when standard output is one, else null: the player then shows nothing. Keys
    // come from standard input when it is the terminal, else from the controlling terminal
    // (standard input may be carrying the song).
    static std::unique_ptr<Terminal> Open();
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Bytes typed within the time (empty when none came, or a signal broke the wait).
    std::string Read(int timeoutMs);
    void Write(const std::string& bytes);
    // True once after the size changed; Rows and Cols then read the new one.
    bool TakeResize();
    int Rows() const { return FRows; }
    int Cols() const { return FCols; }

private:
    Terminal(int keysFd, bool ownsKeysFd);
    void ReadSize();

    int FKeysFd;
    bool FOwnsKeysFd;
    bool FRaw = false;
    termios FSaved{};
    int FRows = 24;
    int FCols = 80;
};

}  // namespace VtPlay

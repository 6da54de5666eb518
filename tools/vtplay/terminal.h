// The player's terminal: raw keys without echo, its size, and the signals that end or resize
// the player. Everything it changes is restored when it closes.
#pragma once
#include <atomic>
#include <memory>
#include <string>

#include <termios.h>

namespace VtPlay {

// SIGINT, SIGTERM and SIGHUP ask the player to end through its normal close; SIGWINCH marks a
// new terminal size.
void InstallSignalHandlers();
bool QuitRequested();
// The signal that asked to quit, or 0.
int QuitSignal();
// Set with the quit request, for a render to read as its cancel flag.
const std::atomic<bool>& QuitFlag();
// While it lives, SIGTSTP (Ctrl+Z) is a request the session takes (TakeSuspendRequest), so that
// it gives the terminal back before it stops; otherwise (reading, rendering) the process stops
// at once, as any program does. A request left when it ends stops the process then.
class SuspendRequests {
public:
    SuspendRequests();
    ~SuspendRequests();
    SuspendRequests(const SuspendRequests&) = delete;
    SuspendRequests& operator=(const SuspendRequests&) = delete;
};
// True once after Ctrl+Z.
bool TakeSuspendRequest();
// Stops the process as Ctrl+Z would have without vtplay's handler; returns once continued.
void StopForShell();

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
    // Gives the terminal back as it was found (screen, cursor, modes) while the process is
    // stopped; Resume takes it again as it then is.
    void Suspend();
    void Resume();
    int Cols() const { return FCols; }

private:
    Terminal(int keysFd, bool ownsKeysFd);
    void ReadSize();
    void Take();

    int FKeysFd;
    bool FOwnsKeysFd;
    bool FRaw = false;
    termios FSaved{};
    int FRows = 24;
    int FCols = 80;
};

}  // namespace VtPlay

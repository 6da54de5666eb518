#include "tools/vtplay/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace VtPlay {

namespace {
volatile std::sig_atomic_t gQuit = 0;
volatile std::sig_atomic_t gResized = 0;
volatile std::sig_atomic_t gSuspend = 0;
std::atomic<bool> gQuitFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnQuit(int signal)
{
    gQuit = signal;
    gQuitFlag.store(true);
}
void OnSuspend(int)
{
    gSuspend = 1;
}
void OnResize(int)
{
    gResized = 1;
}

void Catch(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a signal wakes the key wait at once.
    sigaction(signal, &action, nullptr);
}
}  // namespace

void InstallSignalHandlers()
{
    Catch(SIGINT, OnQuit);
    Catch(SIGTERM, OnQuit);
    Catch(SIGHUP, OnQuit);
    Catch(SIGWINCH, OnResize);
}

bool QuitRequested()
{
    return gQuit != 0;
}

int QuitSignal()
{
    return gQuit;
}

const std::atomic<bool>& QuitFlag()
{
    return gQuitFlag;
}

SuspendRequests::SuspendRequests()
{
    gSuspend = 0;
    Catch(SIGTSTP, OnSuspend);
}

SuspendRequests::~SuspendRequests()
{
    signal(SIGTSTP, SIG_DFL);
    if (TakeSuspendRequest())
        raise(SIGTSTP);
}

bool TakeSuspendRequest()
{
    if (!gSuspend)
        return false;
    gSuspend = 0;
    return true;
}

void StopForShell()
{
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    // Here once continued (fg, bg or SIGCONT).
    Catch(SIGTSTP, OnSuspend);
}

std::unique_ptr<Terminal> Terminal::Open()
{
    if (!isatty(STDOUT_FILENO))
        return nullptr;
    if (isatty(STDIN_FILENO))
        return std::unique_ptr<Terminal>(new Terminal(STDIN_FILENO, false));
    const int fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    return std::unique_ptr<Terminal>(new Terminal(fd, fd >= 0));
}

Terminal::Terminal(int keysFd, bool ownsKeysFd) : FKeysFd(keysFd), FOwnsKeysFd(ownsKeysFd)
{
    Take();
}

void Terminal::Take()
{
    FRaw = false;
    if (FKeysFd >= 0 && tcgetattr(FKeysFd, &FSaved) == 0) {
        termios raw = FSaved;
        raw.c_lflag &= ~(ICANON | ECHO);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        FRaw = tcsetattr(FKeysFd, TCSANOW, &raw) == 0;
    }
    ReadSize();
    gResized = 0;
    // The alternate screen keeps the shell's lines as they were; the cursor hides while drawing.
    // No automatic wrap: a character the terminal draws wider than counted (an ambiguous one,
    // on a terminal set up for East Asian text) is then cut at the edge, not pushed onto the
    // next row.
    Write("\x1b[?1049h\x1b[?25l\x1b[?7l");
}

Terminal::~Terminal()
{
    Suspend();
    if (FOwnsKeysFd)
        close(FKeysFd);
}

void Terminal::Resume()
{
    Take();
    // The screen was the shell's meanwhile: a resize may have been missed too.
    gResized = 1;
}

void Terminal::Suspend()
{
    Write("\x1b[?7h\x1b[?25h\x1b[?1049l");
    if (FRaw) {
        // Bytes typed but not read stay behind: they would land on the shell's prompt.
        tcflush(FKeysFd, TCIFLUSH);
        tcsetattr(FKeysFd, TCSANOW, &FSaved);
        FRaw = false;
    }
}

std::string Terminal::Read(int timeoutMs)
{
    if (FKeysFd < 0) {
        poll(nullptr, 0, timeoutMs);
        return {};
    }
    pollfd p{FKeysFd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0)
        return {};
    char bytes[64];
    const ssize_t n = read(FKeysFd, bytes, sizeof bytes);
    return n > 0 ? std::string(bytes, static_cast<std::size_t>(n)) : std::string();
}

void Terminal::Write(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

bool Terminal::TakeResize()
{
    if (!gResized)
        return false;
    gResized = 0;
    ReadSize();
    return true;
}

void Terminal::ReadSize()
{
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        FRows = size.ws_row;
        FCols = size.ws_col;
    }
}

}  // namespace VtPlay

// A program with Windows-style names of its own builds against the three public headers: the
// library keeps the platform's names inside its namespaces.
#include <cstdint>
#include <string>

// These names are declared at global scope before the library headers are included. A header that
// declared any of them globally would clash with them, so compiling this file is itself part of
// the check.
typedef unsigned long DWORD;
typedef int BOOL;
typedef unsigned int UINT;
typedef unsigned long WPARAM;
typedef long LPARAM;
typedef long LRESULT;
typedef void* HWND;
typedef void* HMIDIOUT;
typedef std::string AnsiString;
struct MIDIHDR {
    char* lpData;
};
struct TMessage {
    int Msg;
};
class TObject {};
class TThread {};
class TComponent {};
class TEvent {};
class TCriticalSection {};
class TStringList {};
class Exception {
public:
    const char* Message = "the program's own";
};
const UINT WM_USER = 1;
// Returns a fixed 42 so that the check below shows the call resolves to this definition.
DWORD timeGetTime()
{
    return 42;
}
void Sleep(DWORD)
{}

#include "library/debug/vtdebug.h"
#include "library/midi/vtmidi.h"
#include "library/support/vtautoptr.h"

#include <gtest/gtest.h>

TEST(PublicHeaders, LiveBesideAProgramsOwnWindowsStyleNames)
{
    Exception own;
    MIDIHDR header{nullptr};
    EXPECT_STREQ(own.Message, "the program's own");
    EXPECT_EQ(header.lpData, nullptr);
    EXPECT_EQ(timeGetTime(), 42u);
    // The component is built with no owner and is never initialized. GetSMFData must still throw
    // for an unregistered name, and the handler catches the library's own EVtMidi by its qualified
    // name rather than the program's Exception.
    VantrelMidiSystem::TVantrelMidi midi(nullptr);
    EXPECT_FALSE(midi.Initialized());
    try {
        midi.GetSMFData("none");
        FAIL() << "an unknown name was accepted";
    } catch (const VantrelSystem::EVtMidi& e) {
        EXPECT_FALSE(e.Message.empty());
    }
}

/// @file
/// Hidden windows: a thread-safe queue of posted messages, dispatched on the main thread by the
/// application's loop (or by a program's own loop calling DispatchPostedMessages).
///
/// This is the message pump of a program on the library. A TVantrelMidi posts to its hidden
/// window from its playback thread: WM_MIDISTART when a song starts and WM_MIDIEND when one
/// stops. They run the component's OnMidiStart, OnMidiEnd and OnSongEnd events, and its
/// bookkeeping after a song's end, on the thread that calls DispatchPostedMessages, and only
/// there: a program that never dispatches plays its music but hears of no start or end.
/// Call it from the thread that owns the component, once a frame or whenever
/// WaitForPostedMessage says one is queued.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

namespace Platform {

using UINT = std::uint32_t;     ///< a message number
using WPARAM = std::uintptr_t;  ///< a message's first parameter
using LPARAM = std::intptr_t;   ///< a message's second parameter
using LRESULT = std::intptr_t;  ///< what a window procedure answers
using BOOL = int;               ///< 0 false, anything else true

struct THiddenWindow;
/// A hidden window: the address messages are posted to.
using HWND = THiddenWindow*;

/// The first message number free for a program's own messages.
constexpr UINT WM_USER = 0x0400;

/// One message as a window procedure receives it.
struct TMessage {
    UINT Msg;        ///< the message number
    WPARAM WParam;   ///< as posted
    LPARAM LParam;   ///< as posted
    LRESULT Result;  ///< the procedure's answer
};
/// A hidden window's procedure.
using TWndMethod = std::function<void(TMessage&)>;

/// A hidden window whose messages method handles.
HWND AllocateHWnd(TWndMethod method);
/// Frees the window; messages still queued for it are dropped.
void DeallocateHWnd(HWND window);
/// Windows allocated and not yet deallocated, for leak checks.
std::size_t LiveHiddenWindows();
/// Queues a message for the window; safe from any thread. False for a null or freed window.
BOOL PostMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
/// What a window procedure answers for a message it does not handle: 0.
LRESULT DefWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

/// Runs every message queued so far on the calling thread; returns how many ran. The library's
/// events (OnMidiStart, OnMidiEnd, OnSongEnd) run inside it.
int DispatchPostedMessages();
/// Waits up to timeoutMs for a posted message to arrive; true if one is queued.
bool WaitForPostedMessage(std::uint32_t timeoutMs);

}  // namespace Platform

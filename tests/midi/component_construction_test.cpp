// A construction that fails part-way (out of memory at any allocation) leaves nothing behind:
// no running thread, no live window, no leak (the sanitizer builds check the last).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <thread>

#include "library/midi/vtmidi.h"
#include "platform/core/messages.h"

using namespace Platform;

namespace {
// Allocations of the arming thread counted down; the one reaching zero fails. Other threads
// (the component's own playback thread among them) are never failed.
thread_local long AllocationsLeft = -1;
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size)
{
    if (AllocationsLeft >= 0 && AllocationsLeft-- == 0)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The standard library's temporary buffers (std::stable_sort) come from here: the same heap.
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

using VantrelMidiSystem::TVantrelMidi;

// The threads of this process, as the kernel lists them.
std::size_t LiveThreads()
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

TEST(ComponentConstruction, FailureAtEveryAllocationUndoesWhatWasBuilt)
{
    // A sanitizer's runtime starts a thread of its own with the first one a program makes.
    std::thread([] {}).join();
    const std::size_t threads = LiveThreads(), windows = Platform::LiveHiddenWindows();
    bool built = false;
    int failures = 0;
    for (long fail = 0; !built && fail < 200; ++fail) {
        TVantrelMidi* midi = nullptr;
        AllocationsLeft = fail;
        try {
            midi = new TVantrelMidi(nullptr);
            built = true;
        } catch (const std::bad_alloc&) {
            ++failures;
            // The thread is joined before the error leaves the constructor.
            EXPECT_EQ(LiveThreads(), threads) << "a thread left by failure " << fail;
            EXPECT_EQ(Platform::LiveHiddenWindows(), windows)
                << "a window left by failure " << fail;
        }
        AllocationsLeft = -1;
        delete midi;
    }
    EXPECT_TRUE(built);
    EXPECT_GT(failures, 3) << "the construction allocates in several steps";
    EXPECT_EQ(LiveThreads(), threads);
    EXPECT_EQ(Platform::LiveHiddenWindows(), windows);
}

}  // namespace

/*
 * Checks that a started thread runs under a name made from its class: a leading T and a trailing
 * Thread are dropped, and the rest is cut to 15 characters.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "platform/core/threads.h"

using namespace Platform;

namespace {
// Records the name the system gives the thread it runs on.
class TNamedWorkerThread : public TThread {
public:
    TNamedWorkerThread() : TThread(true) {}
    std::string Seen;

protected:
    void Execute() override
    {
        // Sixteen bytes hold the longest name the system keeps plus its terminator, and the zero
        // fill leaves Seen empty if the call writes nothing.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        Seen = name;
    }
};
class TAVeryLongNamedWorkerThread : public TNamedWorkerThread {};
class Sampler : public TNamedWorkerThread {};

TEST(TThread, RunsUnderItsClassNameForTopAndDebuggers)
{
    TNamedWorkerThread plain;
    // Its class name loses T and Thread to become AVeryLongNamedWorker, whose first 15 characters
    // give AVeryLongNamedW.
    TAVeryLongNamedWorkerThread longer;
    Sampler unprefixed;
    const struct Case {
        const char* Name;
        TNamedWorkerThread* Thread;
        const char* Expected;
    } cases[] = {{"T and Thread dropped", &plain, "NamedWorker"},
                 {"cut to the system's 15 characters", &longer, "AVeryLongNamedW"},
                 {"no T prefix: the name as it is", &unprefixed, "Sampler"}};
    for (const Case& c : cases) {
        c.Thread->Start();
        c.Thread->WaitFor();
        EXPECT_EQ(c.Thread->Seen, c.Expected) << c.Name;
    }
}
}  // namespace

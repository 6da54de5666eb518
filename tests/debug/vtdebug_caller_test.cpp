// What switching diagnostics on leaves of the caller's own settings: its thread's scheduling and
// its global locale stay its own business.
#include <gtest/gtest.h>

#include <locale>
#include <regex>

#include <pthread.h>
#include <sys/resource.h>

#include "debug_fixtures.h"

using DebugTest::DiagnosticsSession;

namespace {

struct Scheduling {
    int policy = 0;
    int priority = 0;
    int nice = 0;
    bool operator==(const Scheduling&) const = default;
};

Scheduling CurrentScheduling()
{
    Scheduling s;
    sched_param param{};
    pthread_getschedparam(pthread_self(), &s.policy, &param);
    s.priority = param.sched_priority;
    s.nice = getpriority(PRIO_PROCESS, 0);
    return s;
}

TEST(SwitchboardCaller, LeavesTheThreadsSchedulingAsItFoundIt)
{
    const Scheduling before = CurrentScheduling();
    {
        DiagnosticsSession session(true, true);
        const Scheduling during = CurrentScheduling();
        EXPECT_EQ(during.policy, before.policy)
            << "the processor report raised the thread for good";
        EXPECT_EQ(during.priority, before.priority);
        EXPECT_EQ(during.nice, before.nice);
    }
    EXPECT_TRUE(CurrentScheduling() == before);
}

// Digit grouping as a program for people might set it globally.
struct Grouping : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(SwitchboardCaller, WritesItsNumbersWithoutTheProgramsDigitGrouping)
{
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new Grouping));
    std::string text;
    {
        DiagnosticsSession session(true, true);
        text = session.Close();
    }
    std::locale::global(previous);
    EXPECT_FALSE(std::regex_search(text, std::regex("[0-9],[0-9]{3}"))) << text;
    EXPECT_NE(text.find("MHz"), std::string::npos);
}

}  // namespace

#include "platform/core/threads.h"

#include <cxxabi.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

namespace Platform {

namespace {
// A thread shows in top and in debuggers under its class's name, without the T and a trailing
// "Thread": TVantrelMidiPlayThread runs as "VantrelMidiPlay". The system keeps 15 characters.
std::string ThreadNameOf(const std::type_info& type)
{
    int status = 0;
    // Freed however the copy below ends: it may throw when memory runs out.
    const std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    const std::size_t scope = name.rfind("::");
    if (scope != std::string::npos)
        name.erase(0, scope + 2);
    if (name.size() > 1 && name[0] == 'T' && std::isupper(static_cast<unsigned char>(name[1])))
        name.erase(0, 1);
    if (name.ends_with("Thread"))
        name.resize(name.size() - 6);
    return name.substr(0, 15);
}
}  // namespace

TThread::TThread(bool createSuspended)
{
    if (!createSuspended)
        Start();
}

TThread::~TThread()
{
    if (FThread.joinable()) {
        Terminate();
        FThread.join();
    }
}

void TThread::Start()
{
    if (FStarted.exchange(true))
        return;
    // Started from TThread's own constructor the class is still TThread, and the name empty.
    std::string name = ThreadNameOf(typeid(*this));
    FThread = std::thread([this, name = std::move(name)] {
        if (!name.empty())
            pthread_setname_np(pthread_self(), name.c_str());
        Run();
    });
}

void TThread::Run()
{
    Execute();
    FFinished.store(true, std::memory_order_release);
}

void TThread::Terminate()
{
    FTerminated.store(true, std::memory_order_release);
}

void TThread::WaitFor()
{
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
        FThread.join();
}

void TThread::SetPriority(TThreadPriority priority)
{
    FPriority = priority;
    if (std::this_thread::get_id() == FThread.get_id())
        SetCurrentThreadPriority(priority);
}

bool SetCurrentThreadPriority(TThreadPriority priority)
{
    if (priority >= tpHighest) {
        // Real-time scheduling needs privileges on most systems; try it, then fall back to nice.
        sched_param param{};
        param.sched_priority =
            sched_get_priority_max(SCHED_FIFO) / (priority == tpTimeCritical ? 1 : 2);
        if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0)
            return true;
    }
    static const int niceness[] = {19, 10, 5, 0, -5, -10, -20};
    return setpriority(PRIO_PROCESS, 0, niceness[priority]) == 0;
}

TThreadSchedulingScope::TThreadSchedulingScope()
{
    sched_param param{};
    errno = 0;
    FNice = getpriority(PRIO_PROCESS, 0);
    FSaved = errno == 0 && pthread_getschedparam(pthread_self(), &FPolicy, &param) == 0;
    FRealTimePriority = param.sched_priority;
}

TThreadSchedulingScope::~TThreadSchedulingScope()
{
    if (!FSaved)
        return;
    sched_param param{};
    param.sched_priority = FRealTimePriority;
    pthread_setschedparam(pthread_self(), FPolicy, &param);
    setpriority(PRIO_PROCESS, 0, FNice);
}

void TEvent::SetEvent()
{
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FSignaled = true;
    }
    FCond.notify_all();
}

void TEvent::ResetEvent()
{
    std::lock_guard<std::mutex> lock(FMutex);
    FSignaled = false;
}

TWaitResult TEvent::WaitFor(std::uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(FMutex);
    if (!FCond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return FSignaled; }))
        return wrTimeout;
    if (!FManual)
        FSignaled = false;
    return wrSignaled;
}

}  // namespace Platform

// Waiting for a state another thread reaches: polls the condition with a generous deadline, so a
// test holds on a loaded machine (CI runs the suites in parallel on two cores, and under the
// sanitizers) and still fails loudly when the state never comes. And whether a thread that waits
// for another sleeps meanwhile.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

constexpr int TEST_DEADLINE_MS = 30000;

template <class Condition>
bool WaitUntil(Condition cond, int ms = TEST_DEADLINE_MS)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return cond();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The thread calling it, as /proc/self/task names it.
inline pid_t ThreadId() { return (pid_t)syscall(SYS_gettid); }

// Whether thread `tid` of this process, about to wait for a state another thread holds back,
// waits asleep in the kernel: true once it is seen sleeping; false once it has used `spinMs` of
// processor time meanwhile without sleeping (a loop that spins, yielding or not), or at the deadline.
inline bool WaitsAsleep(pid_t tid, int spinMs = 200, int ms = TEST_DEADLINE_MS)
{
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
    const long tick = sysconf(_SC_CLK_TCK);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    long long first = -1;
    for (;;) {
        std::ifstream f(path);
        const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        const size_t name = text.rfind(')');  // the thread's name may hold spaces
        if (name == std::string::npos) return false;  // gone: it never waited
        std::istringstream fields(text.substr(name + 1));
        char state = 0;
        std::string skipped;
        long long user = 0, system = 0;
        fields >> state;
        for (int k = 4; k <= 13; k++) fields >> skipped;
        fields >> user >> system;
        if (state == 'S') return true;
        if (first < 0) first = user + system;
        if ((user + system - first) * 1000 / tick >= spinMs) return false;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

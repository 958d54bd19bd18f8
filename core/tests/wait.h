// Waiting for a state another thread reaches: polls the condition with a generous deadline, so a
// test holds on a loaded machine (CI runs the suites in parallel on two cores, and under the
// sanitizers) and still fails loudly when the state never comes.
#pragma once

#include <chrono>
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

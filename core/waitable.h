// A value that one thread changes and others wait on asleep, in place of an atomic that a waiting
// thread polls (spinning, yielding or sleeping a tick at a time): a worker's state, a job slot's
// step. Reads are plain atomic loads; every change takes a mutex and wakes the waiters, so none
// misses a change made between its test and its sleep. The waiters are woken with the mutex held:
// a waiter that the change lets go may destroy the value (the world or buffer holding it) at once,
// which must not happen while the changing thread still uses it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <type_traits>

template <class T>
class Waitable {
    static_assert(std::is_trivially_copyable<T>::value, "a plain value");

public:
    explicit Waitable(T v = T()) : value(v) {}
    Waitable(const Waitable&) = delete;
    Waitable& operator=(const Waitable&) = delete;

    T load(std::memory_order order = std::memory_order_seq_cst) const { return value.load(order); }
    void store(T v, std::memory_order order = std::memory_order_seq_cst)
    {
        std::lock_guard<std::mutex> lock(guard);
        value.store(v, order);
        changed.notify_all();
    }
    bool compare_exchange_strong(T& expected, T desired, std::memory_order order = std::memory_order_seq_cst)
    {
        std::lock_guard<std::mutex> lock(guard);
        const bool done = value.compare_exchange_strong(expected, desired, order);
        if (done) changed.notify_all();
        return done;
    }
    // Sleeps until `pass(value)` holds; returns the value that passed.
    template <class Pass>
    T waitUntil(Pass pass) const
    {
        std::unique_lock<std::mutex> lock(guard);
        T v;
        changed.wait(lock, [&] { return pass(v = value.load(std::memory_order_acquire)); });
        return v;
    }

private:
    std::atomic<T> value;
    mutable std::mutex guard;
    mutable std::condition_variable changed;
};

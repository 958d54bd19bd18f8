// Fixed tables of an object record that most objects never use (the morph-key pointers, the
// raytracer's words, the detail textures): each takes one pointer until it is first used, so a
// scene of many small objects (the pieces of a split) does not carry kilobytes of zeros per object.
#pragma once

#include <algorithm>
#include <atomic>

// N values of T, all zero until written. The table is made on the first access through a
// non-const holder; threads that reach it together make one (the others' copies are dropped).
// Reads through a const holder see zeros without making it. A copy holds its own table with the
// same values (a table of pointers shares what they point at, as the fixed array did).
template <class T, int N>
class OnDemandTable {
public:
    OnDemandTable() = default;
    OnDemandTable(const OnDemandTable& o) { assign(o); }
    OnDemandTable& operator=(const OnDemandTable& o)
    {
        if (this != &o) assign(o);
        return *this;
    }
    ~OnDemandTable() { delete[] p.load(std::memory_order_relaxed); }

    T& operator[](int i) { return table()[i]; }
    T operator[](int i) const
    {
        const T* t = p.load(std::memory_order_acquire);
        return t ? t[i] : T();
    }
    bool Made() const { return p.load(std::memory_order_acquire) != nullptr; }
    // Exchanges the whole tables (no table is made for it).
    void Swap(OnDemandTable& o)
    {
        T* a = p.load(std::memory_order_relaxed);
        p.store(o.p.load(std::memory_order_relaxed), std::memory_order_relaxed);
        o.p.store(a, std::memory_order_relaxed);
    }
    static constexpr int Size = N;

private:
    T* table()
    {
        T* t = p.load(std::memory_order_acquire);
        if (t) return t;
        T* fresh = new T[N]();
        if (p.compare_exchange_strong(t, fresh, std::memory_order_acq_rel)) return fresh;
        delete[] fresh;
        return t;
    }
    void assign(const OnDemandTable& o)
    {
        const T* s = o.p.load(std::memory_order_acquire);
        T* t = p.load(std::memory_order_relaxed);
        if (!s) {
            delete[] t;
            p.store(nullptr, std::memory_order_relaxed);
            return;
        }
        if (!t) {
            t = new T[N];
            p.store(t, std::memory_order_relaxed);
        }
        std::copy(s, s + N, t);
    }

    std::atomic<T*> p{nullptr};
};

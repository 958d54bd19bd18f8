// Fixed tables of an object record that most objects never use (the morph-key pointers, the
// raytracer's words, the detail textures, the light slots, the attribute words, the effects) and
// the record of its seldom used values: each takes one pointer until it is first used, so a scene
// of many small objects (the pieces of a split) does not carry kilobytes of defaults per object.
#pragma once

#include <algorithm>
#include <atomic>

// N values of T, all T() (or T(Fill) for a non-zero Fill) until written. The table is made on the
// first access through a non-const holder; threads that reach it together make one (the others'
// copies are dropped). Reads through a const holder see the start values without making it. A copy
// holds its own table with the same values (a table of pointers shares what they point at, as the
// fixed array did); copying a table never made leaves the copy without one.
template <class T, int N, int Fill = 0>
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
        return t ? t[i] : Start();
    }
    // The values as an array of N (data() makes the table; the const form reads the start values
    // of a table never made without making it).
    T* data() { return table(); }
    const T* data() const
    {
        const T* t = p.load(std::memory_order_acquire);
        return t ? t : Starts();
    }
    T* begin() { return table(); }
    T* end() { return table() + N; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + N; }
    bool Made() const { return p.load(std::memory_order_acquire) != nullptr; }
    // The table when it was made, else null (never makes it).
    const T* Peek() const { return p.load(std::memory_order_acquire); }
    // Copies the first n values of o (n at most N); nothing is made when neither table was (both
    // then hold the start values).
    void CopyFirst(const OnDemandTable& o, int n)
    {
        if (!Made() && !o.Made()) return;
        const T* s = o.data();
        std::copy(s, s + n, data());
    }
    // Exchanges the whole tables (no table is made for it).
    void Swap(OnDemandTable& o)
    {
        T* a = p.load(std::memory_order_relaxed);
        p.store(o.p.load(std::memory_order_relaxed), std::memory_order_relaxed);
        o.p.store(a, std::memory_order_relaxed);
    }
    static constexpr int Size = N;
    static T Start()
    {
        if constexpr (Fill != 0) return T(Fill);
        else return T();
    }

private:
    static const T* Starts()
    {
        static const Filled s;
        return s.v;
    }
    struct Filled {
        T v[N];
        Filled() { std::fill(v, v + N, Start()); }
    };
    T* table()
    {
        T* t = p.load(std::memory_order_acquire);
        if (t) return t;
        T* fresh = new T[N]();
        if constexpr (Fill != 0) std::fill(fresh, fresh + N, T(Fill));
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

// One record of T made on its first access through a non-const holder (`holder->field`), with the
// rules of OnDemandTable; a const holder reads a default-constructed T without making it.
template <class T>
class OnDemandRecord {
public:
    T* operator->() { return &t[0]; }
    T& operator*() { return t[0]; }
    const T* operator->() const
    {
        const T* r = t.Peek();
        return r ? r : &Default();
    }
    bool Made() const { return t.Made(); }
    // True when this record or o was made: a copy of fields between two records never made
    // changes nothing (both hold the defaults) and is skipped so that it makes neither.
    bool EitherMade(const OnDemandRecord& o) const { return t.Made() || o.t.Made(); }

private:
    static const T& Default()
    {
        static const T d;
        return d;
    }
    OnDemandTable<T, 1> t;
};

#include "mesh/largearrays.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <malloc.h>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

long long FreeBytesInBlocks(const char* table, size_t page, size_t block)
{
    long long total = -1;
    for (const char* line = table; line && *line;) {
        const char* end = std::strchr(line, '\n');
        const std::string text(line, end ? (size_t)(end - line) : std::strlen(line));
        line = end ? end + 1 : nullptr;
        const size_t zone = text.find("zone");
        if (text.compare(0, 5, "Node ") != 0 || zone == std::string::npos) continue;
        // The zone's name, then one count per block size, smallest first.
        std::istringstream counts(text.substr(zone + 4));
        std::string name;
        if (!(counts >> name)) continue;
        long long sum = 0;
        unsigned long long count = 0;
        size_t size = page;
        for (int order = 0; order < 40 && counts >> count; order++, size *= 2)
            if (size >= block) sum += (long long)std::min<unsigned long long>(count, (1ull << 62) / size) * (long long)size;
        total = (total < 0 ? 0 : total) + sum;
    }
    return total;
}

long long RoomUnderMemoryLimits(const char* cgroups, const std::function<bool(const std::string& file, long long& v)>& value)
{
    // The memory cgroup's path and where its hierarchy's files lie; the separate hierarchy wins.
    std::string path, root, limitFile, usageFile;
    for (const char* line = cgroups; line && *line;) {
        const char* end = std::strchr(line, '\n');
        const std::string text(line, end ? (size_t)(end - line) : std::strlen(line));
        line = end ? end + 1 : nullptr;
        const size_t a = text.find(':'), b = a == std::string::npos ? a : text.find(':', a + 1);
        if (b == std::string::npos) continue;
        const std::string controllers = text.substr(a + 1, b - a - 1);
        bool memory = false;
        for (size_t c = 0; c <= controllers.size();) {
            const size_t comma = std::min(controllers.find(',', c), controllers.size());
            memory = memory || controllers.compare(c, comma - c, "memory") == 0;
            c = comma + 1;
        }
        if (memory) {
            path = text.substr(b + 1);
            root = "/sys/fs/cgroup/memory";
            limitFile = "memory.limit_in_bytes";
            usageFile = "memory.usage_in_bytes";
            break;
        }
        if (text.compare(0, 3, "0::") == 0 && root.empty()) {
            path = text.substr(b + 1);
            root = "/sys/fs/cgroup";
            limitFile = "memory.max";
            usageFile = "memory.current";
        }
    }
    if (root.empty() || path.empty() || path[0] != '/') return -1;
    long long room = -1;
    // The cgroup, then each one above it up to the hierarchy's root (whose limit is the machine).
    for (;;) {
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        const std::string dir = root + (path == "/" ? std::string() : path) + "/";
        long long limit = 0, usage = 0;
        // Limits of 2^62 bytes and more are the separate hierarchy's "none".
        if (value(dir + limitFile, limit) && limit >= 0 && limit < (1ll << 62) && value(dir + usageFile, usage))
            room = std::min(room < 0 ? (1ll << 62) : room, std::max(0ll, limit - usage));
        if (path == "/") break;
        const size_t up = path.rfind('/');
        path = up == 0 ? "/" : path.substr(0, up);
    }
    return room;
}

namespace {

constexpr uintptr_t PAGE = 4096, LARGE_PAGE = 2u << 20;

// A cgroup file's number, false when it cannot be read or is not a number (memory.max's "max").
bool cgroupValue(const std::string& file, long long& v)
{
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[64];
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return false;
    text[n] = 0;
    char* end = nullptr;
    v = std::strtoll(text, &end, 10);
    return end != text;
}

// A figure made from a system table (a file under /proc), read again once 50 ms old (a weld of
// a few faces asks at its start, thousands of times a second); -1 when the table cannot be read.
struct TableFigure {
    std::atomic<long long> readAt{0}, lastSeen{-1};
};
template <size_t SIZE, class Figure>
long long readTableFigure(TableFigure& cache, const char* path, Figure figure)
{
    const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    const long long at = cache.readAt.load(std::memory_order_relaxed);
    if (at != 0 && now - at < 50) return cache.lastSeen.load(std::memory_order_relaxed);
    char table[SIZE];
    long long seen = -1;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        size_t got = 0;
        for (ssize_t n; got + 1 < sizeof table && (n = read(fd, table + got, sizeof table - 1 - got)) > 0;) got += (size_t)n;
        close(fd);
        table[got] = 0;
        seen = figure(table);
    }
    cache.lastSeen.store(seen, std::memory_order_relaxed);
    cache.readAt.store(now == 0 ? 1 : now, std::memory_order_relaxed);
    return seen;
}

// The room under the process's memory limits, -1 when it has none.
long long roomUnderLimits()
{
    static TableFigure cache;
    return readTableFigure<4096>(cache, "/proc/self/cgroup", [](const char* table) { return RoomUnderMemoryLimits(table, cgroupValue); });
}

// The system's free memory in blocks of a large page, -1 when it does not say.
long long freeLargeBlocks()
{
    static TableFigure cache;
    return readTableFigure<16384>(cache, "/proc/buddyinfo", [](const char* table) { return FreeBytesInBlocks(table, PAGE, LARGE_PAGE); });
}

// Whether the system has free blocks of a large page for `bytes` and its memory limits the room for
// them; true when neither says, as the advice was always given.
bool largePagesAtHand(size_t bytes)
{
    const long long spare = freeLargeBlocks();
    if (spare >= 0 && (unsigned long long)spare < bytes) return false;
    const long long room = roomUnderLimits();
    return room < 0 || (unsigned long long)room >= bytes;
}

// [a, e): the whole small pages of [p, p + bytes); false when they are fewer than two large pages.
bool pagesOf(void* p, size_t bytes, uintptr_t& a, uintptr_t& e)
{
    if (!p || bytes < 2 * LARGE_PAGE) return false;
    a = ((uintptr_t)p + PAGE - 1) & ~(PAGE - 1);
    e = ((uintptr_t)p + bytes) & ~(PAGE - 1);
    return e > a;
}

}  // namespace

void AdviseLargeArray(void* p, size_t bytes)
{
    uintptr_t a, e;
    if (!pagesOf(p, bytes, a, e) || !largePagesAtHand(bytes)) return;
    // Advice only: a system without large pages refuses it, and nothing changes.
    (void)madvise(reinterpret_cast<void*>(a), e - a, MADV_HUGEPAGE);
}

void AdviseLargeRange(void* p, size_t bytes, size_t fresh, bool& large)
{
    uintptr_t a, e;
    if (!pagesOf(p, bytes, a, e)) return;
    const bool wanted = largePagesAtHand(fresh);
    if (wanted == large) return;
    (void)madvise(reinterpret_cast<void*>(a), e - a, wanted ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    large = wanted;
}

void LendLargeArray(void* p, size_t bytes)
{
    if (!p) return;
    const uintptr_t a = ((uintptr_t)p + PAGE - 1) & ~(PAGE - 1), e = ((uintptr_t)p + bytes) & ~(PAGE - 1);
    if (e <= a) return;
    (void)madvise(reinterpret_cast<void*>(a), e - a, MADV_FREE);
}

void KeepFreedMemory()
{
    (void)mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest the threshold takes
    (void)mallopt(M_MMAP_MAX, 0);               // larger blocks from the heap too
    (void)mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

void* ReserveLargeRange(size_t bytes)
{
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    uintptr_t a, e;
    if (pagesOf(p, bytes, a, e)) (void)madvise(reinterpret_cast<void*>(a), e - a, MADV_HUGEPAGE);
    return p;
}

namespace {

constexpr size_t KEPT_SMALLEST = size_t(32) << 20, KEPT_MOST = size_t(1024) << 20;

struct KeptArrays {
    std::mutex lock;
    struct Entry {
        void* p;
        size_t bytes;
    };
    std::vector<Entry> entries;  // oldest first
    size_t bytes = 0;
};

// Never destroyed: objects freed while the program ends still find it.
KeptArrays& Kept()
{
    static KeptArrays* kept = new KeptArrays;
    return *kept;
}

}  // namespace

bool KeepLargeArray(void* p, size_t bytes)
{
    if (!p || bytes < KEPT_SMALLEST || bytes > KEPT_MOST) return false;
    LendLargeArray(p, bytes);
    std::vector<void*> dropped;
    {
        KeptArrays& k = Kept();
        std::lock_guard<std::mutex> hold(k.lock);
        while (k.bytes + bytes > KEPT_MOST) {
            dropped.push_back(k.entries.front().p);
            k.bytes -= k.entries.front().bytes;
            k.entries.erase(k.entries.begin());
        }
        k.entries.push_back({p, bytes});
        k.bytes += bytes;
    }
    for (void* d : dropped) ::operator delete[](d);
    return true;
}

void* TakeLargeArray(size_t bytes)
{
    if (bytes < KEPT_SMALLEST) return nullptr;
    KeptArrays& k = Kept();
    std::lock_guard<std::mutex> hold(k.lock);
    size_t best = k.entries.size();
    for (size_t i = 0; i < k.entries.size(); i++)
        if (k.entries[i].bytes >= bytes && k.entries[i].bytes / 2 <= bytes &&
            (best == k.entries.size() || k.entries[i].bytes < k.entries[best].bytes))
            best = i;
    if (best == k.entries.size()) return nullptr;
    void* p = k.entries[best].p;
    k.bytes -= k.entries[best].bytes;
    k.entries.erase(k.entries.begin() + (std::ptrdiff_t)best);
    return p;
}

namespace {

// One thread at a time, started when arrays are handed over and none is running; it ends once
// the queue is empty. Joined by the next start, by AwaitLargeFrees and at the program's end.
struct Reaper {
    std::mutex lock;
    std::condition_variable idle;
    std::deque<std::pair<std::function<void()>, size_t>> queue;  // in the order handed over
    size_t pending = 0;
    bool running = false;
    std::thread thread;

    void drain()
    {
        std::unique_lock<std::mutex> hold(lock);
        while (!queue.empty()) {
            auto job = std::move(queue.front());
            queue.pop_front();
            hold.unlock();
            job.first();
            job.first = nullptr;
            hold.lock();
            pending -= job.second;
        }
        running = false;
        idle.notify_all();
    }
    void await()
    {
        std::unique_lock<std::mutex> hold(lock);
        idle.wait(hold, [this] { return !running; });
        // The thread has left drain (or is about to): joining it needs no lock.
        if (thread.joinable()) thread.join();
    }
    ~Reaper() { await(); }
};

Reaper& reaper()
{
    static Reaper r;
    return r;
}

}  // namespace

void FreeLargeArraysLater(std::function<void()> release, size_t bytes)
{
    Reaper& r = reaper();
    std::lock_guard<std::mutex> hold(r.lock);
    r.queue.emplace_back(std::move(release), bytes);
    r.pending += bytes;
    if (r.running) return;
    if (r.thread.joinable()) r.thread.join();
    r.running = true;
    try {
        r.thread = std::thread([&r] { r.drain(); });
    } catch (const std::system_error&) {
        // No thread to be had: freed here.
        r.running = false;
        for (auto& job : r.queue) job.first();
        r.queue.clear();
        r.pending = 0;
    }
}

void FreeBlockLater(void* p, size_t bytes)
{
    if (!p) return;
    if (bytes < ((size_t)32 << 20)) {
        std::free(p);
        return;
    }
    FreeLargeArraysLater([p] { std::free(p); }, bytes);
}

void AwaitLargeFrees() { reaper().await(); }

size_t LargeFreesPending()
{
    Reaper& r = reaper();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.pending;
}
